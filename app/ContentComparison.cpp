#include "app/ContentComparison.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Descriptor.h"
#include "app/FolderHandle.h"

namespace ContentComparison {
namespace {

// Bytes read from each file at a time. Large enough that a large file is
// read at the disk's rate, small enough that every worker may keep its own.
constexpr std::size_t Block = 1 << 20;
// How far ahead of the block in hand a large file is asked for.
constexpr std::size_t ReadAhead = 4 * Block;

// One pair of buffers a thread, made on its first comparison of a file
// that holds more than the stack buffer takes.
struct Buffers {
    std::unique_ptr<char[]> source{new char[Block]};
    std::unique_ptr<char[]> copy{new char[Block]};
};

Buffers& ThreadBuffers() {
    thread_local Buffers buffers;
    return buffers;
}

Result Failed(Side side, int error) {
    Result result;
    result.verdict = Verdict::Failed;
    result.side = side;
    result.error = error;
    return result;
}

Result Of(Verdict verdict) {
    Result result;
    result.verdict = verdict;
    return result;
}

// Opens for reading without changing the access time where the process may
// ask for that (it owns the file, or it is root). O_NONBLOCK: a FIFO put at
// the name opens at once and is then refused as no regular file.
int OpenForReading(int folderFd, const char* name) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::openat(folderFd, name, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::openat(folderFd, name, flags);
    return fd;
}

// Reads exactly `size` bytes at `offset`, fewer only at the end of the file.
ssize_t ReadFully(int fd, char* into, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// Both open regular files of `size` bytes each, block by block.
Result CompareOpen(int source, int copy, std::uint64_t size) {
    char small[2][16384];
    char* sourceBlock = small[0];
    char* copyBlock = small[1];
    std::size_t block = sizeof small[0];
    if (size > block) {
        Buffers& buffers = ThreadBuffers();
        sourceBlock = buffers.source.get();
        copyBlock = buffers.copy.get();
        block = Block;
        ::posix_fadvise(source, 0, 0, POSIX_FADV_SEQUENTIAL);
        ::posix_fadvise(copy, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    for (std::uint64_t offset = 0; offset < size; offset += block) {
        // Both files' next blocks are asked for before this one is read, so
        // the disk reads the two files at once instead of in turn.
        if (block == Block) {
            const auto ahead = static_cast<off_t>(offset + block);
            ::posix_fadvise(source, ahead, static_cast<off_t>(ReadAhead), POSIX_FADV_WILLNEED);
            ::posix_fadvise(copy, ahead, static_cast<off_t>(ReadAhead), POSIX_FADV_WILLNEED);
        }
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block, size - offset));
        const ssize_t fromSource = ReadFully(source, sourceBlock, want, static_cast<off_t>(offset));
        if (fromSource < 0) return Failed(Side::Source, errno);
        const ssize_t fromCopy = ReadFully(copy, copyBlock, want, static_cast<off_t>(offset));
        if (fromCopy < 0) return Failed(Side::Copy, errno);
        if (fromSource != fromCopy || std::memcmp(sourceBlock, copyBlock, static_cast<std::size_t>(fromSource)) != 0) {
            return Of(Verdict::Differs);
        }
        // Both cut short alike while being read: what is left of them is equal.
        if (static_cast<std::size_t>(fromSource) < want) break;
    }
    return Of(Verdict::Same);
}

}  // namespace

Result Compare(int sourceFd, int copyFd, const std::string& name) {
    Descriptor source(OpenForReading(sourceFd, name.c_str()));
    if (source.Get() < 0) return Failed(Side::Source, errno);
    struct stat sourceInfo {};
    if (::fstat(source.Get(), &sourceInfo) != 0) return Failed(Side::Source, errno);
    if (!S_ISREG(sourceInfo.st_mode)) return Failed(Side::Source, FolderHandle::NotRegularFile);

    // The copy's own entry first: a link or anything else in its place is
    // no copy of the file, and is never opened.
    struct stat copyEntry {};
    if (::fstatat(copyFd, name.c_str(), &copyEntry, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? Of(Verdict::Missing) : Failed(Side::Copy, errno);
    }
    if (!S_ISREG(copyEntry.st_mode)) return Of(Verdict::Differs);
    if (copyEntry.st_size != sourceInfo.st_size) return Of(Verdict::Differs);
    Descriptor copy(OpenForReading(copyFd, name.c_str()));
    if (copy.Get() < 0) return errno == ENOENT ? Of(Verdict::Missing) : Failed(Side::Copy, errno);
    struct stat copyInfo {};
    if (::fstat(copy.Get(), &copyInfo) != 0) return Failed(Side::Copy, errno);
    // Replaced between the two looks: judged by what was opened.
    if (!S_ISREG(copyInfo.st_mode) || copyInfo.st_size != sourceInfo.st_size) return Of(Verdict::Differs);
    // One file reached by both names holds the same bytes.
    if (copyInfo.st_dev == sourceInfo.st_dev && copyInfo.st_ino == sourceInfo.st_ino) return Of(Verdict::Same);
    return CompareOpen(source.Get(), copy.Get(), static_cast<std::uint64_t>(sourceInfo.st_size));
}

}  // namespace ContentComparison
