#include "app/FolderHandle.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "app/Descriptor.h"
#include "app/DestinationFileSystem.h"
#include "app/MountTable.h"
#include "app/FileSystemFlush.h"
#include "app/HardLinks.h"
#include "app/PosixFileCopy.h"

namespace {

// The group a folder with the set-group bit gives what is made in it; -2
// for a folder without it.
std::int64_t GroupGivenBy(const struct stat& info) {
    return (info.st_mode & S_ISGID) != 0 ? static_cast<std::int64_t>(info.st_gid) : -2;
}

const char* const TempMarker = ".qvtmp-";
const std::size_t TempSuffixSize = 6;

// Set once the kernel cannot link an anonymous file for want of /proc: the
// named temporary is used from then on without trying again. A file system
// that refuses anonymous files is remembered by DestinationFileSystem.
std::atomic<bool> AnonymousFilesRefused{false};
// Set once the kernel has refused to link an anonymous file by its
// descriptor alone (before Linux 6.10 that takes a privilege): it is linked
// through /proc from then on.
std::atomic<bool> LinkByDescriptorRefused{false};

EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::System;
}

EntryKind KindOfError(int error) {
    return (error == ENOENT || error == ENOTDIR) ? EntryKind::Absent : EntryKind::Unknown;
}

void FillFromStat(EntryStatus& status, const struct stat& info) {
    status.size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    status.mode = info.st_mode & 07777;
    status.modified = FileTime{static_cast<std::int64_t>(info.st_mtim.tv_sec),
                               static_cast<std::int32_t>(info.st_mtim.tv_nsec)};
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
}

}  // namespace

EntryStatus FolderHandle::StatusAt(int folderFd, const char* name) {
    EntryStatus status;
    struct stat info {};
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        status.error = errno;
        status.kind = status.target = KindOfError(status.error);
        return status;
    }
    status.kind = status.target = KindOfMode(info.st_mode);
    if (status.kind != EntryKind::Link) {
        FillFromStat(status, info);
        return status;
    }
    if (::fstatat(folderFd, name, &info, 0) != 0) {
        status.error = errno;
        status.target = KindOfError(status.error);
        return status;
    }
    status.target = KindOfMode(info.st_mode);
    FillFromStat(status, info);
    return status;
}

namespace {

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// ---- file content ----

std::atomic<bool> ContentHookSet{false};
std::mutex ContentHookMutex;
FolderHandle::ContentHook& ContentHookCall() {
    static FolderHandle::ContentHook hook;
    return hook;
}

void CallContentHook(const std::string& name, int round) {
    FolderHandle::ContentHook hook;
    {
        std::lock_guard<std::mutex> lock(ContentHookMutex);
        hook = ContentHookCall();
    }
    if (hook) hook(name, round);
}

bool SameStamps(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the source may have been written between the two looks: a write
// moves the change time even where it leaves the size and (set back by the
// writer) the modification time as they were.
bool SourceMoved(const struct stat& before, const struct stat& after) {
    return before.st_size != after.st_size || !SameStamps(before.st_mtim, after.st_mtim) ||
           !SameStamps(before.st_ctim, after.st_ctim);
}

// Copies the content of `in` as it stands while nothing writes it: a source
// that moved during the copy is copied once more from the start, and one
// that moves again fails with SourceChanged. `info` ends as the status the
// copy's content belongs to, so the copy is only ever stamped with a time
// its content matches.
int CopyStableContent(int in, int out, struct stat& info, const std::string& name, DestinationFileSystem& fs,
                      const PosixFileCopy::CopyWatch* watch) {
    for (int round = 1;; ++round) {
        if (const int error = PosixFileCopy::CopyContent(in, out, info, nullptr, &fs.clonesRefused, watch)) return error;
        if (ContentHookSet.load(std::memory_order_acquire)) CallContentHook(name, round);
        struct stat after {};
        if (::fstat(in, &after) != 0) return errno;
        if (!SourceMoved(info, after)) return 0;
        if (round == 2) return FolderHandle::SourceChanged;
        info = after;
        if (::ftruncate(out, 0) != 0) return errno;
    }
}

// A file system that keeps no permission bits (FAT, exFAT, NTFS without a
// user mapping) ignores a mode change or refuses it; either way the copy
// stands, read-only bit included, as it would on Windows' own drivers.
int SetFileMode(int fd, mode_t mode, const DestinationFileSystem& fs) {
    if (!fs.KeepsModes() || ::fchmod(fd, mode) == 0) return 0;
    return fs.ModeChangeMayFail(errno) ? 0 : errno;
}

using NewOwner = FolderHandle::NewOwner;

// The source's owner and group, where this process may give them: as root
// both, as another user the group where the user belongs to it. Asked only
// where the copy was made otherwise, so a tree of the user's own files
// costs no call. The kernel's refusal (a group the user is not in, an owner
// the file system cannot hold) leaves the copy the user's own, as `cp -a`
// does; so does a file system that keeps no owners. `setOwner` is fchown
// or fchownat on the new entry; `ownerKept`/`groupKept` tell what it has.
template <typename SetOwner>
int KeepOwner(const struct stat& info, const NewOwner& made, const DestinationFileSystem& fs, bool& ownerKept,
              bool& groupKept, SetOwner&& setOwner) {
    ownerKept = info.st_uid == made.uid;
    groupKept = info.st_gid == made.gid;
    if ((ownerKept && groupKept) || !fs.KeepsModes()) return 0;
    const uid_t uid = ownerKept || !made.root ? static_cast<uid_t>(-1) : info.st_uid;
    const gid_t gid = groupKept ? static_cast<gid_t>(-1) : info.st_gid;
    if (setOwner(uid, gid) == 0) {
        ownerKept = ownerKept || made.root;
        groupKept = true;
        return 0;
    }
    return errno == EPERM || errno == EINVAL || fs.ModeChangeMayFail(errno) ? 0 : errno;
}

// The bits a copy may take: set-user and set-group only where the copy has
// the source's owner and group, so no copy runs as anyone it does not
// belong to.
mode_t KeptBits(const struct stat& info, bool ownerKept, bool groupKept) {
    mode_t mode = info.st_mode & 07777;
    if (!ownerKept) mode &= ~static_cast<mode_t>(S_ISUID);
    if (!groupKept) mode &= ~static_cast<mode_t>(S_ISGID);
    return mode;
}

// `modeIsSet`: the copy was created with the permission bits of `info`.
// The owner goes first: a change of owner takes the set-user and set-group
// bits away again.
int FinishContent(int in, int out, struct stat& info, bool modeIsSet, const std::string& name,
                  DestinationFileSystem& fs, const NewOwner& made,
                  const PosixFileCopy::CopyWatch* watch) {
    const mode_t created = info.st_mode & 0777;
    if (const int error = CopyStableContent(in, out, info, name, fs, watch)) return error;
    bool ownerKept = true, groupKept = true;
    if (const int error = KeepOwner(info, made, fs, ownerKept, groupKept,
                                    [out](uid_t uid, gid_t gid) { return ::fchown(out, uid, gid); })) {
        return error;
    }
    if (const int error = PosixFileCopy::CopyAttributes(in, out, made.root)) return error;
    const mode_t mode = KeptBits(info, ownerKept, groupKept);
    if (!modeIsSet || mode != created) {
        if (const int error = SetFileMode(out, mode, fs)) return error;
    }
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(out, times) != 0) return errno;
    return 0;
}

// ---- temporary names ----

std::string RandomSuffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator(std::random_device{}() ^
                                           std::hash<std::thread::id>{}(std::this_thread::get_id()));
    std::string suffix(TempSuffixSize, 'A');
    for (char& c : suffix) c = letters[generator() % (sizeof letters - 1)];
    return suffix;
}

// Creates ".<name>.qvtmp-XXXXXX" in `folderFd`; `temp` receives its name.
int CreateNamedTemp(int folderFd, const std::string& name, std::string& temp, Descriptor& out) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = "." + PosixFileCopy::ShortName(name) + TempMarker + RandomSuffix();
        const int fd = ::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            out.Adopt(fd);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Answers of a file system that has no such call at all (FUSE drivers
// answer EINVAL to a rename flag they do not know, EPERM to a hard link).
bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Puts the complete temporary `temp` at the free name `name`, never over an
// entry that appeared there meanwhile. A file system without the no-replace
// rename gets a hard link, which refuses an existing name just the same,
// and the temporary name goes; one without hard links either (FAT, exFAT)
// gets a plain rename after a look that the name is still free. That leaves
// a window between the look and the rename in which an entry made by
// another program at that very name would be replaced; nothing this
// program runs makes one there.
int LinkTempAsNewName(int folderFd, const std::string& temp, const std::string& name, DestinationFileSystem& fs) {
    if (!fs.noReplaceRenameRefused.load(std::memory_order_relaxed)) {
        if (::renameat2(folderFd, temp.c_str(), folderFd, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (!Unsupported(errno)) return errno;
        fs.noReplaceRenameRefused = true;
    }
    if (!fs.hardLinksRefused.load(std::memory_order_relaxed)) {
        if (::linkat(folderFd, temp.c_str(), folderFd, name.c_str(), 0) == 0) {
            ::unlinkat(folderFd, temp.c_str(), 0);
            return 0;
        }
        if (!Unsupported(errno) && errno != EPERM && errno != EMLINK) return errno;
        fs.hardLinksRefused = true;
    }
    struct stat there {};
    if (::fstatat(folderFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) == 0 ? 0 : errno;
}

// fusefat stamps a renamed file with the time of the rename: the copy's own
// time is set once more by its name (never through a link) where it moved.
int KeepTimeAfterRename(int folderFd, const std::string& name, const struct stat& info,
                        const DestinationFileSystem& fs) {
    if (fs.IsLocalPosix()) return 0;
    struct stat there {};
    if (::fstatat(folderFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    const std::int64_t differenceNs = (static_cast<std::int64_t>(info.st_mtim.tv_sec) - there.st_mtim.tv_sec) * 1000000000 +
                                      (info.st_mtim.tv_nsec - there.st_mtim.tv_nsec);
    if (differenceNs >= 0 && differenceNs < fs.TimeGranularityNs()) return 0;
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    return ::utimensat(folderFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// Where `keep` is given, it receives a descriptor that refers to the copy
// `fd` itself (O_PATH, through /proc: whatever name it comes to have), so
// that more names can be linked to it; none where /proc is missing.
void KeepCopy(int fd, Descriptor* keep) {
    if (keep) keep->Adopt(::open(ProcPath(fd).c_str(), O_PATH | O_CLOEXEC));
}

// Writes the copy under a named temporary and renames it to `name`;
// `replace` false never overwrites an entry that appeared meanwhile. An old
// copy is replaced only by data already on the disk, so a crash right after
// the rename never leaves an empty or partial file under the old copy's
// name; a new name needs no such wait (the run flushes once at its end).
// The old copy, when a keeper takes it, leaves its name only now that the
// new one is complete: the name is empty for no longer than between the two
// renames.
int CopyThroughNamedTemp(int folderFd, int in, struct stat& info, const std::string& name, bool replace,
                         DestinationFileSystem& fs, const NewOwner& made, Descriptor* keep,
                         const FolderHandle::OldCopyKeeper* keeper, const PosixFileCopy::CopyWatch* watch) {
    std::string temp;
    Descriptor out;
    if (const int error = CreateNamedTemp(folderFd, name, temp, out)) return error;
    int error = FinishContent(in, out.Get(), info, false, name, fs, made, watch);
    if (error == 0 && replace) error = FileSystemFlush::FlushDataOf(out.Get());
    if (error == 0) KeepCopy(out.Get(), keep);
    if (error == 0) error = out.Close();
    bool movedAside = false;
    if (error == 0 && replace && keeper) error = keeper->MoveAside(folderFd, name, movedAside);
    if (error == 0) {
        if (!replace || movedAside) {
            error = LinkTempAsNewName(folderFd, temp, name, fs);
            if (error == 0) return KeepTimeAfterRename(folderFd, name, info, fs);
        } else if (::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) == 0) {
            return KeepTimeAfterRename(folderFd, name, info, fs);
        } else {
            error = errno;
        }
    }
    out.Reset();
    ::unlinkat(folderFd, temp.c_str(), 0);
    return error;
}

// The permission bits the process's file mode mask takes from every file it
// creates. Read once: this program never changes its mask. Unreadable, it
// counts as masking all, so that every copy sets its mode itself.
mode_t CreationMask() {
    static const mode_t mask = [] {
        Descriptor status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
        char text[4096];
        const ssize_t got = status.Get() >= 0 ? ::read(status.Get(), text, sizeof text - 1) : -1;
        if (got <= 0) return static_cast<mode_t>(0777);
        text[got] = '\0';
        const char* line = std::strstr(text, "\nUmask:");
        return line ? static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8) & 0777) : static_cast<mode_t>(0777);
    }();
    return mask;
}

// Links the complete anonymous file `fd` as `name`: by the descriptor itself
// where the kernel allows it, through its /proc path otherwise.
int LinkAnonymousFile(int fd, int folderFd, const std::string& name) {
    if (!LinkByDescriptorRefused.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT) return errno;
    }
    if (::linkat(AT_FDCWD, ProcPath(fd).c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
    // ENOENT above was the refusal, not a folder that went away.
    LinkByDescriptorRefused = true;
    return 0;
}

// A new file: written anonymously and linked into place once whole, so no
// named temporary ever exists. ENOTSUP-like answers fall back to the name.
// `exactMode`: a file created in the folder gets the mode it asks for, less
// the process's mask; the copy then starts with its final permission bits
// and needs no mode change.
int CopyAsNewFile(int folderFd, int in, struct stat& info, const std::string& name, bool exactMode,
                  DestinationFileSystem& fs, const NewOwner& made, Descriptor* keep,
                  const PosixFileCopy::CopyWatch* watch) {
    if (!AnonymousFilesRefused.load(std::memory_order_relaxed) &&
        !fs.anonymousFilesRefused.load(std::memory_order_relaxed)) {
        const mode_t mode = info.st_mode & 0777;
        Descriptor out(::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (out.Get() >= 0) {
            const bool modeIsSet = exactMode && (mode & CreationMask()) == 0;
            if (const int error = FinishContent(in, out.Get(), info, modeIsSet, name, fs, made, watch)) return error;
            const int linked = LinkAnonymousFile(out.Get(), folderFd, name);
            if (linked == 0) KeepCopy(out.Get(), keep);
            if (linked == 0) return out.Close();
            if (linked != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return linked;
            AnonymousFilesRefused = true;  // no /proc to link through
        } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            fs.anonymousFilesRefused = true;
        } else {
            return errno;
        }
    }
    return CopyThroughNamedTemp(folderFd, in, info, name, false, fs, made, keep, nullptr, watch);
}

// ---- symbolic links ----

// The target text of the link `name`, byte for byte. EINVAL when `name` is
// no link (any more).
int ReadLinkText(int folderFd, const char* name, std::string& text) {
    for (std::size_t size = 256;; size *= 4) {
        text.resize(size);
        const ssize_t got = ::readlinkat(folderFd, name, text.data(), size);
        if (got < 0) return errno;
        if (static_cast<std::size_t>(got) < size) {
            text.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (size > (1u << 20)) return ENAMETOOLONG;
    }
}

// Makes an entry ".<name>.qvtmp-XXXXXX" with `make(tempName)` (0 or -1 and
// errno, as the call it makes); `temp` receives its name.
template <typename Make>
int MakeTempEntry(const std::string& name, std::string& temp, Make&& make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = "." + PosixFileCopy::ShortName(name) + TempMarker + RandomSuffix();
        if (make(temp.c_str()) == 0) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Gives the special node `name` (just made here, with the bits of `info`
// less the process's mask) the bits `mode`, through a descriptor that
// refers to the node without opening it, so a link put at the name
// meanwhile is never followed.
int SetNodeMode(int folderFd, const char* name, mode_t mode, const DestinationFileSystem& fs) {
    if ((mode & ~static_cast<mode_t>(0777)) == 0 && mode == (mode & ~CreationMask())) return 0;
    Descriptor node(::openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (node.Get() < 0) return errno;
    if (::chmod(ProcPath(node.Get()).c_str(), mode) == 0) return 0;
    return fs.ModeChangeMayFail(errno) ? 0 : errno;
}

// A link's or a special node's own owner and times, never those of what it
// leads to; a node also its bits (`node`: a link has none of its own).
int FinishEntry(int folderFd, const char* name, const struct stat& info, const DestinationFileSystem& fs,
                const NewOwner& made, bool node) {
    bool ownerKept = true, groupKept = true;
    if (const int error = KeepOwner(info, made, fs, ownerKept, groupKept, [&](uid_t uid, gid_t gid) {
            return ::fchownat(folderFd, name, uid, gid, AT_SYMLINK_NOFOLLOW);
        })) {
        return error;
    }
    if (node) {
        if (const int error = SetNodeMode(folderFd, name, KeptBits(info, ownerKept, groupKept), fs)) return error;
    }
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    return ::utimensat(folderFd, name, times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// Makes an entry at the free name `name` with `make(name)`, or in place of
// the old one under a temporary name renamed over it, so the name never
// stands empty; `finish(name)` gives it what it keeps of its source before
// it takes the name. The new entry never replaces one that appeared at a
// free name meanwhile (the calls refuse an existing name).
template <typename Make, typename Finish>
int PutEntry(int folderFd, const std::string& name, bool replace, Make&& make, Finish&& finish) {
    if (!replace) {
        if (make(name.c_str()) != 0) return errno;
        const int error = finish(name.c_str());
        if (error != 0) ::unlinkat(folderFd, name.c_str(), 0);
        return error;
    }
    std::string temp;
    if (const int error = MakeTempEntry(name, temp, make)) return error;
    int error = finish(temp.c_str());
    if (error == 0 && ::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) != 0) error = errno;
    if (error != 0) ::unlinkat(folderFd, temp.c_str(), 0);
    return error;
}

// Answers of a file system or a kernel that will not give the copy one more
// name: no hard links at all, a mount between the two names, too many names
// already, or a first copy removed meanwhile.
bool LinkRefused(int error) {
    return Unsupported(error) || error == EPERM || error == EXDEV || error == EMLINK || error == ENOENT;
}

// Whether the caller may look up names in the open folder `fd`. False also
// when the kernel cannot tell without a name (before faccessat2): the
// caller then opens "." inside, which answers the same question.
bool MaySearch(int fd) { return ::faccessat(fd, "", X_OK, AT_EMPTY_PATH | AT_EACCESS) == 0; }

// Calls visit(name, d_type) for every entry of the open folder `fd` but "."
// and "..", until visit returns an error or the listing ends. `fd` must be
// at the start of the folder and read by nobody else meanwhile: the listing
// moves its offset. getdents64 straight into one buffer spares the stream's
// checks of a descriptor that is known to be a folder. The buffer is on the
// heap: removing a tree recurses once per level.
template <typename Visit>
int ForEachEntry(int fd, Visit&& visit) {
    const std::size_t size = 32768;
    const std::unique_ptr<char[]> buffer(new char[size]);
    while (true) {
        const ssize_t got = ::getdents64(fd, buffer.get(), size);
        if (got < 0) return errno;
        if (got == 0) return 0;
        for (ssize_t at = 0; at < got;) {
            const auto* item = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
            at += item->d_reclen;
            if (PosixFileCopy::DotOrDotDot(item->d_name)) continue;
            if (const int error = visit(item->d_name, item->d_type)) return error;
        }
    }
}

// ---- removal ----

int RemoveContents(int fd, dev_t device, ContentCount* removed);

// Unlinks `name` (AT_REMOVEDIR in `flags` for a folder) and counts it into
// `counter` when given; an entry gone meanwhile is no failure and no count.
int UnlinkCounted(int parentFd, const char* name, int flags, std::int64_t* counter) {
    if (::unlinkat(parentFd, name, flags) == 0) {
        if (counter) ++*counter;
        return 0;
    }
    return errno == ENOENT ? 0 : errno;
}

// Counts into `removed` (when given) each entry it takes away itself, the
// folder `name` too when `countSelf`; what is gone meanwhile is not counted.
int RemoveFolderAt(int parentFd, const char* name, dev_t device, ContentCount* removed, bool countSelf) {
    const bool counted = removed && countSelf;
    const int opened = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) {
        if (errno == ENOENT) return 0;  // gone meanwhile
        if (errno != ENOTDIR && errno != ELOOP) return errno;
        // A link or a file now stands there: it goes as it is.
        return UnlinkCounted(parentFd, name, 0, counted ? &removed->files : nullptr);
    }
    Descriptor child(opened);
    struct stat info {};
    if (::fstat(child.Get(), &info) != 0) return errno;
    if (info.st_dev != device) return EBUSY;  // another disk mounted inside
    // Without write and search bits a non-root user could not empty it.
    if ((info.st_mode & 0700) != 0700) ::fchmod(child.Get(), (info.st_mode & 07777) | 0700);
    if (const int error = RemoveContents(child.Get(), device, removed)) return error;
    child.Reset();
    return UnlinkCounted(parentFd, name, AT_REMOVEDIR, counted ? &removed->folders : nullptr);
}

int RemoveContents(int fd, dev_t device, ContentCount* removed) {
    return ForEachEntry(fd, [fd, device, removed](const char* name, unsigned char type) {
        if (type == DT_DIR || type == DT_UNKNOWN) return RemoveFolderAt(fd, name, device, removed, true);
        return UnlinkCounted(fd, name, 0, removed ? &removed->files : nullptr);
    });
}

bool IsRealFolderEntry(int fd, const char* name, unsigned char type) {
    if (type != DT_UNKNOWN) return type == DT_DIR;
    struct stat info {};
    return ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// Adds what the open folder `fd` holds, at any depth, to `count`.
int CountContents(int fd, ContentCount& count) {
    return ForEachEntry(fd, [fd, &count](const char* name, unsigned char type) {
        if (!IsRealFolderEntry(fd, name, type)) {
            ++count.files;
            return 0;
        }
        ++count.folders;
        const int opened = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (opened < 0) return errno == ENOENT ? 0 : errno;
        const Descriptor child(opened);
        return CountContents(child.Get(), count);
    });
}

}  // namespace

// ---- handle ----

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : fd_(other.fd_),
      defaultAcl_(other.defaultAcl_.load(std::memory_order_relaxed)),
      listed_(other.listed_.load(std::memory_order_relaxed)),
      fileSystem_(other.fileSystem_.load(std::memory_order_relaxed)),
      groupOfNewEntries_(other.groupOfNewEntries_.load(std::memory_order_relaxed)),
      status_(other.status_),
      statusKnown_(other.statusKnown_),
      attributes_(other.attributes_.load(std::memory_order_relaxed)) {
    other.fd_ = -1;
    other.statusKnown_ = false;
    other.attributes_ = 0;
    other.groupOfNewEntries_ = -1;
    other.defaultAcl_ = 0;
    other.listed_ = false;
    other.fileSystem_ = nullptr;
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        defaultAcl_ = other.defaultAcl_.load(std::memory_order_relaxed);
        listed_ = other.listed_.load(std::memory_order_relaxed);
        fileSystem_ = other.fileSystem_.load(std::memory_order_relaxed);
        groupOfNewEntries_ = other.groupOfNewEntries_.load(std::memory_order_relaxed);
        status_ = other.status_;
        statusKnown_ = other.statusKnown_;
        attributes_ = other.attributes_.load(std::memory_order_relaxed);
        other.groupOfNewEntries_ = -1;
        other.statusKnown_ = false;
        other.attributes_ = 0;
        other.fd_ = -1;
        other.defaultAcl_ = 0;
        other.listed_ = false;
        other.fileSystem_ = nullptr;
    }
    return *this;
}

int FolderHandle::OpenPath(const std::string& path, FolderHandle& out) {
    if (path.empty() || path.find('\0') != std::string::npos) return EINVAL;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    out = FolderHandle(fd);
    return 0;
}

int FolderHandle::MakePath(const std::string& path, unsigned mode) {
    if (path.empty() || path.find('\0') != std::string::npos) return EINVAL;
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string head = path.substr(0, end);
        const mode_t headMode = end == std::string::npos ? static_cast<mode_t>(mode) : 0777;
        if (::mkdir(head.c_str(), headMode) != 0 && errno != EEXIST) return errno;
        if (end == std::string::npos) break;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

std::size_t FolderHandle::RaiseOpenLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        const rlim_t before = limit.rlim_cur;
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) limit.rlim_cur = before;
    }
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<std::size_t>(limit.rlim_cur);
}

void FolderHandle::ReserveDescriptors(std::size_t count) {
    if (count == 0 || count > static_cast<std::size_t>(INT_MAX)) return;
    Descriptor any(::open("/", O_PATH | O_CLOEXEC));
    if (any.Get() < 0) return;
    // The lowest free descriptor from count - 1 on: the table grows to hold it.
    Descriptor highest(::fcntl(any.Get(), F_DUPFD_CLOEXEC, static_cast<int>(count - 1)));
}

std::size_t FolderHandle::OpenDescriptorCount() {
    Descriptor listing(::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing.Get() < 0) return 0;
    std::size_t count = 0;
    if (ForEachEntry(listing.Get(), [&count](const char*, unsigned char) {
            ++count;
            return 0;
        }) != 0) {
        return 0;
    }
    return count > 0 ? count - 1 : 0;  // the listing's own descriptor is among them
}

FolderIdentity FolderHandle::Identity() const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return {};
    return FolderIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

int FolderHandle::ReadStatus(FolderIdentity& identity, unsigned& mode, FileTime* modified) const {
    struct stat info {};
    if (fd_ < 0) return EBADF;
    if (::fstat(fd_, &info) != 0) return errno;
    status_ = info;
    statusKnown_ = true;
    groupOfNewEntries_.store(GroupGivenBy(info), std::memory_order_relaxed);
    identity = FolderIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    mode = info.st_mode & 07777;
    if (modified) {
        *modified = FileTime{static_cast<std::int64_t>(info.st_mtim.tv_sec),
                             static_cast<std::int32_t>(info.st_mtim.tv_nsec)};
    }
    return 0;
}

void FolderHandle::PrepareAsSource() const {
    if (fd_ < 0) return;
    const ssize_t size = ::flistxattr(fd_, nullptr, 0);
    const bool none = size == 0 || (size < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP));
    attributes_.store(none ? 1 : 2, std::memory_order_relaxed);
}

void FolderHandle::PrepareAsDestination() const {
    if (fd_ < 0) return;
    FileSystem();
    OwnerOfNewEntries();
}

bool FolderHandle::KnownDevice(std::uint64_t& device) const {
    if (!statusKnown_) return false;
    device = static_cast<std::uint64_t>(status_.st_dev);
    return true;
}

bool FolderHandle::KnownStatus(struct stat& info) const {
    if (!statusKnown_) return false;
    info = status_;
    return true;
}

int FolderHandle::KeepOwnerAndAttributesOf(const FolderHandle& source) const {
    struct stat from {}, own {};
    if (fd_ < 0 || source.fd_ < 0) return EBADF;
    if (!source.KnownStatus(from) && ::fstat(source.fd_, &from) != 0) return errno;
    if (!KnownStatus(own) && ::fstat(fd_, &own) != 0) return errno;
    NewOwner made = OwnerOfNewEntries();
    made.uid = own.st_uid;
    made.gid = own.st_gid;
    bool ownerKept = true, groupKept = true;
    if (const int error = KeepOwner(from, made, FileSystem(), ownerKept, groupKept, [this](uid_t uid, gid_t gid) {
            ForgetStatus();
            return ::fchown(fd_, uid, gid);
        })) {
        return error;
    }
    // A source folder known to hold none has none to give.
    if (source.attributes_.load(std::memory_order_relaxed) == 1) return 0;
    return PosixFileCopy::CopyAttributes(source.fd_, fd_, made.root);
}

// Compared with what the folder holds rather than asked for at once, so an
// unchanged tree costs a status call a folder and writes nothing; a drive
// that keeps coarse times holds the time it rounded to.
int FolderHandle::SetModifiedTime(const FileTime& time, bool& changed, bool entriesUnchanged) const {
    changed = false;
    struct stat info {};
    if (fd_ < 0) return EBADF;
    if (!(entriesUnchanged && KnownStatus(info)) && ::fstat(fd_, &info) != 0) return errno;
    const std::int64_t differenceNs = (time.seconds - static_cast<std::int64_t>(info.st_mtim.tv_sec)) * 1000000000 +
                                      (time.nanoseconds - info.st_mtim.tv_nsec);
    if (differenceNs == 0) return 0;
    if (std::llabs(differenceNs) < TimeGranularityNs()) return 0;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(time.seconds), time.nanoseconds}};
    ForgetStatus();
    if (::futimens(fd_, times) != 0) return errno;
    changed = true;
    return 0;
}

// The special bits stay: a set-group bit the folder took from its parent
// decides the group of what is made inside, and is not the source's to drop.
int FolderHandle::SetPermissions(unsigned bits) const {
    struct stat info {};
    if (fd_ < 0) return EBADF;
    if (::fstat(fd_, &info) != 0) return errno;
    if ((info.st_mode & 0777) == (bits & 0777)) return 0;
    const DestinationFileSystem& fs = FileSystem();
    if (!fs.KeepsModes()) return 0;
    ForgetStatus();
    if (::fchmod(fd_, (info.st_mode & 07000) | (bits & 0777)) == 0) return 0;
    return fs.ModeChangeMayFail(errno) ? 0 : errno;
}

std::int64_t FolderHandle::TimeGranularityNs() const {
    if (fd_ < 0) return 1;
    return FileSystem().TimeGranularityNs();
}

bool FolderHandle::IgnoresCase() const { return fd_ >= 0 && FileSystem().IgnoresCase(); }

DestinationFileSystem& FolderHandle::FileSystem() const {
    DestinationFileSystem* fs = fileSystem_.load(std::memory_order_acquire);
    if (!fs) {
        fs = &DestinationFileSystem::Of(fd_);
        fileSystem_.store(fs, std::memory_order_release);
    }
    return *fs;
}

int FolderHandle::OpenChild(const std::string& name, FolderHandle& out) const {
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    out = FolderHandle(fd);
    return 0;
}

int FolderHandle::MakeChild(const std::string& name, FolderHandle& out, unsigned mode) const {
    if (FileSystem().RefusesName(name)) return NameRefused;
    if (::mkdirat(fd_, name.c_str(), static_cast<mode_t>(mode)) != 0) return errno;
    return OpenChild(name, out);
}

// The first listing reads through the handle's own description, which
// nothing else moves and which still stands at the start; any later one, or
// one at the same time, opens a description of its own so readers keep
// their places. A scan lists each folder once, so it needs no extra open.
// Either way a folder without the search bit counts as unreadable, as the
// open of "." inside it would fail.
int FolderHandle::ReadEntries(std::vector<FolderEntry>& out) const {
    out.clear();
    Descriptor own;
    int listedFd = fd_;
    if (listed_.exchange(true, std::memory_order_acq_rel) || !MaySearch(fd_)) {
        own.Adopt(::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (own.Get() < 0) return errno;
        listedFd = own.Get();
    }
    const int error = ForEachEntry(listedFd, [this, &out](const char* name, unsigned char type) {
        FolderEntry& entry = out.emplace_back();
        entry.name = name;
        entry.kind = entry.target = PosixFileCopy::KindOfDirent(type);
        if (entry.kind == EntryKind::Unknown) entry.kind = entry.target = OwnStatus(name).kind;
        return 0;
    });
    if (error != 0) {
        out.clear();
        return error;
    }
    std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return 0;
}

EntryStatus FolderHandle::Status(const std::string& name) const { return StatusAt(fd_, name.c_str()); }

EntryStatus FolderHandle::OwnStatus(const std::string& name) const {
    EntryStatus status;
    struct stat info {};
    if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        status.error = errno;
        status.kind = status.target = KindOfError(status.error);
        return status;
    }
    status.kind = status.target = KindOfMode(info.st_mode);
    FillFromStat(status, info);
    return status;
}

int FolderHandle::CopyFileFrom(const FolderHandle& sourceFolder, const std::string& sourceName,
                               const std::string& name, const EntryStatus& target, const CopySource& source) const {
    if (const int error = CopyRefusal(target, source.kind)) return error;
    DestinationFileSystem& fs = FileSystem();
    if (fs.RefusesName(name)) return NameRefused;
    // A case-blind lookup found another file's name: writing would replace
    // that file with this one.
    if (target.kind != EntryKind::Absent && fs.IgnoresCase()) {
        if (const int error = CheckExactName(name)) return error;
    }
    if (source.kind == EntryKind::System) {
        bool isNode = false;
        const int error = CopyNode(sourceFolder.fd_, sourceName, name, target, isNode);
        if (error != 0 || isNode) return error;
    }
    // O_NONBLOCK: a FIFO put there meanwhile opens at once and is refused.
    // O_NOFOLLOW: a link is copied as the link it is, never through it.
    Descriptor in(::openat(sourceFolder.fd_, sourceName.c_str(),
                           O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (in.Get() < 0 && errno == ELOOP) return CopyLink(sourceFolder.fd_, sourceName, name, target, fs);
    if (in.Get() < 0) return errno;
    struct stat info {};
    if (::fstat(in.Get(), &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return NotRegularFile;
    if (static_cast<std::uint64_t>(info.st_size) > fs.LargestFile()) return TooLarge;
    struct Paced {
        CopyPacer* pacer;
        std::uint64_t size;
        ~Paced() {
            if (pacer) pacer->EndCopy(size);
        }
    } paced{nullptr, static_cast<std::uint64_t>(info.st_size)};
    if (source.pacer) {
        source.pacer->BeginCopy(paced.size);
        paced.pacer = source.pacer;
    }
    if (source.watch && source.watch->sized) {
        source.watch->sized->fetch_add(static_cast<std::uint64_t>(info.st_size), std::memory_order_relaxed);
    }
    if (source.hardLinks && info.st_nlink > 1) {
        return CopySharedFile(in.Get(), info, name, target, fs, source);
    }
    return CopyRegularFile(in.Get(), info, name, target, fs, nullptr, source);
}

// A new name gets the link itself, which never replaces an entry that
// appeared meanwhile; an old copy is replaced by a complete link renamed
// over it, so the name never stands empty.
int FolderHandle::CopyLink(int sourceFd, const std::string& sourceName, const std::string& name,
                           const EntryStatus& target, DestinationFileSystem& fs) const {
    const int folderFd = fd_;
    const NewOwner made = OwnerOfNewEntries();
    struct stat info {};
    if (::fstatat(sourceFd, sourceName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISLNK(info.st_mode)) return NotRegularFile;  // swapped since it was opened
    std::string text;
    if (const int error = ReadLinkText(sourceFd, sourceName.c_str(), text)) return error;
    const bool replace = target.kind != EntryKind::Absent;
    const int error = PutEntry(
        folderFd, name, replace, [&](const char* at) { return ::symlinkat(text.c_str(), folderFd, at); },
        [&](const char* at) { return FinishEntry(folderFd, at, info, fs, made, false); });
    return error == 0 && replace ? KeepTimeAfterRename(folderFd, name, info, fs) : error;
}

// A FIFO, socket or device node is made anew with mknodat, never opened, so
// nothing can wait on it. Only root may make a device node: for anyone else
// the kernel refuses it, and the run reports that.
int FolderHandle::CopyNode(int sourceFd, const std::string& sourceName, const std::string& name,
                           const EntryStatus& target, bool& isNode) const {
    struct stat info {};
    if (::fstatat(sourceFd, sourceName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    isNode = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode);
    if (!isNode) return 0;
    const int folderFd = fd_;
    DestinationFileSystem& fs = FileSystem();
    const NewOwner made = OwnerOfNewEntries();
    const mode_t mode = (info.st_mode & S_IFMT) | (info.st_mode & 0777);
    const bool replace = target.kind != EntryKind::Absent;
    const int error = PutEntry(
        folderFd, name, replace, [&](const char* at) { return ::mknodat(folderFd, at, mode, info.st_rdev); },
        [&](const char* at) { return FinishEntry(folderFd, at, info, fs, made, true); });
    return error == 0 && replace ? KeepTimeAfterRename(folderFd, name, info, fs) : error;
}

// Links `name` to the first copy of its source inode; CopyInstead where no
// link can be made, so the name gets a copy of its own. A name that is that
// copy already is left as it is.
int FolderHandle::LinkToCopy(const HardLinks::Turn& turn, const std::string& name, const EntryStatus& target,
                             DestinationFileSystem& fs) const {
    if (fs.hardLinksRefused.load(std::memory_order_relaxed)) return CopyInstead;
    if (target.kind == EntryKind::File && target.device == turn.device && target.inode == turn.inode) return 0;
    const int folderFd = fd_;
    const std::string copy = ProcPath(turn.copy->Get());
    const int error = PutEntry(
        folderFd, name, target.kind != EntryKind::Absent,
        [&](const char* at) { return ::linkat(AT_FDCWD, copy.c_str(), folderFd, at, AT_SYMLINK_FOLLOW); },
        [](const char*) { return 0; });
    if (error == 0 || !LinkRefused(error)) return error;
    if (Unsupported(error) || error == EPERM) fs.hardLinksRefused = true;
    return CopyInstead;
}

// The first name of a shared source inode is copied and its copy held for
// the later ones, which are linked to it once it has its final name.
int FolderHandle::CopySharedFile(int in, struct stat& info, const std::string& name, const EntryStatus& target,
                                 DestinationFileSystem& fs, const CopySource& source) const {
    HardLinks& links = *source.hardLinks;
    const std::uint64_t device = info.st_dev, inode = info.st_ino;
    const HardLinks::Turn turn = links.Take(device, inode, info.st_nlink);
    if (!turn.first) {
        if (turn.copy) {
            const int linked = LinkToCopy(turn, name, target, fs);
            if (linked != CopyInstead) return linked;
        }
        return CopyRegularFile(in, info, name, target, fs, nullptr, source);
    }
    // Whatever ends the copy, an exception included, the names waiting for
    // it are let go.
    struct Turned {
        HardLinks& links;
        std::uint64_t device, inode;
        bool finished = false;
        ~Turned() {
            if (!finished) links.Abandon(device, inode);
        }
    } turned{links, device, inode};
    Descriptor copy;
    const int error = CopyRegularFile(in, info, name, target, fs, &copy, source);
    struct stat made {};
    if (error == 0 && copy.Get() >= 0 && ::fstat(copy.Get(), &made) == 0) {
        links.Finish(device, inode, std::move(copy), made.st_dev, made.st_ino);
        turned.finished = true;
    }
    return error;
}

int FolderHandle::CopyRegularFile(int in, struct stat& info, const std::string& name, const EntryStatus& target,
                                  DestinationFileSystem& fs, Descriptor* keep, const CopySource& source) const {
    const NewOwner made = OwnerOfNewEntries();
    const int error = target.kind == EntryKind::Absent
                          ? CopyAsNewFile(fd_, in, info, name, CreatesWithAskedMode(), fs, made, keep, source.watch)
                          : CopyThroughNamedTemp(fd_, in, info, name, true, fs, made, keep, source.keeper, source.watch);
    // A network share tells of a full disk only when the copy is closed, and as EIO.
    return error == EIO ? PosixFileCopy::AsFullDrive(fd_, error) : error;
}

// Lists the folder through a description of its own, so that no other
// listing's place moves; only asked on a file system that ignores case, and
// only before a file there is replaced.
int FolderHandle::CheckExactName(const std::string& name) const {
    Descriptor own(::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (own.Get() < 0) return errno;
    constexpr int Found = -1;
    const int result = ForEachEntry(own.Get(), [&name](const char* entry, unsigned char) {
        return name == entry ? Found : 0;
    });
    if (result == Found) return 0;
    return result != 0 ? result : CaseClash;
}

// A folder with the set-group bit gives what is made in it its own group.
// Looked up once per handle, and so are the process's own ids: a run does
// not change them, while a process may between two runs (each opens its
// folders anew), so they are not kept for the whole process.
FolderHandle::NewOwner FolderHandle::OwnerOfNewEntries() const {
    std::int64_t group = groupOfNewEntries_.load(std::memory_order_relaxed);
    if (group == -1) {
        struct stat info {};
        group = ::fstat(fd_, &info) == 0 ? GroupGivenBy(info) : -2;
        groupOfNewEntries_.store(group, std::memory_order_relaxed);
    }
    std::int64_t uid = ownUid_.load(std::memory_order_relaxed), gid = ownGid_.load(std::memory_order_relaxed);
    if (uid < 0 || gid < 0) {
        uid = ::geteuid();
        gid = ::getegid();
        ownUid_.store(uid, std::memory_order_relaxed);
        ownGid_.store(gid, std::memory_order_relaxed);
    }
    NewOwner made;
    made.uid = static_cast<std::uint32_t>(uid);
    made.root = made.uid == 0;
    made.gid = group >= 0 ? static_cast<gid_t>(group) : static_cast<gid_t>(gid);
    return made;
}

// A folder with a default access list gives a new file the permissions of
// that list instead of those asked for. Asked once per handle.
bool FolderHandle::CreatesWithAskedMode() const {
    signed char state = defaultAcl_.load(std::memory_order_relaxed);
    if (state == 0) {
        const bool none = ::fgetxattr(fd_, "system.posix_acl_default", nullptr, 0) < 0 &&
                          (errno == ENODATA || errno == ENOTSUP);
        state = none ? 1 : 2;
        defaultAcl_.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

int FolderHandle::CopyRefusal(const EntryStatus& target, EntryKind sourceKind) {
    switch (target.kind) {
    case EntryKind::Absent: return 0;
    case EntryKind::Unknown: return target.error != 0 ? target.error : EIO;
    case EntryKind::Folder: return EISDIR;
    // A node is replaced only by the node it is the copy of: never opened,
    // it holds nothing a rename could lose.
    case EntryKind::System: return sourceKind == EntryKind::System ? 0 : EPERM;
    case EntryKind::File: return target.IsReadOnly() ? EACCES : 0;
    case EntryKind::Link: return 0;  // the link is replaced, its target never touched
    }
    return 0;
}

int FolderHandle::MakeWritable(const std::string& name) const {
    Descriptor node(::openat(fd_, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (node.Get() < 0) return errno;
    struct stat info {};
    if (::fstat(node.Get(), &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return 0;
    if ((info.st_mode & 0200) != 0) return 0;
    // Through the descriptor, so a link put there meanwhile is never followed.
    if (::chmod(ProcPath(node.Get()).c_str(), (info.st_mode & 07777) | 0200) == 0) return 0;
    return errno;
}

int FolderHandle::RemoveFile(const std::string& name) const {
    return ::unlinkat(fd_, name.c_str(), 0) == 0 ? 0 : errno;
}

int FolderHandle::RemoveTree(const std::string& name, ContentCount* removed) const {
    // A mount inside, even one of this same file system, keeps the whole folder.
    if (const int mounted = HoldsMount(name); mounted != 0) return mounted;
    struct stat own {};
    if (::fstat(fd_, &own) != 0) return errno;
    if (removed) *removed = {};
    return RemoveFolderAt(fd_, name.c_str(), own.st_dev, removed, false);
}

int FolderHandle::CountTree(const std::string& name, ContentCount& count) const {
    count = {};
    const int opened = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) return errno == ENOTDIR || errno == ELOOP ? 0 : errno;
    const Descriptor folder(opened);
    return CountContents(folder.Get(), count);
}

int FolderHandle::HoldsMount(const std::string& name) const { return MountTable::CheckEntry(fd_, name); }

void FolderHandle::SetContentWrittenHook(ContentHook hook) {
    std::lock_guard<std::mutex> lock(ContentHookMutex);
    ContentHookSet.store(static_cast<bool>(hook), std::memory_order_release);
    ContentHookCall() = std::move(hook);
}

bool FolderHandle::IsTemporaryName(const std::string& name) {
    const std::size_t marker = std::strlen(TempMarker);
    if (name.size() < 2 + marker + TempSuffixSize || name.front() != '.') return false;
    const std::size_t at = name.size() - TempSuffixSize - marker;
    if (name.compare(at, marker, TempMarker) != 0) return false;
    return std::all_of(name.end() - TempSuffixSize, name.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}
