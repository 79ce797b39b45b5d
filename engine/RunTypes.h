#pragma once

// The values the parts of a run hand each other: the folders the walk is
// in, their listings and read-ahead, and the outcome of each file, removal
// or failure on its way from the walk to the tally.

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/FolderHandle.h"
#include "engine/EntryRemover.h"
#include "app/WaitWord.h"

// A failure of the run: counted by kind, listed with its path and reason.
enum class FailureKind { Copy, CreateFolder, ReadFolder, Remove, Flush };

// The roots of a run as it walks them: absolute, no "." or "..", no
// trailing "/", and the destination's identity once it is there.
struct RunRoots {
    std::string source, destination;
    FolderIdentity destIdentity;
    bool hasDestIdentity = false;
};

// The listing of one source folder, shared by the outcomes of its files,
// so that they carry no copy of their names or of the folder's path.
struct SourceFolder {
    std::string path;
    std::vector<FolderEntry> entries;
};

// The files of one folder that the run decides, worked out from both
// listings in one pass: their places in the source listing, whether the
// destination lists each, and the folder's count of ordinary files.
struct FilePlan {
    std::vector<std::uint32_t> files;
    std::vector<bool> destListed;
    std::int32_t fileCount = 0;
    bool ready = false;  // false: the walk goes through the folder file by file
    // Empties the plan and keeps the room made for it.
    void Clear() {
        files.clear();
        destListed.clear();
        fileCount = 0;
        ready = false;
    }
};

// A sub-folder opened and listed on both sides ahead of the walk, on a
// worker, so the walk thread finds its listing ready. Only reads: what the
// walk does there (copies, removals, a folder made) waits until the walk
// reaches the folder in its order. Taken by whichever thread comes first,
// the walk included.
struct FolderScan {
    // What to open: `name` below the parents' handles (dst: none when the
    // walk knows the destination side is not there).
    std::shared_ptr<FolderHandle> parentSrc, parentDst;
    std::string name;
    bool list = false;  // a folder the filter leaves out is opened only
    // What was found.
    std::shared_ptr<FolderHandle> src, dst;
    int srcError = 0, dstError = ENOENT;
    FolderIdentity srcIdentity;
    unsigned srcMode = 0, dstMode = 0;  // the mode bits (07777) of each side, when known
    bool srcModeKnown = false, dstModeKnown = false;
    FileTime srcModified;               // of the source side, with its mode
    int listError = 0, destListError = 0;
    std::vector<FolderEntry> source, dest;
    std::vector<std::uint32_t> folders;  // the places of the sub-folders in `source`
    bool destListed = false;
    bool destTemporaries = false;  // `dest` holds temporaries of an earlier run
    bool outOfMemory = false;      // the scan could not be made
    FilePlan plan;                 // made with the listings when the run allows it
    // 0 waiting, 1 being done, 2 done, 3 being done while the walk sleeps
    // until it is.
    WaitWord state;
    bool submitted = false;        // handed to the workers (the walk thread's own mark)
    // The walk thread's own: the scans of the first sub-folders, handed out
    // from this listing before the walk got here, and the destination
    // handle they are below.
    std::vector<std::shared_ptr<FolderScan>> primed;
    const FolderHandle* primedDst = nullptr;
};

struct FileOutcome;

// The batches of one destination folder: only a few run at a time, the
// others wait here for a worker of the folder, so a large folder does not
// set every worker against the folder's lock (one new entry at a time).
// Batches of other folders meanwhile go to the other workers.
struct FolderLane {
    std::mutex mutex;
    std::deque<FileOutcome*> waiting;
    unsigned running = 0;
};

// A source folder and its destination counterpart, each open while the
// walk is below them, as far as the run's descriptors allow: a folder far
// above the walk lets its handles go and opens them again when the walk
// comes back to it. Paths are kept as bytes for the reports only; nothing
// is ever reached through them.
struct FolderPair {
    FolderPair* parent = nullptr;            // none for the roots
    std::size_t depth = 0;                   // 0 for the roots
    std::string name;                        // own name (the last piece of srcPath)
    std::string srcPath, dstPath;            // no trailing "/" (but "/" itself)
    std::shared_ptr<FolderHandle> src, dst;  // dst null while the folder is not there
    int dstError = 0;                        // why dst is not open (ENOENT: not there yet)
    bool dstFailureRecorded = false;
    std::vector<std::string> removedNames;   // a dry run: entries it would have removed here
    bool trashChecked = false;               // whether the trash was looked for here
    std::shared_ptr<FolderScan> scan;        // its opening and listing (none for the roots)
    FolderIdentity srcIdentity;              // of the source side, for sub-folders
    // A side let go while the walk is deeper down, and the identity the
    // destination side had then, which it must have when opened again.
    bool srcClosed = false, dstClosed = false;
    FolderIdentity dstIdentity;
    // The mode bits (07777) of the source side, and of the destination side
    // as the walk last saw them; whether the destination still waits for
    // its final bits (the source's).
    unsigned srcMode = 0, dstMode = 0;
    bool srcModeKnown = false, dstModeKnown = false;
    bool bitsPending = false;
    FileTime srcModified;  // the source side's last-modified time, with srcMode
    // Set once the walk has been through all of the folder (its files, its
    // orphans and its sub-folders, which a run without sub-folders leaves)
    // without stopping: only then is the destination side complete enough to
    // take the source's time.
    bool contentsWalked = false;
    std::shared_ptr<const SourceFolder> listing;  // while its files are queued
    std::shared_ptr<FolderLane> lane;             // its batches' lane, once it has one
    bool hadBatch = false;                        // a batch of its files was made
    bool destTemporaries = false;                 // its destination listing holds temporaries
    // The scans of its first sub-folders, taken over from its own scan, and
    // the destination handle they are below.
    std::vector<std::shared_ptr<FolderScan>> primed;
    const FolderHandle* primedDst = nullptr;
};

// The sub-folders of one folder, in walk order: the names still to come
// and the first few of them, prepared and scanned ahead.
struct SubFolders {
    std::vector<std::string> names;
    std::size_t next = 0;          // the first name not prepared yet
    std::deque<FolderPair> ahead;  // prepared, not walked yet (stable addresses)
};

// Set once by the thread that finished an outcome, read by the walk.
struct DoneFlag {
    std::atomic<bool> value{false};
    DoneFlag() = default;
    DoneFlag(const DoneFlag& other) : value(other.value.load()) {}
    DoneFlag& operator=(const DoneFlag& other) {
        value = other.value.load();
        return *this;
    }
    void Set() { value.store(true, std::memory_order_release); }
    bool IsSet() const { return value.load(std::memory_order_acquire); }
};

// Files of one folder that one worker decides and copies in turn: the walk
// makes one outcome for them, not one a file. Only the files that were
// copied or failed come back one by one, in their order.
struct FileBatch {
    std::shared_ptr<FolderHandle> from, into;  // kept open until the batch has run
    std::string intoPath;                      // the path of `into`, for the trash
    std::shared_ptr<FolderLane> lane;
    std::vector<std::uint32_t> files;  // places in the folder's listing
    std::vector<bool> destListed;
    std::vector<FileOutcome> shown;
    std::size_t notNewer = 0;
    std::size_t same = 0;  // a check: files equal to their copies
};

// What a worker still does for an outcome. The two folders are kept open by
// the chunk the task runs in and are not used after it.
struct FileTask {
    // Nothing; the copy; decide and copy; remove the entry; decide and copy
    // the files of `batch`.
    enum class Kind { None, Copy, Decide, Remove, DecideBatch };
    Kind kind = Kind::None;
    FolderHandle* from = nullptr;
    FolderHandle* into = nullptr;  // null while the destination folder is missing
    bool destListed = false;       // the destination folder lists an entry of that name
    EntryKind sourceKind = EntryKind::File;  // what the source listing says the entry is
    EntryStatus target;            // the destination entry as the decision saw it
    // Remove, and a copy that keeps the copy it replaces: the path of
    // `into`, for the trash.
    std::string folderPath;
    std::unique_ptr<FileBatch> batch;
};

// What became of an outcome, applied on the walk thread in walk order.
struct FileResult {
    // Same, Differs, Missing and Extra: what a check found. Dropped: its copy
    // was stopped by an abort request (or never begun), leaving the
    // destination as it was; copied again if the run goes on.
    enum class Kind { Copied, NotNewer, Failed, NotSelected, Removed, Same, Differs, Missing, Extra, Dropped };
    Kind kind = Kind::Copied;
    int error = 0;                            // Failed: errno, or a FolderHandle code
    FailureKind failure = FailureKind::Copy;  // Failed: what failed
    std::string line;                         // a names-only file list's line
    bool fatal = false;                       // a failure outside the file system ends the run
    std::string fatalText;
    // Dropped: the folders to copy it again between (the task's are not kept).
    std::shared_ptr<FolderHandle> retryFrom, retryInto;
};

// One file whose ending is selected, in walk order, a batch of them, a
// removal or a failure of the walk. Its task may run on a worker;
// everything the run shows or counts for it is applied on the walk thread
// afterwards, in this order.
struct FileOutcome {
    // What it is about: a file of a listed source folder (its name is
    // `*fileName`, in there), or else the entry at the full path `path`,
    // whose own name is `name` for a removal.
    std::shared_ptr<const SourceFolder> folder;
    const std::string* fileName = nullptr;
    std::string path;
    std::string name;
    bool isFolder = false;  // a removal of a folder, else of a file
    RemovedContents removed;  // a removal: what went with it and where
    FileTask task;
    FileResult result;
    DoneFlag done;

    std::string FullPath() const;
    const std::string& Name() const { return fileName ? *fileName : name; }
    // The folder and the file name of FullPath, or the full path and none.
    const std::string& FolderOrPath() const { return folder ? folder->path : path; }
    const std::string* FileNameIfAny() const { return folder ? fileName : nullptr; }
};
