#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/KeyedCollection.h"
#include "app/FolderHandle.h"
#include "engine/BlockQueue.h"
#include "engine/ChunkedText.h"
#include "engine/Cls_FileSystem.h"

class CopyWorkerPool;
class ProgressTextBox;
class TrashCan;

// One backup run: copies the selected files of a source tree to the same
// relative places under a destination tree, optionally mirrors removals, and
// keeps counters and report texts. Configure it with the setters, run it once
// with PFncBln_FileCopy_withCreateFolder, then read the reports.
class Cls_FileCopy {
public:
    Cls_FileCopy();
    ~Cls_FileCopy();
    Cls_FileCopy(const Cls_FileCopy&) = delete;
    Cls_FileCopy& operator=(const Cls_FileCopy&) = delete;

    void setProp_PathFrom(const std::string& vData);
    void setProp_PathTo(const std::string& vData);
    void setProp_FileName(const std::string& vData);
    void MsgDisplayFlg_Prop(bool vData);
    bool MsgDisplayFlg_Prop() const;
    void setFilter_IsNewDate(bool vData);
    void setFilter_FileListAddDate(bool vData);
    void setFilter_SetDateIsNewerThanFileDate(const std::string& vData);
    void setFilter_SetDateIsNewerThanFileDateTime(const std::string& vData, const std::string& vMore);
    void setFilter_SetDateEqualsFileDate(const std::string& vData);
    void setFilter_SetDateEqualsFileDateTime(const std::string& vData, const std::string& vMore);
    void setFilter_SetDateIsOlderThanFileDate(const std::string& vData);
    void setFilter_SetDateIsOlderThanFileDateTime(const std::string& vData, const std::string& vMore);
    void setIsNoCopy(bool vData);
    void setIsNoPath(bool vData);
    void setIsLimit_Folder(bool vData);
    void setIsLimit_Extension(bool vData);
    void setIsNoAnderTheWorld(bool vData);
    void setIsWithoutReadOnly(bool vData);
    void setIsSynchronized(bool vData);
    // May be called while the run is in progress (from an event handler that
    // runs while the job yields in ShowProgress).
    void setIsAbort(bool vData);
    void SetShowControl(ProgressTextBox* TxtA_Item);
    void setFilter_AddExtension(const std::string& vData);
    void setFilter_AddFolder(const std::string& vData);
    std::string getReport_FileList() const;
    bool PFncBln_FirstInit();
    bool PFncBln_FileCopy_withCreateFolder();
    std::string GetStr_Report() const;
    std::string GetStr_Reportリスト作成() const;

    // Why the last run was refused before it touched anything (source and
    // destination are one folder, the source lies inside the destination of a
    // mirroring run, ...); empty when the run was not refused.
    const std::string& GetStr_RefusalReason() const { return RefusalReason; }
    // Whether anything the run should have done failed (a copy, a folder, a
    // listing, a removal); the run then returns false and the reports end
    // with the failures.
    bool HasFailures() const;
    // A dry run walks and decides as a real run does, changes nothing on
    // disk, and reports what the real run would have done.
    void setIsDryRun(bool vData);
    // Worker threads of a run: 0 (the default) sizes them to the machine, 1
    // does everything on the caller's thread.
    void setWorkerThreads(unsigned vData);
    // A real run keeps the plan lines only when asked (a dry run always does).
    void setIsRecordPlan(bool vData);
    // One line per decision of the run, in walk order: "Copy : ", "Remove : "
    // or "RemDir : " and the shown path, each ended with CR LF.
    const std::string& getReport_Plan() const { return PlanText; }
    // The destination entries the run removed (a dry run: would remove), as
    // the bytes of their full paths, files and folders apart.
    const std::vector<std::string>& GetPlannedFileRemovals() const { return PlannedFileRemovals; }
    const std::vector<std::string>& GetPlannedFolderRemovals() const { return PlannedFolderRemovals; }
    // The destination-only entries the run left (a dry run: would leave)
    // because a file system is mounted on or inside them, as full paths.
    const std::vector<std::string>& GetKeptFolders() const { return KeptFolders; }
    // Limits the removals of a mirroring run to these full paths (what a
    // preview showed); any other orphan stays. Without it every orphan goes.
    void setRemovalAllowList(const std::vector<std::string>& vData);
    // Removals go to the desktop trash instead of being deleted for good.
    void setIsUseTrash(bool vData);
    // Whether the last run ended because the user confirmed the abort question.
    bool WasAborted() const { return Aborted; }
    // Whether the last run ended before its end because of a failure it
    // could not go on from (out of memory): its counts then stop where it did.
    bool EndedEarly() const { return EndedByFailure; }

private:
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
    // worker, so the walk thread finds its listing ready. Only reads: what
    // the walk does there (copies, removals, a folder made) waits until the
    // walk reaches the folder in its order. Taken by whichever thread comes
    // first, the walk included.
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
        int listError = 0, destListError = 0;
        std::vector<FolderEntry> source, dest;
        std::vector<std::uint32_t> folders;  // the places of the sub-folders in `source`
        bool destListed = false;
        bool destTemporaries = false;  // `dest` holds temporaries of an earlier run
        bool outOfMemory = false;      // the scan could not be made
        FilePlan plan;              // made with the listings when the run allows it
        std::atomic<int> state{0};  // 0 waiting, 1 being done, 2 done
        bool submitted = false;     // handed to the workers (the walk thread's own mark)
    };

    struct FileOutcome;
    // The batches of one destination folder: only a few run at a time, the
    // others wait here for a worker of the folder, so a large folder does
    // not set every worker against the folder's lock (one new entry at a
    // time). Batches of other folders meanwhile go to the other workers.
    struct FolderLane {
        std::mutex mutex;
        std::deque<FileOutcome*> waiting;
        unsigned running = 0;
    };

    // A source folder and its destination counterpart, each open while the
    // walk is below them, as far as the run's descriptors allow: a folder far
    // above the walk lets its handles go and opens them again when the walk
    // comes back to it. Paths are kept as bytes for the reports only;
    // nothing is ever reached through them.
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
        // The mode bits (07777) of the source side, and of the destination
        // side as the walk last saw them; whether the destination still
        // waits for its final bits (the source's).
        unsigned srcMode = 0, dstMode = 0;
        bool srcModeKnown = false, dstModeKnown = false;
        bool bitsPending = false;
        std::shared_ptr<const SourceFolder> listing;  // while its files are queued
        std::shared_ptr<FolderLane> lane;        // its batches' lane, once it has one
        bool hadBatch = false;                   // a batch of its files was made
        bool destTemporaries = false;            // its destination listing holds temporaries
        // The scans of its first sub-folders, handed out from its own scan
        // before the walk got here, and the destination handle they are below.
        std::vector<std::shared_ptr<FolderScan>> primed;
        const FolderHandle* primedDst = nullptr;
    };

    // The sub-folders of one folder, in walk order: the names still to come
    // and the first few of them, prepared and scanned ahead.
    struct SubFolders {
        std::vector<std::string> names;
        std::size_t next = 0;         // the first name not prepared yet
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

    // Files of one folder that one worker decides and copies in turn: the
    // walk makes one outcome for them, not one a file. Only the files that
    // were copied or failed come back one by one, in their order.
    struct FileBatch {
        std::shared_ptr<FolderHandle> from, into;  // kept open until the batch has run
        std::shared_ptr<FolderLane> lane;
        std::vector<std::uint32_t> files;          // places in the folder's listing
        std::vector<bool> destListed;
        std::vector<FileOutcome> shown;
        std::size_t notNewer = 0;
    };

    // One file whose ending is selected, in walk order, or a batch of them.
    // Its decision and copy may run on a worker; everything the run shows or
    // counts for it is applied on the caller's thread afterwards, in this
    // order.
    struct FileOutcome {
        enum class Kind { Copied, NotNewer, Failed, NotSelected, Removed };
        // What a worker still does: nothing, the copy, decide and copy, or
        // remove the entry `name` of `into` (whose path `line` then holds),
        // or decide and copy the files of `batch`.
        enum class Task { None, Copy, Decide, Remove, DecideBatch };
        Kind kind = Kind::Copied;
        Task task = Task::None;
        std::string src;   // the full path (bytes) when `folder` is null
        // A file of a listed source folder: its name is `*fileName`, in there.
        std::shared_ptr<const SourceFolder> folder;
        const std::string* fileName = nullptr;
        std::string line;  // the file-list line when it is not the shown source path
        int error = 0;     // Failed: errno
        int failure = 0;   // Failed: a FailureKind (a copy by default)
        bool isFolder = false;  // Removed: a folder, else a file (`src` holds its path)
        // The two folders, `into` null while missing; kept open by the chunk
        // the outcome's task runs in, and not used after the task.
        FolderHandle* from = nullptr;
        FolderHandle* into = nullptr;
        std::string name;         // the name when it is no file of `folder` (a removal)
        bool destListed = false;  // the destination folder holds an entry of that name
        EntryStatus target;       // the destination entry as the decision saw it
        bool fatal = false;       // a failure outside the file system ends the run
        std::string fatalText;
        std::unique_ptr<FileBatch> batch;
        DoneFlag done;
        std::string FullPath() const;
        const std::string& Name() const { return fileName ? *fileName : name; }
        // The folder and the file name of FullPath, or the full path and none.
        const std::string& FolderOrPath() const { return folder ? folder->path : src; }
        const std::string* FileNameIfAny() const { return folder ? fileName : nullptr; }
    };

    void SetDateBound(const std::string& date, const std::string& time, bool& flag, std::string& bound);
    void AddFilterItem(const std::string& text, KeyedCollection<std::string>& list, bool& flag);
    void ReportJobError();
    void ClearReportTexts();

    bool WalkFolder(FolderPair& pair, bool isRoot);
    bool VisitFolder(FolderPair& pair, bool isRoot);
    bool WalkSubFolders(FolderPair& pair, SubFolders& subs);
    void ScanAhead(FolderPair& parent, SubFolders& subs);
    void PrimeSubFolders(FolderPair& folder);
    void AdoptPrimed(FolderPair& pair, SubFolders& subs);
    void DropPrimed(FolderPair& folder);
    void PrepareSubFolder(FolderPair& parent, const std::string& name, FolderPair& child) const;
    std::shared_ptr<FolderScan> MakeScan(const std::shared_ptr<FolderHandle>& parentSrc,
                                         const std::shared_ptr<FolderHandle>& parentDst, const std::string& name) const;
    void SubmitScans(SubFolders& subs, std::size_t first);
    void HandOutScans(const std::vector<std::shared_ptr<FolderScan>>& scans);
    void RunScan(FolderScan& scan) const;
    void AwaitScan(FolderScan& scan) const;
    bool OpenSubFolder(FolderPair& parent, FolderPair& child);
    void PlanDescriptors();
    unsigned MostThreads() const;
    std::shared_ptr<FolderHandle> NewHandle(FolderHandle&& opened = FolderHandle()) const;
    bool HasRoom(std::size_t handles) const;
    bool MakeRoom(std::size_t handles);
    void EnterChain(FolderPair& child);
    bool IsBeyondChain(const FolderPair& pair) const;
    void LetGo(FolderPair& pair, bool destination);
    void Reopen(FolderPair& pair, bool destination);
    void ReopenLevel(FolderPair& level, bool destination);
    bool ReadFolder(FolderPair& pair, std::vector<FolderEntry>& source, std::vector<FolderEntry>& dest,
                    FilePlan& plan);
    bool CanPlanFiles() const;
    void PlanFiles(const std::vector<FolderEntry>& source, const std::vector<FolderEntry>& dest, FilePlan& plan) const;
    bool QueuePlannedFiles(FolderPair& pair, FilePlan& plan);
    void ShowProgress(const std::string& path);
    bool AskAbort();
    bool IsFolderSelected(const std::string& dir, bool isRoot) const;
    bool CopyFolderFiles(FolderPair& pair, const std::vector<FolderEntry>& source,
                         const std::vector<FolderEntry>& dest, FilePlan& plan);
    bool IsFileSelected(const EntryStatus& source, const std::string& name) const;
    void ReportUndetermined(const FolderPair& pair, const std::string& name);
    bool IsInDateWindow(const EntryStatus& source) const;
    std::string ToStampText(const std::string& text) const;
    bool IsExtensionSelected(const std::string& name) const;

    bool PrepareDestFolder(FolderPair& pair);
    bool FollowsSourceBits(const FolderPair& pair) const;
    void OpenFolderBits(FolderPair& pair);
    void CloseFolderBits(FolderPair& pair) noexcept;
    void SetFolderBits(FolderPair& pair, unsigned bits);
    void ApplyDueBits();
    void CopyOneFile(FolderPair& pair, std::uint32_t index, bool destListed);
    FileBatch& BatchFor(FolderPair& pair);
    void AddToBatch(FolderPair& pair, std::uint32_t index, bool destListed);
    void CloseBatch();
    void RunBatch(FileOutcome& outcome) const;
    void RunInLane(FileOutcome& outcome);
    void MarkDone(FileOutcome& outcome);
    void CountDiskChange();
    void GrowPoolForChanges();
    bool ApplyBatch(FileOutcome& outcome);
    void PopOutcome();
    bool SelectAndDecide(FileOutcome& outcome) const;
    bool Fail(FileOutcome& outcome, int error) const;
    void StartTask(FileOutcome& outcome, const std::shared_ptr<FolderHandle>& from,
                   const std::shared_ptr<FolderHandle>& into);
    void SubmitChunk();
    void RunChunk(const std::vector<FileOutcome*>& items);
    void RunTask(FileOutcome& outcome) const;
    static void MarkFatal(FileOutcome& outcome, const std::exception* error);
    bool FinishCopies();
    bool FinishIfMany();
    bool ApplyFinished();
    void FinishBeforeBox();
    bool ApplyOutcome(FileOutcome& outcome);
    bool ApplyOutcomeSteps(FileOutcome& outcome);
    std::string LastModifiedText(const EntryStatus& source) const;

    bool RemoveOrphans(FolderPair& pair, const std::vector<FolderEntry>& source,
                       const std::vector<FolderEntry>& dest);
    void RemoveStaleTemporaries(FolderPair& pair, const std::vector<FolderEntry>& dest);
    void RemoveOrphan(FolderPair& pair, const std::string& name, bool isFolder, bool inTheWay);
    int RemoveEntry(const FolderHandle& folder, const std::string& folderPath, const std::string& name,
                    bool isFolder) const;
    bool MayDeleteForGood();
    void AddPlanLine(const char* label, const std::string& path);

    void AddReportLine(const std::string& text, bool removed, bool isDirectory);
    std::string FailureSection() const;
    // A failure of the run: counted by kind, listed with its path and reason.
    enum class FailureKind { Copy, CreateFolder, ReadFolder, Remove, Flush };
    void RecordFailure(FailureKind kind, const std::string& path, int error);
    void RecordFailure(FailureKind kind, const std::string& path, const std::string& reason);
    void CountFailure(FailureKind kind);
    // A failure the run cannot go on from (out of memory, an error that
    // escaped a step) while `folder` (and in it `name`, when given) was
    // handled: the work in hand is finished and applied, the failure is
    // listed after it, and the run ends. Always false.
    bool EndRun(FailureKind kind, const std::string& folder, const std::string* name, const std::exception& error,
                bool showAlways);
    void FinishAfterFailure();
    void RecordRunEnd(FailureKind kind, const std::string& folder, const std::string* name,
                      const std::exception& error);
    void ShowRunError(const std::exception& error, bool showAlways);
    // Queues a failure of the walk itself after the outcomes before it.
    void ReportFailure(FailureKind kind, const std::string& path, int error);
    void ShowFailure(FailureKind kind, const std::string& path, int error);
    void QueueFinished(FileOutcome&& outcome);

    // Run set-up and the safety checks around the walk.
    bool PrepareRoots();
    bool Refuse(const std::string& reason);
    void PrepareDateWindow();
    bool OpenRoots(FolderPair& root);
    bool IsDestinationRoot(const FolderPair& pair);
    void FlushDestination(const FolderPair& root);

    Cls_FileSystem FsService;
    bool IsInitialised = false;
    std::string FileName;
    std::string PathFrom;
    std::string PathTo;
    std::int32_t CopiedCount = 0;
    std::int32_t DiskChangeCount = 0;  // copies and removals, towards the pool's growth
    std::int32_t AllFilesCount = 0;
    std::int32_t NotNewerCount = 0;
    std::int32_t RemovedFileCount = 0;
    std::int32_t RemovedDirCount = 0;
    ChunkedText FileListText;
    ChunkedText RemovedFilesText;
    ChunkedText RemovedDirsText;
    bool IsAbort = false;
    bool HasShowControl = false;
    ProgressTextBox* ShowControl = nullptr;
    std::string ProgressPath;  // the path being shown, and its shown text
    std::string ProgressText;
    bool HasFolders = false;
    KeyedCollection<std::string> Folders;
    bool IsLimit_Folder = true;
    bool HasExtensions = false;
    KeyedCollection<std::string> Extensions;
    bool IsLimit_Extension = true;
    bool IsNewDate = false;
    bool FileListAddDate = false;
    bool HasLowerBound = false;
    bool HasEqualBound = false;
    bool HasUpperBound = false;
    std::string LowerBound;
    std::string EqualBound;
    std::string UpperBound;
    bool IsNoAnderTheWorld = true;
    bool IsNoCopy = false;
    bool IsNoPath = false;
    bool IsWithoutReadOnly = true;
    bool IsSynchronized = false;
    bool MsgDisplayFlg = false;

    bool IsDryRun = false;
    bool IsRecordPlan = false;
    unsigned WorkerThreads = 0;
    bool IsUseTrash = false;
    bool HasAllowList = false;
    std::unordered_set<std::string> AllowedRemovals;

    // Working state of one run.
    std::string RefusalReason;
    bool Aborted = false;
    bool WroteToDisk = false;  // the run made, replaced or removed something: it flushes
    bool EndedByFailure = false;
    FolderIdentity DestIdentity;
    bool HasDestIdentity = false;
    std::int64_t LowerKey = 0, EqualKey = 0, UpperKey = 0;
    bool LowerUsable = false, EqualUsable = false, UpperUsable = false;
    std::vector<std::string> ExtensionPatterns;  // lower-cased, asterisks removed
    std::unique_ptr<CopyWorkerPool> Pool;  // the run's worker threads; none outside a run
    // Work handed to the pool is applied in walk order only when the walk
    // waits for it (a batch is full, before a message box, at the end), so
    // the copies of one folder overlap with the walk of the next ones.
    BlockQueue<FileOutcome> Outcomes;      // decided and not yet applied (stable addresses)
    bool Stopped = false;                  // a failure applied at a wait ends the run
    std::uint64_t AppliedOutcomes = 0;     // outcomes taken off the front of Outcomes
    // The final bits of a folder that shut its owner out: set once the work
    // queued before them (`due` outcomes applied in all) is applied, so no
    // copy or removal still to come there is refused. Each keeps its folder
    // open meanwhile.
    struct PendingBits {
        std::shared_ptr<FolderHandle> folder;
        unsigned bits = 0;
        std::string path;
        std::uint64_t due = 0;
    };
    std::deque<PendingBits> BitsToSet;
    std::vector<FileOutcome*> Chunk;       // collected for the next worker task
    std::size_t ChunkFiles = 0;            // the files of Chunk, batches counted whole
    FileOutcome* OpenBatch = nullptr;      // the last outcome, still taking files
    std::size_t BatchedFiles = 0;          // files in batches not yet applied
    // The folders of the chunk's outcomes, each run of them once, so a file
    // costs no count of its folders' owners on the walk and on a worker.
    std::vector<std::shared_ptr<FolderHandle>> ChunkFolders;
    const FolderHandle* ChunkFrom = nullptr;  // the last pair in ChunkFolders
    const FolderHandle* ChunkInto = nullptr;
    std::atomic<std::uint64_t> Completed{0};  // outcomes finished by the workers, to wait on
    std::size_t ScansAhead = 0;            // sub-folders handed out for scanning, not yet walked
    std::vector<std::shared_ptr<FolderScan>> Handing;  // reused by SubmitScans
    std::vector<std::function<void()>> ScanTasks;      // reused by HandOutScans
    std::size_t ScanLimit = 0;             // at most so many, all levels together
    // The run's descriptors: the walk's handles (its chain of folders, the
    // read-ahead and the folders queued work keeps open) stay within
    // HandleBudget; the chain keeps ChainLevels folders open below the roots.
    mutable std::atomic<std::size_t> OpenHandles{0};  // walk handles that exist now
    std::size_t HandleBudget = 0;
    std::size_t ChainLevels = 0;
    unsigned ThreadCap = 0;                // pool threads the descriptors leave room for
    std::vector<FolderPair*> Chain;        // the roots and the folders the walk is in

    // Failures of the run, in walk order.
    std::int32_t FailedCopyCount = 0;
    std::int32_t FailedFolderCount = 0;
    std::int32_t UnreadFolderCount = 0;
    std::int32_t FailedRemovalCount = 0;
    std::int32_t UnflushedCount = 0;  // flushes of the destination that failed
    std::string FailedText;  // one "Failed : " line per failure
    // Room made at the start of a run for the line of a failure that ends it,
    // which often comes when there is no memory left to make room.
    std::string RunEndPath, RunEndShown;
    std::string PlanText;    // one line per decision
    std::vector<std::string> PlannedFileRemovals;
    std::vector<std::string> PlannedFolderRemovals;
    std::vector<std::string> KeptFolders;
    std::atomic<int> TrashAnswer{0};  // 0 not asked; 1 delete for good; 2 keep (read by the workers)
    std::unique_ptr<TrashCan> Trash;  // the run's trash, when removals go there
};
