#include "app/PosixFileCopy.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using PosixFileCopy::CopyWatch;
using PosixFileCopy::Side;

// A piece of an in-kernel copy that is followed: small enough to be
// written in well under a tenth of a second on a slow drive, large enough
// to cost nothing against the copy itself.
constexpr std::size_t WatchedPiece = 8u << 20;

bool StopAsked(const CopyWatch* watch) {
    return watch && watch->stop && watch->stop->load(std::memory_order_relaxed);
}

void CountWritten(const CopyWatch* watch, std::uint64_t bytes) {
    if (watch && watch->written) watch->written->fetch_add(bytes, std::memory_order_relaxed);
}

int Failed(Side& side, Side which, int error) {
    side = which;
    return error;
}

// Copies bytes [from, to) of `in` to the same offsets of `out` through a
// user-space buffer; `to` < 0 means up to the end of the file.
int CopyByBuffer(int in, int out, off_t from, off_t to, Side& side, const CopyWatch* watch) {
    std::vector<char> buffer(1 << 18);
    while (to < 0 || from < to) {
        if (StopAsked(watch)) return PosixFileCopy::Stopped;
        const std::size_t want = to < 0 ? buffer.size() : std::min<std::size_t>(buffer.size(), to - from);
        const ssize_t got = ::pread(in, buffer.data(), want, from);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Failed(side, Side::Source, errno);
        }
        if (got == 0) return 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::pwrite(out, buffer.data() + done, got - done, from + done);
            if (written < 0) {
                if (errno == EINTR) continue;
                return Failed(side, Side::Destination, errno);
            }
            done += written;
        }
        CountWritten(watch, static_cast<std::uint64_t>(got));
        from += got;
    }
    return 0;
}

// Answers of copy_file_range that mean "not between these two files": the
// buffer loop does the work instead.
bool KernelRefusesCopy(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF ||
           error == EPERM || error == ETXTBSY;
}

// The kernel does not say which file a failed in-kernel copy stumbled on;
// running out of room can only be the destination's.
Side SideOfKernelError(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG ? Side::Destination : Side::Source;
}

// Copies bytes [from, to) of `in` to the same offsets of `out` inside the
// kernel; `to` < 0 means up to the end of the file.
int CopyRange(int in, int out, off_t from, off_t to, Side& side, const CopyWatch* watch) {
    off_t inPos = from, outPos = from;
    const std::size_t piece = watch ? WatchedPiece : (1u << 30);
    while (to < 0 || inPos < to) {
        if (StopAsked(watch)) return PosixFileCopy::Stopped;
        const std::size_t want = to < 0 ? piece : std::min(piece, static_cast<std::size_t>(to - inPos));
        const ssize_t moved = ::copy_file_range(in, &inPos, out, &outPos, want, 0);
        if (moved > 0) {
            CountWritten(watch, static_cast<std::uint64_t>(moved));
            continue;
        }
        // Some file systems report 0 early; the buffer loop finds the real end.
        if (moved == 0) return to < 0 || inPos >= to ? 0 : CopyByBuffer(in, out, inPos, to, side, watch);
        if (errno == EINTR) continue;
        if (KernelRefusesCopy(errno)) return CopyByBuffer(in, out, inPos, to, side, watch);
        return Failed(side, SideOfKernelError(errno), errno);
    }
    return 0;
}

// Copies only the data of a file with holes, so the copy keeps them.
int CopySparse(int in, int out, off_t size, Side& side, const CopyWatch* watch) {
    off_t pos = 0;
    while (pos < size) {
        const off_t data = ::lseek(in, pos, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // only a hole is left
            return CopyRange(in, out, pos, -1, side, watch);
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0) hole = size;
        if (const int error = CopyRange(in, out, data, hole, side, watch)) return error;
        pos = hole;
    }
    return ::ftruncate(out, size) == 0 ? 0 : Failed(side, Side::Destination, errno);
}

}  // namespace

namespace PosixFileCopy {

// Some drivers answer a write to a full drive with another error (fusefat:
// EACCES, a network share: EIO): a drive with no room left is full,
// whatever it said. A write to a file open for writing is never refused for
// its access, so a drive that gives no counts at all (fusefat) and refuses
// it that way is taken to be full too.
int AsFullDrive(int out, int error) {
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) return error;
    struct statvfs room {};
    if (::fstatvfs(out, &room) != 0) return error;
    if (room.f_blocks == 0) return error == EACCES || error == EPERM ? ENOSPC : error;
    return room.f_bavail == 0 ? ENOSPC : error;
}


EntryKind KindOfDirent(unsigned char type) {
    switch (type) {
    case DT_REG: return EntryKind::File;
    case DT_DIR: return EntryKind::Folder;
    case DT_LNK: return EntryKind::Link;
    case DT_UNKNOWN: return EntryKind::Unknown;
    default: return EntryKind::System;
    }
}

bool DotOrDotDot(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

std::string ShortName(const std::string& name) {
    std::size_t size = std::min<std::size_t>(name.size(), 120);
    while (size > 0 && size < name.size() && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
    return name.substr(0, size);
}

int CopyContent(int in, int out, const struct stat& info, Side* failed, const CopyWatch* watch) {
    Side side = Side::Source;
    const bool sparse = info.st_size > 0 && static_cast<off_t>(info.st_blocks) * 512 < info.st_size;
    int error = sparse ? CopySparse(in, out, info.st_size, side, watch) : CopyRange(in, out, 0, -1, side, watch);
    if (error == Stopped) return error;
    if (error != 0 && side == Side::Destination) error = PosixFileCopy::AsFullDrive(out, error);
    if (error != 0 && failed) *failed = side;
    return error;
}

}  // namespace PosixFileCopy
