/*
 * Turns path-based requests (copy, move, delete, list, measure, write whole) into POSIX calls and
 * reports failures as RuntimeError with the classic error numbers. A request first has its path
 * checked, then the entry's status taken without following a link, and only then acts; the system
 * calls repeat the refusal where they can, because the entry may change in between. New file
 * content goes to a temporary file beside the destination and is renamed into place when whole, so
 * a failed write leaves the old file standing. Tree operations work downwards from open folder
 * descriptors or by recursion on paths, and do not descend through links. The object keeps no
 * state between calls.
 */
#include "app/FileSystemObject.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "app/Descriptor.h"
#include "app/FolderHandle.h"
#include "app/PosixFileCopy.h"
#include "app/RuntimeError.h"
#include "app/Utf8Text.h"

namespace {

const char* const Source = "FileSystemObject";

// Numbers without a case of their own share the last, general text.
const char* ClassicText(int number) {
    switch (number) {
    case RuntimeError::InvalidArgument: return "Invalid procedure call or argument";
    case RuntimeError::FileNotFound: return "File not found";
    case RuntimeError::FileAlreadyExists: return "File already exists";
    case RuntimeError::DiskFull: return "Disk full";
    case RuntimeError::PermissionDenied: return "Permission denied";
    case RuntimeError::PathNotFound: return "Path not found";
    default: return "File system error";
    }
}

// An empty path leaves the text without the ": path" part, as ToLocalTime needs, which has no path
// to show.
[[noreturn]] void Fail(int number, const std::string& path) {
    std::string text = ClassicText(number);
    if (!path.empty()) text += ": " + path;
    throw RuntimeError(number, text, Source);
}

// `absentNumber` is what "no such entry" means to the caller: 53 for a file,
// 76 for a folder or a missing folder on the way.
[[noreturn]] void FailErrno(int error, const std::string& path, int absentNumber = RuntimeError::FileNotFound) {
    // Only ENOENT depends on the caller. ENOTDIR means that something on the way is not a folder,
    // so it is reported as a missing path whatever `absentNumber` says.
    if (error == ENOENT) Fail(absentNumber, path);
    if (error == ENOTDIR) Fail(RuntimeError::PathNotFound, path);
    throw RuntimeError::FromErrno(error, path, Source);
}

// A NUL byte would silently cut the path short and name something else.
void CheckPath(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) Fail(RuntimeError::InvalidArgument, path);
}

// The same test as CheckPath but as an answer, for the noexcept Probe, which must not throw.
bool ValidPath(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

// Adds a slash only where the folder has none: "/" and "a" give "/a". An empty name is allowed and
// leaves a closing slash, "/a" to "/a/", which CopyFolder uses for its prefix test.
std::string Join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// ParentFolder gives an empty string for a bare name such as "notes.txt", and an empty path cannot
// be opened, so "." stands in for it.
std::string FolderOrCurrent(const std::string& path) {
    std::string parent = FileSystemObject::ParentFolder(path);
    return parent.empty() ? std::string(".") : parent;
}

FileTime TimeOf(const struct timespec& stamp) {
    return FileTime{static_cast<std::int64_t>(stamp.tv_sec), static_cast<std::int32_t>(stamp.tv_nsec)};
}

// Status of `name` relative to the open folder `folderFd` (AT_FDCWD for a
// whole path), without following a link, plus the link's target.
EntryStatus ProbeAt(int folderFd, const char* name) { return FolderHandle::StatusAt(folderFd, name); }

// A temporary file that is removed unless it was committed.
class TempFile {
public:
    // The temporary file goes into the destination's own folder, since a rename works only within
    // one file system.
    TempFile(const std::string& folder, const std::string& forName, const std::string& shownPath)
        : TempFile(Join(folder, "." + PosixFileCopy::ShortName(forName) + ".qvtmp-XXXXXX"), shownPath) {}
    // `pathTemplate` ends in "XXXXXX".
    TempFile(std::string pathTemplate, const std::string& shownPath)
        : path_(std::move(pathTemplate)), fd_(mkostemp(path_.data(), O_CLOEXEC)) {
        if (fd_.Get() < 0) {
            // Saved at once, because later calls may change errno before it is reported.
            const int error = errno;
            path_.clear();
            FailErrno(error, shownPath, RuntimeError::PathNotFound);
        }
    }
    // Runs on every way out, exceptions included: the name is unlinked unless Committed() has
    // emptied it.
    ~TempFile() {
        fd_.Reset();
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Fd() const { return fd_.Get(); }
    const std::string& Path() const { return path_; }
    // Gives 0 or the close's errno. The descriptor counts as closed either way, so the destructor
    // does not close it again.
    int Close() { return fd_.Close(); }
    // To be called only after the rename succeeded. Before that the file would be left behind
    // under its temporary name.
    void Committed() { path_.clear(); }

private:
    // Must stay declared before fd_: members are initialised in this order, and mkostemp writes
    // the real name over the X's in this string.
    std::string path_;
    Descriptor fd_;
};

// write() may take less than it is given, so the loop goes on from where it stopped: if 4 of 10
// bytes are taken, the next call gets the 6 that remain. A call interrupted by a signal is
// repeated.
void WriteAll(int fd, const char* data, std::size_t size, const std::string& shownPath) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            FailErrno(errno, shownPath);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Puts `temp` at `destination`; without `replace` an entry that appeared
// there meanwhile is never overwritten.
void CommitRename(const std::string& temp, const std::string& destination, bool replace) {
    // rename() swaps the entry in one step, so other programs see either the old file or the new
    // one. If the destination is a link, the link itself is replaced, not what it leads to.
    if (replace) {
        if (::rename(temp.c_str(), destination.c_str()) != 0) FailErrno(errno, destination, RuntimeError::PathNotFound);
        return;
    }
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return;
    // EINVAL and ENOSYS say that the flag is not supported and lead on to the next method. Any
    // other error, such as EEXIST for a name now taken, is the final answer.
    if (errno != EINVAL && errno != ENOSYS) FailErrno(errno, destination, RuntimeError::PathNotFound);
    // File systems without the no-replace flag: link() refuses an existing name too.
    if (::link(temp.c_str(), destination.c_str()) == 0) {
        ::unlink(temp.c_str());
        return;
    }
    // Again only the errors that mean "no hard links here" go on to the last method.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
        FailErrno(errno, destination, RuntimeError::PathNotFound);
    }
    // Nor hard links (FAT, exFAT): a rename after a look that the name is
    // free. Another program that made that name between the two would lose
    // its entry; this program makes none there.
    struct stat there {};
    if (::lstat(destination.c_str(), &there) == 0) Fail(RuntimeError::FileAlreadyExists, destination);
    if (errno != ENOENT) FailErrno(errno, destination, RuntimeError::PathNotFound);
    if (::rename(temp.c_str(), destination.c_str()) != 0) FailErrno(errno, destination, RuntimeError::PathNotFound);
}

// Decides from a status already taken whether a copy may land on `destination`. A folder is
// refused even with `overwrite`; a link passes with `overwrite` and is later replaced by the
// rename.
void CheckDestination(const std::string& destination, const EntryStatus& status, bool overwrite) {
    switch (status.kind) {
    case EntryKind::Absent: return;
    // FailErrno does not return, so this case cannot run into the next one.
    case EntryKind::Unknown: FailErrno(status.error, destination, RuntimeError::PathNotFound);
    case EntryKind::Folder: Fail(RuntimeError::FileAlreadyExists, destination);
    default: break;
    }
    if (!overwrite) Fail(RuntimeError::FileAlreadyExists, destination);
    if (status.kind == EntryKind::System) Fail(RuntimeError::PermissionDenied, destination);
    // Enforced here because root would otherwise write over it.
    if (status.kind == EntryKind::File && status.IsReadOnly()) Fail(RuntimeError::PermissionDenied, destination);
}

// Opens what `source` leads to (a link is followed) and refuses anything but
// a regular file. O_NONBLOCK: a FIFO opens at once instead of waiting for a
// writer, and fstat then refuses it.
int OpenRegularFile(const std::string& source, struct stat& info) {
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) FailErrno(errno, source);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        Fail(RuntimeError::InvalidArgument, source);
    }
    return fd;
}

// The same after looking at the path first, so that a device named by the
// caller is refused without being opened (opening some devices acts on them).
int OpenSourceFile(const std::string& source, struct stat& info) {
    // Judges by `target`, not `kind`, so a link to a regular file is accepted as a source.
    const EntryStatus status = ProbeAt(AT_FDCWD, source.c_str());
    if (status.target == EntryKind::Absent) Fail(RuntimeError::FileNotFound, source);
    if (status.target == EntryKind::Unknown) FailErrno(status.error, source);
    if (status.target != EntryKind::File) Fail(RuntimeError::InvalidArgument, source);
    return OpenRegularFile(source, info);
}

// ".<name>.qvtmp-XXXXXX" in the folder of `destination`, built in one string.
std::string TempPathFor(const std::string& destination) {
    // Drops trailing slashes but keeps a lone "/". For "/a/b/" the end is 4, the last slash before
    // it is at 2, and the name is "b" from position 3.
    std::size_t end = destination.size();
    while (end > 1 && destination[end - 1] == '/') --end;
    const std::size_t slash = destination.rfind('/', end - 1);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = PosixFileCopy::ShortName(destination.substr(nameStart, end - nameStart));
    std::string path;
    // The 16 covers the leading dot (1), the suffix ".qvtmp-XXXXXX" (13) and the "./" put before a
    // bare name (2).
    path.reserve(nameStart + name.size() + 16);
    if (slash == std::string::npos) path = "./";
    else path.assign(destination, 0, nameStart);
    path += '.';
    path += name;
    path += ".qvtmp-XXXXXX";
    return path;
}

bool Hidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

FolderEntry EntryOf(int folderFd, const struct dirent* item) {
    FolderEntry entry;
    entry.name = item->d_name;
    // The type that comes with the folder entry is enough for plain files and folders and saves a
    // status call for each.
    entry.kind = entry.target = PosixFileCopy::KindOfDirent(item->d_type);
    // A link needs a look at its target, and some file systems give no type in the entry; both are
    // settled by a status call relative to the open folder.
    if (entry.kind == EntryKind::Link || entry.kind == EntryKind::Unknown) {
        const EntryStatus status = ProbeAt(folderFd, item->d_name);
        entry.kind = status.kind;
        entry.target = status.target;
    }
    return entry;
}

// Reads every entry of the open folder `fd` (which the DIR then owns).
std::vector<FolderEntry> ReadEntries(int fd, const std::string& shownPath) {
    // On success closedir() also closes `fd`. On failure `fd` still belongs to this function,
    // which closes it, so callers hand it over in either case.
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        const int error = errno;
        ::close(fd);
        FailErrno(error, shownPath, RuntimeError::PathNotFound);
    }
    std::vector<FolderEntry> entries;
    while (true) {
        // readdir() returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared on each round because EntryOf may have set it.
        errno = 0;
        const struct dirent* item = ::readdir(folder);
        if (!item) break;
        if (!PosixFileCopy::DotOrDotDot(item->d_name)) entries.push_back(EntryOf(::dirfd(folder), item));
    }
    // Taken before closedir(), which may change errno.
    const int error = errno;
    ::closedir(folder);
    if (error != 0) FailErrno(error, shownPath, RuntimeError::PathNotFound);
    // The kernel gives entries in no fixed order. Sorting by byte value makes listings and tree
    // walks repeatable; upper-case ASCII names come before lower-case ones.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

// Without `followLink` a link in the folder's place makes the open fail, so a folder swapped for a
// link after it was listed is not entered.
int OpenFolderAt(int parentFd, const char* name, bool followLink) {
    return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

// Walks a real folder tree below the open folder `fd`, never through a link;
// `visit` sees each entry with its folder's descriptor, before descending.
template <typename Visit>
void WalkTree(int fd, const std::string& shownPath, Visit&& visit) {
    // ReadEntries closes the descriptor it gets, while `fd` is still needed for the entries below,
    // hence the copy. Both share one read position, so `fd` must be freshly opened and not read
    // before.
    const int own = ::dup(fd);
    if (own < 0) FailErrno(errno, shownPath);
    for (const FolderEntry& entry : ReadEntries(own, shownPath)) {
        const std::string path = Join(shownPath, entry.name);
        // The listing could not tell what this is; it is probed again to get the errno for the
        // message.
        if (entry.kind == EntryKind::Unknown) FailErrno(ProbeAt(fd, entry.name.c_str()).error, path);
        visit(fd, entry, path);
        // A link to a folder has the kind Link and stops here, so links cannot lead the walk in
        // circles or out of the tree.
        if (entry.kind != EntryKind::Folder) continue;
        Descriptor child(OpenFolderAt(fd, entry.name.c_str(), false));
        if (child.Get() < 0) FailErrno(errno, path, RuntimeError::PathNotFound);
        WalkTree(child.Get(), path, visit);
    }
}

int OpenFolderPath(const std::string& path) {
    const int fd = OpenFolderAt(AT_FDCWD, path.c_str(), true);
    if (fd < 0) FailErrno(errno, path, RuntimeError::PathNotFound);
    return fd;
}

// Read-only means that no write bit is set for anyone: 0444 is, 0464 is not, since the group may
// write. Links and special files do not count, and neither does an entry whose status cannot be
// read.
bool IsReadOnlyEntry(int folderFd, const FolderEntry& entry) {
    if (entry.kind != EntryKind::File && entry.kind != EntryKind::Folder) return false;
    struct stat info {};
    return fstatat(folderFd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && (info.st_mode & 0222) == 0;
}

// Removes everything inside the open folder `fd`, depth first. It stays on
// the file system it started on: a folder mounted inside the tree is
// another disk's data and is refused, not emptied.
void EmptyFolder(int fd, const std::string& shownPath, bool force, dev_t device) {
    struct stat info {};
    // Checked before anything is changed, on the opened folder itself, so not even the mode of a
    // folder on another device is touched.
    if (::fstat(fd, &info) != 0) FailErrno(errno, shownPath);
    if (info.st_dev != device) FailErrno(EBUSY, shownPath);
    // Without write and search bits a non-root user could not empty it.
    if (force && (info.st_mode & 0700) != 0700) ::fchmod(fd, (info.st_mode & 07777) | 0700);
    const int own = ::dup(fd);
    if (own < 0) FailErrno(errno, shownPath);
    // The whole list is read before the first removal, so deleting does not disturb the reading of
    // the folder.
    for (const FolderEntry& entry : ReadEntries(own, shownPath)) {
        const std::string path = Join(shownPath, entry.name);
        // Only real folders are entered. A link to a folder goes to the unlink branch, which
        // removes the link and leaves its target alone.
        if (entry.kind == EntryKind::Folder) {
            Descriptor child(OpenFolderAt(fd, entry.name.c_str(), false));
            if (child.Get() < 0 && errno == ENOENT) continue;  // gone meanwhile
            if (child.Get() < 0) FailErrno(errno, path);
            EmptyFolder(child.Get(), path, force, device);
            child.Reset();
            // ENOENT is passed over: another program removed the entry first, which is the result
            // wanted.
            if (::unlinkat(fd, entry.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) FailErrno(errno, path);
        } else if (::unlinkat(fd, entry.name.c_str(), 0) != 0 && errno != ENOENT) {
            FailErrno(errno, path);
        }
    }
}

// Looks through the whole tree, its top included, before DeleteFolder removes anything, so one
// read-only entry deep inside leaves the tree complete.
void RefuseReadOnlyTree(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0) Fail(RuntimeError::PermissionDenied, path);
    Descriptor root(OpenFolderPath(path));
    WalkTree(root.Get(), path, [](int folderFd, const FolderEntry& entry, const std::string& entryPath) {
        if (IsReadOnlyEntry(folderFd, entry)) Fail(RuntimeError::PermissionDenied, entryPath);
    });
}

std::string CurrentFolder() {
    // A current folder may lie deeper than PATH_MAX. getcwd() then reports ERANGE and the buffer
    // is doubled until the path fits.
    std::vector<char> buffer(PATH_MAX);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) FailErrno(errno, ".", RuntimeError::PathNotFound);
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// Leaves the last character standing, so "/a//" becomes "/a" while "//" becomes "/" and not an
// empty path.
std::string WithoutTrailingSeparators(const std::string& path) {
    std::string result = path;
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

}  // namespace

// ---- status ----

EntryStatus FileSystemObject::Probe(const std::string& path) const noexcept {
    // A path that CheckPath would refuse is reported as EINVAL in the status, because this method
    // may not throw.
    if (!ValidPath(path)) {
        EntryStatus status;
        status.error = EINVAL;
        return status;
    }
    return ProbeAt(AT_FDCWD, path.c_str());
}

// False means either that nothing is there or that the status could not be read. A caller that
// must tell the two apart uses Probe.
bool FileSystemObject::Exists(const std::string& path) const noexcept {
    const EntryStatus status = Probe(path);
    return status.IsKnown() && !status.IsAbsent();
}

bool FileSystemObject::FolderExists(const std::string& path) const noexcept { return Probe(path).IsFolderLike(); }

bool FileSystemObject::FileExists(const std::string& path) const noexcept { return Probe(path).IsFileLike(); }

// Making an entry needs the folder's write and search bits, asked here for the effective user
// (AT_EACCESS), and a mount that is not read-only. The answer is a forecast: the write itself can
// still fail.
bool FileSystemObject::MayWriteInto(const std::string& folder) const noexcept {
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
    struct statvfs mount {};
    return ::statvfs(folder.c_str(), &mount) == 0 && (mount.f_flag & ST_RDONLY) == 0;
}

// ---- listing ----

std::vector<FolderEntry> FileSystemObject::ListFolderEntries(const std::string& folder) const {
    CheckPath(folder);
    // ReadEntries takes over the descriptor and closes it, so no Descriptor holds it here.
    return ReadEntries(OpenFolderPath(folder), folder);
}

// The form of ListFolderEntries that does not throw: 0 or a RuntimeError number, with `out` empty
// after a failure. Exceptions of other kinds, such as a lack of memory, are reported as
// InvalidArgument.
int FileSystemObject::ReadFolderEntries(const std::string& folder, std::vector<FolderEntry>& out) const noexcept {
    out.clear();
    try {
        out = ListFolderEntries(folder);
        return 0;
    } catch (const RuntimeError& error) {
        return error.Number();
    } catch (const std::exception&) {
        return RuntimeError::InvalidArgument;
    }
}

// Sorts the names into three lists, each still in name order. Hidden files are left out but hidden
// folders are kept; links to folders and special files such as FIFOs appear in no list.
FolderListing FileSystemObject::ListFolder(const std::string& folder) const {
    FolderListing listing;
    for (FolderEntry& entry : ListFolderEntries(folder)) {
        if (entry.kind == EntryKind::Unknown || entry.target == EntryKind::Unknown) {
            listing.unknown.push_back(std::move(entry.name));
        } else if (entry.kind == EntryKind::Folder) {
            listing.folders.push_back(std::move(entry.name));
        } else if (entry.target == EntryKind::File && !Hidden(entry.name)) {
            listing.files.push_back(std::move(entry.name));
        }
    }
    return listing;
}

// ---- files ----

namespace {

// Writes the open regular file `in` (status `info`) to a temporary file
// beside `destination` and renames it over the destination when whole.
void CopyOpenFile(int in, const struct stat& info, const std::string& source, const std::string& destination,
                  bool overwrite) {
    // If any step below throws, the destructor removes this file and the destination stays as it
    // was.
    TempFile temp(TempPathFor(destination), destination);
    // CopyContent says through `side` which end failed, so that the error names the source or the
    // destination rightly.
    PosixFileCopy::Side side = PosixFileCopy::Side::Source;
    if (const int error = PosixFileCopy::CopyContent(in, temp.Fd(), info, &side)) {
        FailErrno(error, side == PosixFileCopy::Side::Source ? source : destination);
    }
    // A file system that keeps no modes at all (fusefat) has no such call.
    if (::fchmod(temp.Fd(), info.st_mode & 0777) != 0 && errno != ENOSYS && errno != EOPNOTSUPP) {
        FailErrno(errno, destination);
    }
    // Set after the content, because each write moves the modification time to the present.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(temp.Fd(), times) != 0) FailErrno(errno, destination);
    // Closed before the rename, since a delayed write error may show only here and must not put a
    // damaged file in place.
    if (const int error = temp.Close()) FailErrno(error, destination);
    CommitRename(temp.Path(), destination, overwrite);
    temp.Committed();
}

}  // namespace

// The destination is judged before the source is opened, so a refused copy reads nothing. A source
// link is followed: the copy holds the content of the file it leads to.
void FileSystemObject::CopyFile(const std::string& source, const std::string& destination, bool overwrite) const {
    CheckPath(source);
    CheckPath(destination);
    CheckDestination(destination, ProbeAt(AT_FDCWD, destination.c_str()), overwrite);
    struct stat info {};
    Descriptor in(OpenSourceFile(source, info));
    CopyOpenFile(in.Get(), info, source, destination, overwrite);
}

// For a source the caller has just seen in a listing: it skips the look at the path that CopyFile
// makes before opening. A status in `probedDestination` must belong to `destination` and be fresh;
// with null it is taken here.
void FileSystemObject::CopyListedFile(const std::string& source, const std::string& destination, bool overwrite,
                                      const EntryStatus* probedDestination) const {
    CheckPath(source);
    CheckPath(destination);
    CheckDestination(destination, probedDestination ? *probedDestination : ProbeAt(AT_FDCWD, destination.c_str()),
                     overwrite);
    struct stat info {};
    Descriptor in(OpenRegularFile(source, info));
    CopyOpenFile(in.Get(), info, source, destination, overwrite);
}

namespace {

// Merges into a folder that is already there. The first failure ends the whole copy, and what was
// copied until then stays. Links to folders and special files are skipped without an error.
void CopyFolderContents(const FileSystemObject& fso, const std::string& source, const std::string& destination,
                        bool overwrite) {
    const EntryStatus there = fso.Probe(destination);
    if (there.IsAbsent()) fso.CreateFolder(destination);
    else if (!there.IsFolderLike()) Fail(RuntimeError::FileAlreadyExists, destination);

    for (const FolderEntry& entry : fso.ListFolderEntries(source)) {
        const std::string from = Join(source, entry.name);
        const std::string to = Join(destination, entry.name);
        if (entry.kind == EntryKind::Unknown || entry.target == EntryKind::Unknown) {
            FailErrno(fso.Probe(from).error, from);
        } else if (entry.kind == EntryKind::Folder) {
            CopyFolderContents(fso, from, to, overwrite);
        } else if (entry.target == EntryKind::File) {
            fso.CopyFile(from, to, overwrite);
        }
    }
}

}  // namespace

void FileSystemObject::CopyFolder(const std::string& source, const std::string& destination, bool overwrite) const {
    CheckPath(source);
    CheckPath(destination);
    if (!FolderExists(source)) Fail(RuntimeError::PathNotFound, source);
    // A destination inside the source would be copied into itself without end.
    const std::string from = RealPath(source);
    // RealPath also resolves a destination that does not exist yet, so the test below sees through
    // links on the way to it.
    const std::string to = RealPath(destination);
    // The added slash keeps neighbours apart: for a source "/a", the destination "/a/b" is
    // refused, while "/ab" does not start with "/a/" and is allowed.
    if (to == from || to.rfind(Join(from, ""), 0) == 0) Fail(RuntimeError::InvalidArgument, destination);
    CopyFolderContents(*this, source, destination, overwrite);
}

// Removes the entry itself, so of a link only the link goes.
void FileSystemObject::DeleteFile(const std::string& path, bool force) const {
    CheckPath(path);
    const EntryStatus status = Probe(path);
    if (status.kind == EntryKind::Unknown) FailErrno(status.error, path);
    if (status.kind == EntryKind::Absent || status.kind == EntryKind::Folder) Fail(RuntimeError::FileNotFound, path);
    // unlink() asks only about the folder's permissions, not the file's, so without this test a
    // read-only file would be deleted without `force`.
    if (status.kind == EntryKind::File && !force && status.IsReadOnly()) Fail(RuntimeError::PermissionDenied, path);
    if (::unlink(path.c_str()) != 0) FailErrno(errno, path);
}

// ---- folders ----

void FileSystemObject::CreateFolder(const std::string& path) const {
    CheckPath(path);
    // The process umask takes bits off 0777, for example 022 leaves 0755. Only the last part of
    // the path is created; a missing parent is reported as a missing path.
    if (::mkdir(path.c_str(), 0777) != 0) FailErrno(errno, path, RuntimeError::PathNotFound);
}

void FileSystemObject::RemoveEmptyFolder(const std::string& path) const {
    CheckPath(path);
    // rmdir() itself refuses a folder that still has entries, so no look inside is needed.
    if (::rmdir(path.c_str()) != 0) FailErrno(errno, path, RuntimeError::PathNotFound);
}

// Empties the tree and then removes its top. A failure on the way leaves the folder there with
// whatever was not yet deleted.
void FileSystemObject::DeleteFolder(const std::string& path, bool force) const {
    CheckPath(path);
    const EntryStatus status = Probe(path);
    if (status.kind == EntryKind::Unknown) FailErrno(status.error, path, RuntimeError::PathNotFound);
    // A link to a folder is removed as a link; the folder it leads to and its content stay.
    if (status.kind == EntryKind::Link && status.target == EntryKind::Folder) {
        if (::unlink(path.c_str()) != 0) FailErrno(errno, path, RuntimeError::PathNotFound);
        return;
    }
    if (status.kind != EntryKind::Folder) Fail(RuntimeError::PathNotFound, path);
    if (!force) RefuseReadOnlyTree(path);
    {
        Descriptor root(OpenFolderAt(AT_FDCWD, path.c_str(), false));
        if (root.Get() < 0) FailErrno(errno, path, RuntimeError::PathNotFound);
        // The device comes from the first look at the path, so a folder from another file system
        // put there since is refused before anything in it is deleted.
        EmptyFolder(root.Get(), path, force, static_cast<dev_t>(status.device));
    }
    // The block above has closed the folder's descriptor by now, and only the empty top is left.
    if (::rmdir(path.c_str()) != 0) FailErrno(errno, path, RuntimeError::PathNotFound);
}

// ---- move and rename ----

void FileSystemObject::Move(const std::string& source, const std::string& destination) const {
    CheckPath(source);
    CheckPath(destination);
    const EntryStatus from = Probe(source);
    if (from.kind == EntryKind::Unknown) FailErrno(from.error, source);
    if (from.IsAbsent()) Fail(RuntimeError::FileNotFound, source);
    // A closing slash means "into this folder": moving "x/a.txt" to "dir/" gives "dir/a.txt".
    // Without it the destination is the new name itself.
    const std::string target =
        destination.back() == '/' ? Join(destination, BaseName(source)) : destination;
    const EntryStatus there = Probe(target);
    if (there.kind == EntryKind::Unknown) FailErrno(there.error, target, RuntimeError::PathNotFound);
    // Gives the usual case a clear error; the no-replace flag below guards against a name that
    // appears after this look.
    if (!there.IsAbsent()) Fail(RuntimeError::FileAlreadyExists, target);

    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // Either no support for the flag, or a folder moved into itself:
        // a plain rename tells the two apart (the target was checked absent).
        if (::rename(source.c_str(), target.c_str()) == 0) return;
        error = errno;
    }
    // Across file systems a file is copied and then removed once the copy is
    // whole. A folder is not moved: a copy would leave out what a copy
    // skips (links to folders, FIFOs), and removing the source would lose it.
    if (error != EXDEV || from.kind == EntryKind::Folder) FailErrno(error, target, RuntimeError::PathNotFound);
    // A link to a file ends up as a plain file, because CopyFile copies the content it leads to
    // and DeleteFile then removes only the link.
    if (from.target == EntryKind::File) {
        CopyFile(source, target, false);
        // Reached only when the copy is complete, since CopyFile throws otherwise. Forced, so that
        // a read-only source does not stay behind as a second copy.
        DeleteFile(source, true);
    } else {
        FailErrno(error, target);
    }
}

// A link counts as a file unless it leads to a folder, so a link whose target is missing can be
// moved too.
void FileSystemObject::MoveFile(const std::string& source, const std::string& destination) const {
    CheckPath(source);
    const EntryStatus status = Probe(source);
    if (status.kind == EntryKind::Unknown) FailErrno(status.error, source);
    const bool fileLike = status.kind == EntryKind::File ||
                          (status.kind == EntryKind::Link && status.target != EntryKind::Folder);
    if (!fileLike) Fail(RuntimeError::FileNotFound, source);
    Move(source, destination);
}

// Checks only that the source is a folder. Move does the rest, and refuses a real folder that
// would have to go to another file system.
void FileSystemObject::MoveFolder(const std::string& source, const std::string& destination) const {
    CheckPath(source);
    const EntryStatus status = Probe(source);
    if (status.kind == EntryKind::Unknown) FailErrno(status.error, source, RuntimeError::PathNotFound);
    if (!status.IsFolderLike()) Fail(RuntimeError::PathNotFound, source);
    Move(source, destination);
}

// ---- attributes and times ----

void FileSystemObject::SetReadOnly(const std::string& path, bool readOnly) const {
    CheckPath(path);
    const EntryStatus status = Probe(path);
    if (status.kind == EntryKind::Unknown) FailErrno(status.error, path);
    if (status.IsAbsent()) Fail(RuntimeError::FileNotFound, path);
    // Links and special files are left alone without an error.
    if (status.kind != EntryKind::File && status.kind != EntryKind::Folder) return;
    // Setting clears all write bits, clearing gives back only the owner's: 0664 becomes 0444 and
    // then 0644, so the group's bit is not restored.
    const unsigned mode = readOnly ? (status.mode & ~0222u) : (status.mode | S_IWUSR);
    if (mode == status.mode) return;
    // AT_SYMLINK_NOFOLLOW: a link swapped in after the check is refused, not followed.
    if (::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) FailErrno(errno, path);
}

namespace {

// Handles the folder itself, then its files, then its subfolders. A failure is reported once and
// ends the work on that folder, including subfolders not yet reached, while its parent goes on
// with the next one. Without a handler the first failure ends everything.
void SetReadOnlyFolder(const FileSystemObject& fso, const std::string& folder, bool readOnly,
                       const std::function<void(const RuntimeError&)>& onFolderFailure) {
    try {
        fso.SetReadOnly(folder, readOnly);
        const std::vector<FolderEntry> entries = fso.ListFolderEntries(folder);
        for (const FolderEntry& entry : entries) {
            // Links are passed over here and below, so files outside the tree keep their modes.
            if (entry.kind == EntryKind::File) fso.SetReadOnly(Join(folder, entry.name), readOnly);
        }
        for (const FolderEntry& entry : entries) {
            if (entry.kind == EntryKind::Folder)
                SetReadOnlyFolder(fso, Join(folder, entry.name), readOnly, onFolderFailure);
        }
    } catch (const RuntimeError& error) {
        if (!onFolderFailure) throw;
        onFolderFailure(error);
    }
}

}  // namespace

// A failure on a single file is thrown, as the handler serves folders only. A link or an absent
// path does nothing, whereas SetReadOnly reports an absent path as not found.
void FileSystemObject::SetReadOnlyTree(const std::string& path, bool readOnly,
                                       const std::function<void(const RuntimeError&)>& onFolderFailure) const {
    CheckPath(path);
    const EntryStatus status = Probe(path);
    if (status.kind == EntryKind::Unknown) FailErrno(status.error, path);
    if (status.kind == EntryKind::File) SetReadOnly(path, readOnly);
    if (status.kind == EntryKind::Folder) SetReadOnlyFolder(*this, path, readOnly, onFolderFailure);
}

// Follows a link, unlike SetReadOnly, and so tells about the file the link leads to.
bool FileSystemObject::IsReadOnly(const std::string& path) const {
    CheckPath(path);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) FailErrno(errno, path);
    return (info.st_mode & 0222) == 0;
}

FileTime FileSystemObject::LastModified(const std::string& path) const {
    CheckPath(path);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) FailErrno(errno, path);
    return TimeOf(info.st_mtim);
}

LocalDateTime FileSystemObject::LastModifiedLocal(const std::string& path) const {
    return ToLocalTime(LastModified(path));
}

LocalDateTime FileSystemObject::ToLocalTime(const FileTime& time) {
    const time_t seconds = static_cast<time_t>(time.seconds);
    struct tm local {};
    // Null means that the year does not fit the fields of `tm`. There is no path to name, so the
    // message goes without one.
    if (!::localtime_r(&seconds, &local)) Fail(RuntimeError::InvalidArgument, "");
    // `tm` counts years from 1900 and months from 0: 124 and 0 stand for January 2024.
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
}

// ---- sizes ----

std::uint64_t FileSystemObject::FileSize(const std::string& path) const {
    CheckPath(path);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) FailErrno(errno, path);
    // Follows a link to its target. A folder is not refused; the value is then the size of its own
    // entry, not of what it holds, for which FolderSize is meant.
    return static_cast<std::uint64_t>(info.st_size);
}

// Adds up the lengths of regular files, not the disk blocks they use. Links add nothing, a file
// with two hard links inside the tree counts twice, and any entry that cannot be read ends the sum
// with an error.
std::uint64_t FileSystemObject::FolderSize(const std::string& path) const {
    CheckPath(path);
    Descriptor root(OpenFolderPath(path));
    std::uint64_t total = 0;
    WalkTree(root.Get(), path, [&total](int folderFd, const FolderEntry& entry, const std::string& entryPath) {
        if (entry.kind != EntryKind::File) return;
        struct stat info {};
        if (fstatat(folderFd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) FailErrno(errno, entryPath);
        total += static_cast<std::uint64_t>(info.st_size);
    });
    return total;
}

std::uint64_t FileSystemObject::FreeSpace(const std::string& path) const {
    // The folder need not exist yet: the loop below climbs to the nearest one that does, for
    // example from "/mnt/new/x" to "/mnt". The absolute form makes sure that the climb ends at
    // "/".
    std::string existing = AbsolutePath(path);
    while (Probe(existing).IsAbsent() && existing != "/") existing = ParentFolder(existing);
    struct statvfs info {};
    if (::statvfs(existing.c_str(), &info) != 0) FailErrno(errno, existing, RuntimeError::PathNotFound);
    // f_bavail is what an ordinary user may still fill, without the blocks kept for root, and it
    // is counted in units of f_frsize. Both are widened first so that the product does not
    // overflow 32 bits.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

// ---- paths ----

std::string FileSystemObject::AbsolutePath(const std::string& path) const {
    CheckPath(path);
    // Works on the text alone: nothing has to exist and no link is resolved. RealPath is the one
    // that follows links.
    return NormalizePath(path.front() == '/' ? path : Join(CurrentFolder(), path));
}

// Shortens the text only: "/a/./b//../c/" becomes "/a/c" and "a/.." becomes ".". Since no link is
// looked at, "/a/link/.." is "/a" even if the link leads elsewhere.
std::string FileSystemObject::NormalizePath(const std::string& absolutePath) {
    const bool rooted = !absolutePath.empty() && absolutePath.front() == '/';
    std::vector<std::string> parts;
    std::size_t start = 0;
    // With `<=` the round after a closing slash sees an empty part, which is dropped, and then the
    // loop ends.
    while (start <= absolutePath.size()) {
        std::size_t end = absolutePath.find('/', start);
        if (end == std::string::npos) end = absolutePath.size();
        const std::string part = absolutePath.substr(start, end - start);
        if (part == "..") {
            // Takes back the part before it. With none left, a rooted path drops the "..", so
            // "/.." is "/", while a relative one must keep it, so "../../x" stays as it is.
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!rooted) parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result = rooted ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) result += (i ? "/" : "") + parts[i];
    return result.empty() ? std::string(".") : result;
}

// Gives "/a" for "/a/b/", "/" for "/a", and an empty string for "/" or a bare name. Loops that
// climb rely on that empty string to stop.
std::string FileSystemObject::ParentFolder(const std::string& path) {
    const std::string trimmed = WithoutTrailingSeparators(path);
    const std::size_t last = trimmed.find_last_of('/');
    if (trimmed == "/" || last == std::string::npos) return {};
    if (last == 0) return "/";
    // Doubled slashes would otherwise remain at the end: "/a//b" is cut to "/a/" and then to "/a".
    return WithoutTrailingSeparators(trimmed.substr(0, last));
}

// Trailing slashes are ignored, so "/a/b/" gives "b". The root has no name and gives an empty
// string.
std::string FileSystemObject::BaseName(const std::string& path) {
    const std::string trimmed = WithoutTrailingSeparators(path);
    if (trimmed == "/") return {};
    const std::size_t last = trimmed.find_last_of('/');
    return last == std::string::npos ? trimmed : trimmed.substr(last + 1);
}

// Resolves the part of the path that exists and appends the rest unchanged. If "/link" leads to
// "/data" and holds no "new", then "/link/new/x" fails twice, moving "x" and then "new/x" to the
// tail, and the result is "/data/new/x".
std::string FileSystemObject::RealPath(const std::string& path) const {
    std::string head = AbsolutePath(path);
    std::string tail;
    while (true) {
        char* resolved = ::realpath(head.c_str(), nullptr);
        if (resolved) {
            std::string result = resolved;
            // realpath() allocated this buffer because it was given null, and it must be freed
            // with free().
            std::free(resolved);
            return tail.empty() ? result : NormalizePath(Join(result, tail));
        }
        // Only a missing part is worth a try one folder higher. Other errors, such as a refused
        // permission or a loop of links, would give a wrong answer if passed over.
        if ((errno != ENOENT && errno != ENOTDIR) || head == "/") FailErrno(errno, head, RuntimeError::PathNotFound);
        tail = tail.empty() ? BaseName(head) : Join(BaseName(head), tail);
        head = ParentFolder(head);
    }
}

// Device and inode number together name one folder whatever path or link leads to it, so two
// spellings of a path compare equal.
FolderIdentity FileSystemObject::Identity(const std::string& path) const {
    CheckPath(path);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) FailErrno(errno, path, RuntimeError::PathNotFound);
    if (!S_ISDIR(info.st_mode)) Fail(RuntimeError::PathNotFound, path);
    return FolderIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Starts at the parent, so a folder does not lie below itself, and ends when ParentFolder of "/"
// is empty. The last part of `path` may be missing, but a missing folder above it makes Identity
// throw.
bool FileSystemObject::LiesBelow(const std::string& path, const FolderIdentity& outer) const {
    for (std::string up = ParentFolder(RealPath(path)); !up.empty(); up = ParentFolder(up)) {
        if (Identity(up) == outer) return true;
    }
    return false;
}

// ---- patterns ----

bool FileSystemObject::MatchesWildcard(std::string_view pattern, std::string_view name) {
    // Matches the whole name, case-sensitively, going back only to the latest star. For "a*c" and
    // "abcc" the star first takes "b" and "c" matches, but one "c" is left over, so the star takes
    // "bc" and the last "c" completes the match.
    constexpr std::size_t None = std::string_view::npos;
    std::size_t p = 0, n = 0, starAt = None, resumeAt = 0;
    while (n < name.size()) {
        const std::size_t length = Utf8Text::CharacterLength(name, n);
        if (p < pattern.size() && pattern[p] == '?') {
            // Moves on by a whole UTF-8 character, so one "?" stands for "é" although that is two
            // bytes.
            ++p;
            n += length;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star begins by taking nothing. Its place and the name's position are kept so
            // that it can take more if the rest does not fit.
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && pattern.substr(p, length) == name.substr(n, length)) {
            p += length;
            n += length;
        } else if (starAt != None) {
            // The star takes one more whole character, never part of one.
            p = starAt + 1;
            resumeAt += Utf8Text::CharacterLength(name, resumeAt);
            n = resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up, so only stars may remain: "a**" matches "a", but "ab" does not.
    return p == pattern.size();
}

// ---- whole files ----

std::string FileSystemObject::ReadWholeFile(const std::string& path) const {
    CheckPath(path);
    struct stat info {};
    Descriptor in(OpenSourceFile(path, info));
    std::string content;
    // Only saves regrowing. The loop reads until read() gives 0, so a file that has grown since,
    // or one that reports the size 0, is still read to its end.
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            FailErrno(errno, path);
        }
        if (got == 0) return content;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string FileSystemObject::LinkDestination(const std::string& path) const {
    CheckPath(path);
    constexpr int MostLinks = 40;  // the kernel's own limit for a path
    std::string current = path;
    // Up to 40 links are followed, with one more round to find that the end is no link. A circle
    // of links uses up the rounds and is reported as ELOOP.
    for (int hops = 0; hops <= MostLinks; ++hops) {
        struct stat info {};
        // A path that is no link is the answer, and so is one whose status cannot be read. A link
        // to a missing file therefore gives the name at which that file would be created.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        // One byte more than the link's length, because readlink() cuts a longer target without an
        // error: for a 6-byte target the buffer has 7, and a result of 7 means that it may be cut.
        // Some links report the size 0 and get PATH_MAX.
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) FailErrno(errno, current);
        // A link rewritten longer meanwhile: read it again on the next round.
        if (static_cast<std::size_t>(length) >= target.size()) continue;
        // readlink() adds no closing NUL, so its result alone gives the length.
        target.resize(static_cast<std::size_t>(length));
        // A relative target counts from the folder of the link, not from the current one: "/etc/a"
        // leading to "b" means "/etc/b".
        const std::string folder = ParentFolder(current);
        current = target.front() == '/' || folder.empty() ? target : Join(folder, target);
    }
    FailErrno(ELOOP, path);
}

namespace {

// Keeps the file at `target` as "<target>.bak" before it is replaced; see
// WriteFileAtomically for why a failure here is passed over.
void KeepBackupOf(const FileSystemObject& fso, const std::string& target) {
    try {
        // Replaces an earlier backup. CopyFile works through its own temporary file, so when it
        // fails the earlier ".bak" is still whole.
        fso.CopyFile(target, target + ".bak", true);
    } catch (const RuntimeError&) {
    }
}

}  // namespace

void FileSystemObject::WriteFileAtomically(const std::string& path, const std::string& bytes, Backup backup) const {
    // The link is followed first, because the rename at the end would otherwise replace the link
    // by a file and leave the real one with its old content. This call also checks the path.
    const std::string target = LinkDestination(path);
    const EntryStatus old = Probe(target);
    if (old.kind == EntryKind::Folder || old.kind == EntryKind::System) Fail(RuntimeError::PermissionDenied, path);
    const std::string folder = FolderOrCurrent(target);
    // Made beside the real target, not beside the link, so that the rename stays within one file
    // system.
    TempFile temp(folder, BaseName(target), path);
    WriteAll(temp.Fd(), bytes.data(), bytes.size(), path);
    // mkostemp() makes the file with 0600, so the old file's mode is carried over, and a new file
    // gets 0644, to which fchmod() applies no umask.
    const unsigned mode = old.kind == EntryKind::File ? old.mode : 0644;
    if (::fchmod(temp.Fd(), mode) != 0) FailErrno(errno, path);
    // The data must be on the disk before the rename; otherwise a power cut could leave the new
    // name with incomplete content.
    if (::fsync(temp.Fd()) != 0) FailErrno(errno, path);
    if (const int error = temp.Close()) FailErrno(error, path);
    // Done only when the new content is whole and while the old file is still at its name, so an
    // earlier failure leaves the previous backup alone.
    if (backup == Backup::KeepPrevious && old.kind == EntryKind::File) KeepBackupOf(*this, target);
    CommitRename(temp.Path(), target, true);
    temp.Committed();
    // Makes the rename itself durable; a failure here leaves a whole file either way.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) ::fsync(dir.Get());
}
