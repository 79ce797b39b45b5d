#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/RuntimeError.h"

// The file-system object model of the program. With the other files of the
// platform layer it is the one place that talks to the operating system
// about files and folders; every other class goes through them, so a port to
// another platform replaces these files only:
//   FileSystemObject  path-based operations (this class)
//   FolderHandle      operations relative to an open folder, as the copy
//                     engine makes them
//   DestinationFileSystem  what the file system a copy lands on holds and
//                     does (names, sizes, times, calls it refuses)
//   PosixFileCopy     copying one open file's content, shared by both
//   TrashCan          the desktop trash
//   MountTable        the mounted file systems (/proc/self/mountinfo)
//   FileSystemFlush   flushes to the disk
//   Descriptor        an open descriptor's lifetime
// (The start-up code's single-instance lock is about the process, not about
// files, and keeps its few calls to itself.)
//
// Every throwing method throws RuntimeError (app/RuntimeError.h) with the
// numbers 53 file not found, 76 path not found, 70 permission denied,
// 58 already exists, 61 disk full, 5 invalid argument (a path that is empty
// or holds a NUL byte), or 1000 + errno for anything else.
//
// Attributes as this program sees them:
//   read-only  no write permission bit for owner, group and other; the class
//              enforces it itself, so it holds for root too;
//   hidden     the name begins with ".";
//   system     neither a regular file, a directory nor a symbolic link
//              (FIFO, socket, device): never listed as a file, never copied
//              by this class (the copy engine makes one anew through
//              FolderHandle, never opening it);
//   alias      a symbolic link. A link is never followed into a directory
//              by a listing, a removal or a tree operation; to this class a
//              link to a regular file counts as an ordinary file (the copy
//              engine copies every link as the link it is).

// What a path names, looked at without following a symbolic link.
enum class EntryKind {
    Absent,   // nothing there (ENOENT, or a component that is not a folder)
    File,     // regular file
    Folder,   // directory
    Link,     // symbolic link; see EntryStatus::target
    System,   // FIFO, socket, device
    Unknown,  // could not tell (EACCES, EIO, ELOOP...): never treat as absent
};

struct FileTime {
    std::int64_t seconds = 0;      // since the epoch, UTC
    std::int32_t nanoseconds = 0;  // 0..999,999,999
    friend bool operator==(const FileTime&, const FileTime&) = default;
};

struct LocalDateTime {
    int year = 0, month = 0, day = 0;      // month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0;  // hour 0..23
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// Device and inode of a folder: equal identities mean the same folder, even
// when reached through different paths (links, bind mounts).
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

struct EntryStatus {
    EntryKind kind = EntryKind::Unknown;
    // For kind == Link: what the link leads to (Absent for a dangling link).
    // For every other kind: the same as kind.
    EntryKind target = EntryKind::Unknown;
    int error = 0;             // errno when kind or target is Unknown
    std::uint64_t size = 0;    // bytes of the regular file (link: of its target)
    unsigned mode = 0;         // permission bits (link: of its target)
    FileTime modified;         // last-modified time (link: of its target)
    // Device and inode of what the path leads to (link: of its target).
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool IsAbsent() const { return kind == EntryKind::Absent; }
    bool IsKnown() const { return kind != EntryKind::Unknown; }
    bool IsLink() const { return kind == EntryKind::Link; }
    // A regular file, or a link to one.
    bool IsFileLike() const { return target == EntryKind::File; }
    // A real directory, not a link to one.
    bool IsRealFolder() const { return kind == EntryKind::Folder; }
    // A directory or a link to one.
    bool IsFolderLike() const { return target == EntryKind::Folder; }
    // No write bit for anyone (only meaningful for files and folders).
    bool IsReadOnly() const { return (mode & 0222u) == 0; }
};

// One folder read in one pass. Names are bare names, sorted bytewise.
struct FolderListing {
    // Ordinary files: not hidden, regular files or links to regular files.
    std::vector<std::string> files;
    // Direct sub-folders: real directories only (hidden ones included); a
    // link to a directory is not among them.
    std::vector<std::string> folders;
    // Entries whose kind could not be determined (stat failed with an error
    // other than "absent"). A caller that removes things must not treat
    // these names as missing.
    std::vector<std::string> unknown;
};

// One entry of a folder as ListFolderEntries reports it (hidden ones included).
struct FolderEntry {
    std::string name;
    EntryKind kind = EntryKind::Unknown;    // of the entry itself (no link followed)
    EntryKind target = EntryKind::Unknown;  // for a link: what it leads to; else = kind
};

class FileSystemObject {
public:
    // ---- status (never throw) ----
    // lstat; for a link also stat of its target.
    EntryStatus Probe(const std::string& path) const noexcept;
    bool Exists(const std::string& path) const noexcept;        // anything there, links included
    bool FolderExists(const std::string& path) const noexcept;  // a directory, following links
    bool FileExists(const std::string& path) const noexcept;    // a regular file, following links
    // Whether this process may make entries in the folder, asked without
    // making one: its permissions for this user and a mount that is not
    // read-only.
    bool MayWriteInto(const std::string& folder) const noexcept;

    // ---- listing ----
    // One readdir pass; d_type is trusted, stat only for links and unknown
    // types. Throws when the folder cannot be opened or read (76 absent).
    FolderListing ListFolder(const std::string& folder) const;
    // Every entry but "." and "..", hidden ones included, with its kind;
    // same pass and order as ListFolder. Throws like ListFolder.
    std::vector<FolderEntry> ListFolderEntries(const std::string& folder) const;
    // The same without an exception: 0 when read, 76 when the folder does
    // not exist, another RuntimeError number for any other failure (`out`
    // then holds nothing).
    int ReadFolderEntries(const std::string& folder, std::vector<FolderEntry>& out) const noexcept;

    // ---- files ----
    // Copies one file (a link source is copied by content). The copy is
    // written under a hidden temporary name in the destination folder and
    // renamed over the destination only when complete; it carries the
    // source's permission bits and nanosecond last-modified time. A
    // destination that is a link is replaced by a regular file (the link's
    // target is never touched). Refuses: an existing destination without
    // overwrite (58), a read-only destination (70, also for root), a
    // destination that is a folder (58) or a system entry (70), a source
    // that is not an ordinary file (53 absent, 5 otherwise). On any failure
    // the old destination stays byte for byte and no temporary file is left.
    void CopyFile(const std::string& source, const std::string& destination, bool overwrite) const;
    // CopyFile for a source the caller has just listed as a regular file or a
    // link to one: the source is not looked at before it is opened; the open
    // (which never waits, so a FIFO put there meanwhile cannot hang it) and
    // the status of the open file refuse anything but a regular file (5).
    // `probedDestination`, when given, is the caller's fresh Probe of the
    // destination and stands in for the check of it; the refusals are the
    // same. Safe to call from several threads at once.
    void CopyListedFile(const std::string& source, const std::string& destination, bool overwrite,
                        const EntryStatus* probedDestination = nullptr) const;
    // Copies a folder tree into `destination` (created when missing):
    // regular files (hidden ones too) and links to files by content, real
    // sub-folders recursively; links to folders and system entries are
    // skipped. Refuses a destination inside the source (5).
    void CopyFolder(const std::string& source, const std::string& destination, bool overwrite) const;
    // Removes a file, a link (never its target) or a system entry. Without
    // force a read-only file is refused (70). Absent or a folder: 53.
    void DeleteFile(const std::string& path, bool force) const;

    // ---- folders ----
    // Creates one folder (parents must exist): 58 when something is there.
    void CreateFolder(const std::string& path) const;
    // Removes an empty folder.
    void RemoveEmptyFolder(const std::string& path) const;
    // Removes a folder with everything in it, never following a link (a link
    // is removed as a link). Without force a read-only file or folder
    // anywhere in the tree refuses the whole removal before anything goes
    // (70). A path that is a link to a folder removes the link only. A
    // folder mounted inside the tree stops the removal (1000 + EBUSY).
    // Absent, or not a folder: 76.
    void DeleteFolder(const std::string& path, bool force) const;

    // ---- move and rename ----
    // Renames or moves a file, link or folder; never replaces an existing
    // destination (58). A destination ending in "/" means "into that
    // folder". Across file systems a file is copied and then removed; a
    // folder is refused (1000 + EXDEV).
    void Move(const std::string& source, const std::string& destination) const;
    // Move, after checking that the source is a file or a link to one (53).
    void MoveFile(const std::string& source, const std::string& destination) const;
    // Move, after checking that the source is a real folder (76).
    void MoveFolder(const std::string& source, const std::string& destination) const;

    // ---- attributes and times ----
    // Sets (clears every write bit) or clears (adds the owner's write bit)
    // the read-only attribute of a file or folder; a link is left alone
    // (neither it nor its target changes). Absent: 53.
    void SetReadOnly(const std::string& path, bool readOnly) const;
    // SetReadOnly on a file; on a real folder: the folder itself, then every
    // file directly in it (hidden ones too), then each sub-folder, depth
    // first. Links are left alone. With `onFolderFailure` a failure inside a
    // folder is handed to it and ends that folder only (the folder above goes
    // on); without it the first failure is thrown. A file's own failure and
    // bad input are always thrown. Anything else (absent, link, system)
    // changes nothing.
    void SetReadOnlyTree(const std::string& path, bool readOnly,
                         const std::function<void(const RuntimeError&)>& onFolderFailure = {}) const;
    bool IsReadOnly(const std::string& path) const;  // follows links; throws when absent
    // Last-modified time; follows a link. Absent: 53.
    FileTime LastModified(const std::string& path) const;
    LocalDateTime LastModifiedLocal(const std::string& path) const;
    static LocalDateTime ToLocalTime(const FileTime& time);

    // ---- sizes ----
    std::uint64_t FileSize(const std::string& path) const;  // follows a link
    // Total bytes of the regular files in the tree (links not followed, not counted).
    std::uint64_t FolderSize(const std::string& path) const;
    // Bytes available to the user on the file system that holds the path
    // (the nearest existing folder above it when the path is missing).
    std::uint64_t FreeSpace(const std::string& path) const;

    // ---- paths ----
    // Lexical only: absolute against the current folder, no "." or "..", no
    // doubled or trailing "/" (except the root "/").
    std::string AbsolutePath(const std::string& path) const;
    static std::string NormalizePath(const std::string& absolutePath);
    // The path without its last component ("/a/b" and "/a/b/" give "/a",
    // "/a" gives "/", "/" and "a" give ""). Lexical.
    static std::string ParentFolder(const std::string& path);
    // The last component ("" for "/").
    static std::string BaseName(const std::string& path);
    // The absolute path with every link resolved; a missing tail is kept
    // lexically (the longest existing head is resolved). Throws only when a
    // head cannot be resolved for another reason than absence (EACCES...).
    std::string RealPath(const std::string& path) const;
    // Follows links. Throws when absent or not a folder (76).
    FolderIdentity Identity(const std::string& path) const;
    // Whether a folder above the real path of `path` (links, "..", bind
    // mounts all resolved) is the folder `outer`. Throws when a folder on
    // the way cannot be looked at.
    bool LiesBelow(const std::string& path, const FolderIdentity& outer) const;

    // Where `path` leads when it is a symbolic link, or a chain of them: the
    // last link's target joined to the folder of that link (relative targets
    // count from there). Anything that is not a link is returned as given, a
    // dangling link gives its missing target. Only the last component is
    // looked at; links among the folders above it are left to the kernel.
    // Throws 1000 + ELOOP for a chain of more than 40 links.
    std::string LinkDestination(const std::string& path) const;

    // ---- patterns ----
    // The classic file-name pattern test: "*" matches any run of characters,
    // "?" exactly one character (a whole UTF-8 sequence, or one byte that
    // starts none), anything else itself, byte for byte.
    static bool MatchesWildcard(std::string_view pattern, std::string_view name);

    // ---- whole files (settings) ----
    std::string ReadWholeFile(const std::string& path) const;
    enum class Backup {
        None,
        // The file being replaced is kept as "<name>.bak" beside it.
        KeepPrevious,
    };
    // Writes to a temporary file beside the target, flushes it to disk and
    // renames it into place; on failure the old file stays whole and no
    // temporary file is left. A new file gets mode 0644, a replaced one
    // keeps its mode. A path that is a symbolic link is written where the
    // link leads (LinkDestination), so the link stays a link.
    //
    // With Backup::KeepPrevious a regular file about to be replaced is first
    // copied, by the same temporary-file-and-rename, over "<target>.bak";
    // the old backup is replaced only by a whole new one. A backup that
    // cannot be made (a folder in its place, a read-only backup) does not
    // stop the write: the settings are saved either way.
    void WriteFileAtomically(const std::string& path, const std::string& bytes, Backup backup = Backup::None) const;
};
