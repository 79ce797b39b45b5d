#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/CopyPacer.h"
#include "app/FileSystemObject.h"
#include "app/PosixFileCopy.h"
#include "app/HardLinks.h"

class DestinationFileSystem;
struct stat;

// Asked just before a complete copy takes the place of an old one, so that
// the old copy can be kept elsewhere: moved away (`moved` true) or left to
// be replaced. 0 or an errno; then the old copy stays where it is.
class OldCopyKeeper {
public:
    virtual int MoveAside(int folderFd, const std::string& name, bool& moved) const = 0;

protected:
    ~OldCopyKeeper() = default;
};

// What a copy knows of its source beside its name and what it tells of
// itself: its kind as the listing gave it, and the run's record of the
// inodes shared by several names (none: every name is copied as a file of
// its own); a `pacer` told of the copy once the source's size is known and
// nothing is written yet; a `keeper` of the old copy it replaces; a `watch`
// that hears of the bytes written and may stop the copy between two pieces
// (Stopped: the copy is then dropped as after any failure).
struct CopySource {
    EntryKind kind = EntryKind::File;
    HardLinks* hardLinks = nullptr;
    CopyPacer* pacer = nullptr;
    const OldCopyKeeper* keeper = nullptr;
    const PosixFileCopy::CopyWatch* watch = nullptr;
};

// What a folder holds below it: its real sub-folders at any depth, and
// every other entry (files, links, special files).
struct ContentCount {
    std::int64_t files = 0;
    std::int64_t folders = 0;
    ContentCount& operator+=(const ContentCount& other) {
        files += other.files;
        folders += other.folders;
        return *this;
    }
};

// An open folder, and every operation the copy engine makes on the entries
// of one folder, relative to it. Nothing here takes a path below the folder:
// a name is one component, and a folder below is reached only by opening it
// from this handle with a flag that refuses a link. A folder swapped for a
// link while a run goes on is therefore never followed, and paths have no
// length limit.
//
// Operations return 0 or an errno value and never throw; they may be called
// from several threads at once on the same handle.
class FolderHandle {
public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // Opens the folder a whole path names (links on the way are followed:
    // the path is the one the user gave).
    static int OpenPath(const std::string& path, FolderHandle& out);
    // Creates the folder a whole path names and every missing one above it;
    // the last one is made with `mode` (less the process's mask), the ones
    // above it with the usual 0777.
    static int MakePath(const std::string& path, unsigned mode = 0777);
    // Raises the soft limit of open descriptors to the hard one (a deep tree
    // keeps two handles open per level) and returns the limit in force.
    static std::size_t RaiseOpenLimit();
    // The descriptors the process holds at this moment; 0 when it cannot tell.
    static std::size_t OpenDescriptorCount();
    // Makes the process's table of descriptors hold `count` of them now.
    // The table doubles as it fills, and each time it does while threads
    // share it, the thread that grows it waits for every processor to pass
    // a quiet point and every thread opening a file waits with it: grown
    // before the workers start, a run pays for that once or not at all.
    static void ReserveDescriptors(std::size_t count);

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    FolderIdentity Identity() const;
    // How coarse the folder's file system keeps modification times, in
    // nanoseconds: 1 where exact, 100 on NTFS, 1 s on exFAT and network
    // shares, 2 s on FAT; never more than 2 s. Learnt once per file system.
    std::int64_t TimeGranularityNs() const;
    // Whether names that differ only in letter case name one entry here.
    bool IgnoresCase() const;
    // The folder's identity and its mode bits (07777), from one status call;
    // its last-modified time too where `modified` is given. The handle keeps
    // what it read, so the folder's owner and time can be compared later
    // without asking again (see KeepOwnerAndAttributesOf, SetModifiedTime).
    int ReadStatus(FolderIdentity& identity, unsigned& mode, FileTime* modified = nullptr) const;
    // Learns now, on the calling thread, what writing into the folder and
    // finishing it will ask: its file system, the ids of the entries made in
    // it, and, for a source, whether it holds extended attributes. Sparing
    // the thread that finishes folders these calls is all it is for.
    void PrepareAsSource() const;
    void PrepareAsDestination() const;
    // The device the folder is on, as ReadStatus found it; false when not read.
    bool KnownDevice(std::uint64_t& device) const;
    // Gives the folder itself the permission bits `bits` (0777), keeping its
    // set-group and sticky bits; does nothing when it has them already, or
    // when its file system keeps no permission bits.
    int SetPermissions(unsigned bits) const;
    // Gives the folder itself the owner and group of `source`, as far as this
    // process may give them (see CopyFileFrom; nothing when it has them),
    // and its extended attributes and access lists (PosixFileCopy).
    int KeepOwnerAndAttributesOf(const FolderHandle& source) const;
    // Gives the folder itself the last-modified time `time`, its access time
    // left as it is; does nothing when it has that time already. `changed`
    // tells whether it was set. `entriesUnchanged`: nothing was made, removed
    // or renamed in it since ReadStatus, whose time then still holds.
    int SetModifiedTime(const FileTime& time, bool& changed, bool entriesUnchanged = false) const;

    // Opens the real sub-folder `name` (ENOTDIR or ELOOP when it is a file or
    // a link).
    int OpenChild(const std::string& name, FolderHandle& out) const;
    // Creates the sub-folder `name` with `mode` (less the process's mask)
    // and opens it; NameRefused for a name the file system cannot hold.
    int MakeChild(const std::string& name, FolderHandle& out, unsigned mode = 0777) const;

    // Every entry but "." and "..", hidden ones included, sorted bytewise,
    // with its kind; a link is not followed (its `target` is Link).
    int ReadEntries(std::vector<FolderEntry>& out) const;
    // Status of `name` without following it; for a link also its target.
    EntryStatus Status(const std::string& name) const;
    // Status of `name` itself, never followed: for a link its own time,
    // and its target is not looked up (`target` is Link).
    EntryStatus OwnStatus(const std::string& name) const;
    // The same relative to any descriptor (AT_FDCWD: `name` is a whole path).
    static EntryStatus StatusAt(int folderFd, const char* name);

    // Copies the file `sourceName` of `sourceFolder` to `name` here,
    // carrying its permission bits, its nanosecond last-modified time, its
    // holes, its extended attributes and access lists (see PosixFileCopy),
    // and its owner and group as far as this process may give them
    // (set-user and set-group bits only with them). A symbolic link is
    // copied as a link: its target text byte for byte, whatever it leads to,
    // and its own time; it is never followed. A FIFO, socket or device node
    // the listing gave as such (`source.kind` System) is made anew, never
    // opened. A file of several names (`source.hardLinks`) becomes one more
    // name of the copy made of its first name, where the file system takes
    // one. `target` is the caller's status of `name`. A new file is written
    // as an anonymous file linked into place when complete, where the file
    // system offers it; a replaced one is written under a hidden temporary
    // name and renamed over the old copy.
    // Any failure leaves the old copy byte for byte and no temporary file.
    // A source written during its copy is copied once more; written again,
    // the copy fails with SourceChanged.
    // Refuses a folder (EISDIR), a system entry (EPERM; only a node replaces
    // one) or a read-only file (EACCES, also for root) at `name`, a source
    // that is not a regular file (NotRegularFile), a name this file system
    // cannot hold (NameRefused), a file that differs only in letter case at
    // `name` where the file system ignores case (CaseClash) and a source
    // larger than it holds (TooLarge, before anything is written). A file
    // system that keeps no permission bits gets the copy without them.
    //
    // What `source` carries besides (a pacer, a keeper of the old copy, a
    // watch) is described with CopySource.
    int CopyFileFrom(const FolderHandle& sourceFolder, const std::string& sourceName, const std::string& name,
                     const EntryStatus& target, const CopySource& source = {}) const;
    // Not an errno value (those are positive, and the kernel's negated ones
    // lie above -4096): the source changed during its copy and again during
    // the copy made once more.
    static constexpr int SourceChanged = -0x10000;
    // The same kind of codes for what the destination's file system cannot
    // hold: a name (a Windows-forbidden character or ending on FAT, exFAT,
    // NTFS with Windows names), a second name differing only in letter case,
    // a file larger than it takes (FAT: 4 GiB less one byte); and a source
    // that is not a regular file.
    static constexpr int NameRefused = -0x10001;
    static constexpr int CaseClash = -0x10002;
    static constexpr int TooLarge = -0x10003;
    static constexpr int NotRegularFile = -0x10004;
    static constexpr int Stopped = PosixFileCopy::Stopped;

    // The owner and group an entry made here gets, and whether this process
    // may give any other owner (root).
    struct NewOwner {
        std::uint32_t uid = 0;
        std::uint32_t gid = 0;
        bool root = false;
    };

    // Called after each round of a copy's content is written, before the
    // source's status is read again (`round` 1, or 2 for the copy made once
    // more), on the copying thread: a test changes the source there. An
    // empty one removes it.
    using ContentHook = std::function<void(const std::string& name, int round)>;
    static void SetContentWrittenHook(ContentHook hook);
    // Why CopyFileFrom refuses to write an entry of `sourceKind` over
    // `target` (0 when it does not).
    static int CopyRefusal(const EntryStatus& target, EntryKind sourceKind = EntryKind::File);
    // Gives the regular file `name` its owner's write bit; a link is left alone.
    int MakeWritable(const std::string& name) const;
    // Removes the file, link or system entry `name`.
    int RemoveFile(const std::string& name) const;
    // Removes the folder `name` with everything in it, read-only entries
    // included, never following a link (a link is removed as a link). A
    // folder with a file system mounted on or anywhere below it is left
    // whole (EBUSY). `removed`, when given, gets what went of its contents,
    // also when the removal stopped part way.
    int RemoveTree(const std::string& name, ContentCount* removed = nullptr) const;
    // What the folder `name` holds at any depth, links never followed;
    // nothing for anything but a real folder. An errno when part of it
    // could not be read (`count` then has what could).
    int CountTree(const std::string& name, ContentCount& count) const;
    // EBUSY when a file system is mounted on the folder `name` or anywhere
    // below it, 0 when none is (or `name` is no real folder), an errno when
    // that cannot be told.
    int HoldsMount(const std::string& name) const;

    // Whether `name` is a temporary file of this program's own naming, which
    // an interrupted copy may have left behind.
    static bool IsTemporaryName(const std::string& name);

    // Moves the old copy `name` of the folder open as `folderFd` out of the
    // way once its replacement is whole on the disk. 0 with `moved` true:
    // it is gone from there, and the new copy takes the free name (never
    // replacing what another program put there meanwhile); 0 with `moved`
    // false: the new copy replaces it; anything else fails the copy and
    // leaves the old copy as it is. Called on the copying thread.
    using OldCopyKeeper = ::OldCopyKeeper;

private:
    explicit FolderHandle(int fd) : fd_(fd) {}
    bool CreatesWithAskedMode() const;
    int CopyLink(int sourceFd, const std::string& sourceName, const std::string& name, const EntryStatus& target,
                 DestinationFileSystem& fs) const;
    int CopyNode(int sourceFd, const std::string& sourceName, const std::string& name, const EntryStatus& target,
                 bool& isNode) const;
    int CopySharedFile(int in, struct stat& info, const std::string& name, const EntryStatus& target,
                       DestinationFileSystem& fs, const CopySource& source) const;
    int CopyRegularFile(int in, struct stat& info, const std::string& name, const EntryStatus& target,
                        DestinationFileSystem& fs, Descriptor* keep, const CopySource& source) const;
    // Not an errno value: no link could be made, the name is copied instead.
    static constexpr int CopyInstead = -0x10100;
    int LinkToCopy(const HardLinks::Turn& turn, const std::string& name, const EntryStatus& target,
                   DestinationFileSystem& fs) const;
    NewOwner OwnerOfNewEntries() const;
    DestinationFileSystem& FileSystem() const;
    // 0 when an entry of exactly the bytes of `name` is in the folder,
    // CaseClash when only a case-blind lookup finds one, an errno when the
    // folder cannot be read.
    int CheckExactName(const std::string& name) const;
    // What ReadStatus found, while it still holds.
    bool KnownStatus(struct stat& info) const;
    void ForgetStatus() const { statusKnown_ = false; }

    int fd_ = -1;
    // Whether the folder has a default access list: 0 not asked yet,
    // 1 none, 2 it has one (or the question failed).
    mutable std::atomic<signed char> defaultAcl_{0};
    // Whether a listing has read through fd_'s own description (moving it).
    mutable std::atomic<bool> listed_{false};
    // The file system the folder is on, looked up on first need.
    mutable std::atomic<DestinationFileSystem*> fileSystem_{nullptr};
    // The group of what is made here when the folder has the set-group
    // bit; -2 when it has none, -1 not asked yet.
    mutable std::atomic<std::int64_t> groupOfNewEntries_{-1};
    // The process's effective ids, asked once per handle (-1: not yet).
    mutable std::atomic<std::int64_t> ownUid_{-1};
    mutable std::atomic<std::int64_t> ownGid_{-1};
    // The status ReadStatus read; dropped once the handle changes the
    // folder's owner, bits or time itself. Written before the handle is
    // handed on, read by the thread that finishes the folder.
    mutable struct stat status_ {};
    mutable bool statusKnown_ = false;
    // Whether the folder holds extended attributes: 0 not asked, 1 none, 2 some.
    mutable std::atomic<signed char> attributes_{0};
};
