#include "app/PosixFileCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using PosixFileCopy::CopyWatch;
using PosixFileCopy::Side;

// A copy this large or larger goes to the disk as it is written.
const off_t StreamedSize = off_t{32} << 20;
// What one in-kernel copy moves, and what the disk is handed at a time.
const off_t Piece = off_t{16} << 20;
// Written bytes the disk may still be working on while the copy goes on:
// enough that it never runs dry, little enough that memory holds no more of
// the file than that waiting for it.
const off_t InFlight = 4 * Piece;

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

// Answers of a file system that has no such call.
bool NoSuchCall(int error) { return error == ENOSYS || error == EINVAL || error == ESPIPE || error == EOPNOTSUPP; }

// Hands a large copy's written pieces to the disk as they come, and waits
// for those a few pieces back: the disk writes while the copy reads, and a
// flush afterwards finds at most the last pieces still in memory. A file
// system without the call is left to flush as it does. An error of the
// writing itself fails the copy; the flush after it would report it too.
// Pieces on the disk leave memory too: otherwise every GiB copied takes a
// GiB of memory the run never reads again, pushing out the cache of other
// programs, and on a virtual machine whose idle memory went back to the
// host each new page costs a fault there (measured: in-kernel copies at
// 0.4 GB/s instead of 4); dropped, the copy keeps reusing the same pages.
class Writeback {
public:
    Writeback(int out, bool on) : out_(out), on_(on) {}
    bool On() const { return on_; }

    // The copy's data now reaches `end`. 0 or an errno value.
    int Reached(off_t end) {
        if (!on_ || end - started_ < Piece) return 0;
        if (const int error = Range(started_, end, SYNC_FILE_RANGE_WRITE)) return error;
        started_ = end;
        if (started_ - waited_ <= InFlight) return 0;
        const off_t upTo = started_ - InFlight;
        const int error = Range(waited_, upTo,
                                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        // Only advice: pages it keeps cost memory, never the copy.
        if (error == 0) ::posix_fadvise(out_, waited_, upTo - waited_, POSIX_FADV_DONTNEED);
        waited_ = upTo;
        return error;
    }

private:
    int Range(off_t from, off_t to, unsigned flags) {
        while (::sync_file_range(out_, from, to - from, flags) != 0) {
            if (errno == EINTR) continue;
            if (!NoSuchCall(errno)) return errno;
            on_ = false;
            break;
        }
        return 0;
    }

    int out_;
    bool on_;
    off_t started_ = 0;  // handed to the disk up to here
    off_t waited_ = 0;   // on the disk up to here
};

// Copies bytes [from, to) of `in` to the same offsets of `out` through a
// user-space buffer; `to` < 0 means up to the end of the file.
int CopyByBuffer(int in, int out, off_t from, off_t to, Writeback& writeback, Side& side, const CopyWatch* watch) {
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
        if (const int error = writeback.Reached(from)) return Failed(side, Side::Destination, error);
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
// kernel; `to` < 0 means up to the end of the file. A streamed copy moves a
// piece at a time, so each piece reaches the disk while the next is copied;
// a watched copy moves pieces small enough that a stop takes effect at once.
int CopyRange(int in, int out, off_t from, off_t to, Writeback& writeback, Side& side, const CopyWatch* watch) {
    off_t inPos = from, outPos = from;
    off_t most = writeback.On() ? Piece : off_t{1} << 30;
    if (watch) most = std::min(most, static_cast<off_t>(WatchedPiece));
    while (to < 0 || inPos < to) {
        if (StopAsked(watch)) return PosixFileCopy::Stopped;
        const std::size_t want = static_cast<std::size_t>(to < 0 ? most : std::min(most, to - inPos));
        const ssize_t moved = ::copy_file_range(in, &inPos, out, &outPos, want, 0);
        if (moved > 0) {
            CountWritten(watch, static_cast<std::uint64_t>(moved));
            if (const int error = writeback.Reached(outPos)) return Failed(side, Side::Destination, error);
            continue;
        }
        // Some file systems report 0 early; the buffer loop finds the real end.
        if (moved == 0) return to < 0 || inPos >= to ? 0 : CopyByBuffer(in, out, inPos, to, writeback, side, watch);
        if (errno == EINTR) continue;
        if (KernelRefusesCopy(errno)) return CopyByBuffer(in, out, inPos, to, writeback, side, watch);
        return Failed(side, SideOfKernelError(errno), errno);
    }
    return 0;
}

// Copies only the data of a file with holes, so the copy keeps them.
int CopySparse(int in, int out, off_t size, Writeback& writeback, Side& side, const CopyWatch* watch) {
    off_t pos = 0;
    while (pos < size) {
        const off_t data = ::lseek(in, pos, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // only a hole is left
            return CopyRange(in, out, pos, -1, writeback, side, watch);
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0) hole = size;
        if (const int error = CopyRange(in, out, data, hole, writeback, side, watch)) return error;
        pos = hole;
    }
    return ::ftruncate(out, size) == 0 ? 0 : Failed(side, Side::Destination, errno);
}

const int NotCloned = -1;

// Makes `out` share all of `in`'s blocks where the file system clones
// (btrfs, XFS): no data is read or written, holes stay holes. NotCloned
// where it does not; a destination that refuses clones for what it is, or
// for a source on another file system, is not asked again. Any other
// answer that only says "not these two files" leaves the copy to the
// kernel's copy or the buffer, which give the real error if there is one.
int CloneFile(int in, int out, std::atomic<bool>* refused, Side& side) {
    if (refused && refused->load(std::memory_order_relaxed)) return NotCloned;
    if (::ioctl(out, FICLONE, in) == 0) return 0;
    const int error = errno;
    if (NoSuchCall(error) || error == ENOTTY || error == EXDEV) {
        if (refused) refused->store(true, std::memory_order_relaxed);
        return NotCloned;
    }
    if (KernelRefusesCopy(error) || error == EINTR) return NotCloned;
    return Failed(side, SideOfKernelError(error), error);
}

bool StartsWith(const char* text, const char* head) { return std::strncmp(text, head, std::strlen(head)) == 0; }

bool IsKeptAttribute(const char* name, bool root) {
    if (StartsWith(name, "user.") || std::strcmp(name, "system.posix_acl_access") == 0 ||
        std::strcmp(name, "system.posix_acl_default") == 0) {
        return true;
    }
    return root && (StartsWith(name, "security.") || StartsWith(name, "trusted."));
}

// Answers that say the destination cannot hold this attribute, not that
// the copy failed.
bool AttributeRefused(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM || error == EACCES || error == EINVAL ||
           error == ERANGE || error == E2BIG;
}

// The whole list of `in`'s attribute names, grown while it grows.
int ListAttributes(int in, std::vector<char>& names) {
    while (true) {
        const ssize_t size = ::flistxattr(in, nullptr, 0);
        if (size < 0) return errno;
        names.resize(static_cast<std::size_t>(size));
        if (size == 0) return 0;
        const ssize_t got = ::flistxattr(in, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (errno != ERANGE) return errno;
    }
}

int CopyAttribute(int in, int out, const char* name, std::vector<char>& value) {
    while (true) {
        const ssize_t size = ::fgetxattr(in, name, nullptr, 0);
        if (size < 0) return errno == ENODATA ? 0 : errno;  // gone meanwhile
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(in, name, value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return errno == ENODATA ? 0 : errno;
        if (::fsetxattr(out, name, value.data(), static_cast<std::size_t>(got), 0) == 0) return 0;
        return AttributeRefused(errno) ? 0 : errno;
    }
}

}  // namespace

namespace PosixFileCopy {

bool StreamsToDisk(std::uint64_t size) { return size >= static_cast<std::uint64_t>(StreamedSize); }
// The first call with no buffer tells the usual "none" at once, so a file
// without attributes costs that one call.
int CopyAttributes(int in, int out, bool root) {
    char probe[256];
    const ssize_t listed = ::flistxattr(in, probe, sizeof probe);
    if (listed == 0) return 0;
    if (listed < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) return 0;  // a source that holds none
    std::vector<char> names;
    if (listed > 0) {
        names.assign(probe, probe + listed);
    } else if (errno != ERANGE) {
        return errno;
    } else if (const int error = ListAttributes(in, names)) {
        return error == ENOTSUP || error == EOPNOTSUPP ? 0 : error;
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        if (!IsKeptAttribute(name, root)) continue;
        if (const int error = CopyAttribute(in, out, name, value)) return error;
    }
    return 0;
}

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

int CopyContent(int in, int out, const struct stat& info, Side* failed, std::atomic<bool>* clonesRefused,
                const CopyWatch* watch) {
    Side side = Side::Source;
    // An empty file has nothing to share, and a run of many takes no call more.
    int error = info.st_size > 0 ? CloneFile(in, out, clonesRefused, side) : NotCloned;
    if (error == NotCloned) {
        Writeback writeback(out, StreamsToDisk(static_cast<std::uint64_t>(info.st_size)));
        const bool sparse = info.st_size > 0 && static_cast<off_t>(info.st_blocks) * 512 < info.st_size;
        error = sparse ? CopySparse(in, out, info.st_size, writeback, side, watch)
                       : CopyRange(in, out, 0, -1, writeback, side, watch);
    }
    if (error == Stopped) return error;
    if (error != 0 && side == Side::Destination) error = PosixFileCopy::AsFullDrive(out, error);
    if (error != 0 && failed) *failed = side;
    return error;
}

}  // namespace PosixFileCopy
