#include "app/PosixFileCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using PosixFileCopy::Side;

int Failed(Side& side, Side which, int error) {
    side = which;
    return error;
}

// Copies bytes [from, to) of `in` to the same offsets of `out` through a
// user-space buffer; `to` < 0 means up to the end of the file.
int CopyByBuffer(int in, int out, off_t from, off_t to, Side& side) {
    std::vector<char> buffer(1 << 18);
    while (to < 0 || from < to) {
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
int CopyRange(int in, int out, off_t from, off_t to, Side& side) {
    off_t inPos = from, outPos = from;
    while (to < 0 || inPos < to) {
        const std::size_t want = to < 0 ? (1u << 30) : static_cast<std::size_t>(to - inPos);
        const ssize_t moved = ::copy_file_range(in, &inPos, out, &outPos, want, 0);
        if (moved > 0) continue;
        // Some file systems report 0 early; the buffer loop finds the real end.
        if (moved == 0) return to < 0 || inPos >= to ? 0 : CopyByBuffer(in, out, inPos, to, side);
        if (errno == EINTR) continue;
        if (KernelRefusesCopy(errno)) return CopyByBuffer(in, out, inPos, to, side);
        return Failed(side, SideOfKernelError(errno), errno);
    }
    return 0;
}

// Copies only the data of a file with holes, so the copy keeps them.
int CopySparse(int in, int out, off_t size, Side& side) {
    off_t pos = 0;
    while (pos < size) {
        const off_t data = ::lseek(in, pos, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // only a hole is left
            return CopyRange(in, out, pos, -1, side);
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0) hole = size;
        if (const int error = CopyRange(in, out, data, hole, side)) return error;
        pos = hole;
    }
    return ::ftruncate(out, size) == 0 ? 0 : Failed(side, Side::Destination, errno);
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

int CopyContent(int in, int out, const struct stat& info, Side* failed) {
    Side side = Side::Source;
    const bool sparse = info.st_size > 0 && static_cast<off_t>(info.st_blocks) * 512 < info.st_size;
    int error = sparse ? CopySparse(in, out, info.st_size, side) : CopyRange(in, out, 0, -1, side);
    if (error != 0 && side == Side::Destination) error = PosixFileCopy::AsFullDrive(out, error);
    if (error != 0 && failed) *failed = side;
    return error;
}

}  // namespace PosixFileCopy
