#include "app/ContentComparison.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Descriptor.h"
#include "app/FolderHandle.h"
#include "app/PieceComparison.h"

namespace ContentComparison {
namespace {

// Opens for reading without changing the access time where the process may
// ask for that (it owns the file, or it is root). O_NONBLOCK: a FIFO put at
// the name opens at once and is then refused as no regular file.
int OpenForReading(int folderFd, const char* name) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::openat(folderFd, name, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::openat(folderFd, name, flags);
    return fd;
}

}  // namespace

Result Compare(int sourceFd, int copyFd, const std::string& name, const Pieces& pieces) {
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
    return PieceComparison(source.Get(), copy.Get(), static_cast<std::uint64_t>(sourceInfo.st_size), pieces).Run();
}

}  // namespace ContentComparison
