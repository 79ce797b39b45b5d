#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/KeyedCollection.h"
#include "engine/Cls_FileSystem.h"

class CopyWorkerPool;
class ProgressTextBox;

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

private:
    // A source folder read once: the ordinary files the walk copies, the
    // sub-folders it enters, and every entry (sorted by name) that decides
    // whether a destination entry still has a counterpart.
    struct SourceFolder {
        // false: the listing failed for another reason than "missing", so no
        // destination entry may be judged an orphan.
        bool readable = true;
        std::vector<std::string> files;
        std::vector<std::string> subFolders;
        std::vector<FolderEntry> entries;
    };

    enum class DestState { Unchecked, Safe, Unsafe };

    // One selected file of the folder in hand, in walk order. The copy itself
    // may run on a worker thread; everything the run shows or counts for the
    // file is applied on the caller's thread afterwards, in this order.
    struct FileOutcome {
        // What the worker does: copy; probe the destination, compare the
        // times and copy when the source is newer; or remove the orphans of
        // the destination folder `dst`.
        enum class Task { Copy, CheckedCopy, Mirror };
        Task task = Task::Copy;
        std::string src;
        std::string dst;
        std::string line;            // the file-list line when it is not `src`
        bool copy = false;           // whether a copy is still to be made
        bool hasProbe = false;       // `probe` is a fresh status of `dst`
        EntryStatus probe;
        std::optional<RuntimeError> error;  // the file failed: shown, not counted
        bool fatal = false;          // the failure ends the run
        bool notNewer = false;       // CheckedCopy: the copy there is as new: counted, not copied
        bool destSafe = true;        // CheckedCopy: the destination folder chain holds no link
        std::vector<FolderEntry> sourceEntries;  // Mirror: the source folder's entries, sorted by name
        std::vector<std::string> removedFiles;   // Mirror: in listing order
        std::vector<std::string> removedDirs;
    };

    void SetDateBound(const std::string& date, const std::string& time, bool& flag, std::string& bound);
    void AddFilterItem(const std::string& text, KeyedCollection<std::string>& list, bool& flag);
    std::string MapPath(const std::string& path, bool toSource);
    void ReportJobError();
    void ClearReportTexts();

    bool WalkFolder(const std::string& dir, bool isRoot);
    void ShowProgress(const std::string& text);
    bool AskAbort();
    bool IsFolderSelected(const std::string& dir, bool isRoot) const;
    bool CopyFolderFiles(const std::vector<std::string>& names, const std::string& dir);
    bool IsFileSelected(const std::string& path, const std::string& name);
    bool IsInDateWindow(const std::string& path);
    std::string ToStampText(const std::string& text) const;
    bool IsExtensionSelected(const std::string& name) const;

    void PrepareDestFolder(const std::string& destDir);
    void CopyOneFile(const std::string& src, const std::string& dst, const std::string& name);
    void StartCopy(FileOutcome& outcome);
    void SubmitChunk();
    void RunTask(FileOutcome& outcome) const;
    void RunCopy(FileOutcome& outcome) const;
    void RunCheckedCopy(FileOutcome& outcome) const;
    void RunMirror(FileOutcome& outcome) const;
    bool FinishCopies();
    bool FinishIfMany();
    void FinishBeforeBox();
    bool ApplyOutcome(FileOutcome& outcome);
    bool DefersDateCheck() const;
    bool IsSourceNewer(const std::string& src, const EntryStatus& target);
    std::string LastModifiedText(const std::string& path);

    bool RemoveOrphans(const std::string& dir, const SourceFolder& source);

    void AddReportLine(const std::string& text, bool removed, bool isDirectory);

    // Run set-up and the safety checks around the walk.
    bool PrepareRoots();
    bool Refuse(const std::string& reason);
    void PrepareDateWindow();
    bool IsDestinationRoot(const std::string& dir);
    bool IsDestChainSafe(const std::string& destDir);
    bool IsDestFolderWritable();
    SourceFolder ReadSourceFolder(const std::string& dir);
    bool ReadSourceTime(const std::string& path);

    Cls_FileSystem FsService;
    bool IsInitialised = false;
    std::string FileName;
    std::string PathFrom;
    std::string PathTo;
    std::int32_t CopiedCount = 0;
    std::int32_t AllFilesCount = 0;
    std::int32_t NotNewerCount = 0;
    std::int32_t RemovedFileCount = 0;
    std::int32_t RemovedDirCount = 0;
    std::string FileListText;
    std::string RemovedFilesText;
    std::string RemovedDirsText;
    bool IsAbort = false;
    bool HasShowControl = false;
    ProgressTextBox* ShowControl = nullptr;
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

    // Working state of one run.
    std::string RefusalReason;
    FolderIdentity DestIdentity;
    bool HasDestIdentity = false;
    std::int64_t LowerKey = 0, EqualKey = 0, UpperKey = 0;
    bool LowerUsable = false, EqualUsable = false, UpperUsable = false;
    std::vector<std::string> ExtensionPatterns;  // lower-cased, asterisks removed
    std::string CurrentDestDir;                   // destination counterpart of the folder in hand, with "/"
    DestState CurrentDestState = DestState::Unchecked;
    bool CurrentFolderPrepared = false;
    FileTime SourceTime;  // last-modified time of the file in hand, read at most once
    bool HasSourceTime = false;
    bool SourceTimeFailed = false;
    std::unique_ptr<CopyWorkerPool> Pool;  // the run's worker threads; none outside a run
    // Work handed to the pool is applied in walk order only when the walk
    // waits for it (a batch is full, before a message box, at the end), so
    // the waits of one folder overlap with the walk of the next ones.
    std::deque<FileOutcome> Outcomes;      // handed out and not yet applied (stable addresses)
    bool Stopped = false;                  // a failure applied at a wait ends the run
    std::vector<FileOutcome*> Chunk;       // collected for the next worker task
    std::size_t HeldEntries = 0;           // source entries the outcomes in hand hold, for the bound
    std::string SrcBuffer;  // reused per file so the file loop allocates nothing in the steady state
    std::string DstBuffer;
};
