#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/BlockQueue.h"
#include "engine/FileTransfer.h"
#include "engine/RunObserver.h"
#include "engine/RunOptions.h"
#include "engine/RunProgress.h"
#include "engine/RunTally.h"
#include "engine/RunTypes.h"

class CopyWorkerPool;

// The outcomes of a run on their way from the walk to the tally: files go
// to the workers in batches of a folder and chunks of batches, a large
// folder's batches through its lane, the pool grows once the run proves to
// write, and everything is applied on the walk thread in walk order. Work
// handed out is applied only when the walk waits for it (a batch is full,
// before a message box, at the end), so the copies of one folder overlap
// with the walk of the next ones.
class TransferQueue {
public:
    TransferQueue(const RunOptions& options, RunTally& tally, const FileTransfer& transfer, RunProgress& progress);
    ~TransferQueue();

    void Begin(RunObserver& observer);
    // The run's worker threads (at most `cap`, growth included); none: the
    // walk thread does everything.
    void StartPool(unsigned threads, unsigned cap);
    void EndPool();
    CopyWorkerPool* Pool() const { return pool_.get(); }

    // A selected file whose destination folder is open, into its folder's batch.
    void AddToBatch(FolderPair& pair, std::uint32_t index, bool destListed);
    // A folder's planned files, counted and handed out in full batches.
    bool QueuePlanned(FolderPair& pair, FilePlan& plan);
    // An outcome whose task (none, or one that needs `from` and `into`
    // open) joins the queue.
    void Queue(FileOutcome&& outcome, const std::shared_ptr<FolderHandle>& from,
               const std::shared_ptr<FolderHandle>& into);
    // A finished outcome, behind the work before it.
    void QueueFinished(FileOutcome&& outcome);
    // A failure of the walk itself, listed after the outcomes before it.
    void ReportFailure(FailureKind kind, const std::string& path, int error);
    // Records a failure as it is applied, and shows it when messages are on.
    void ShowFailure(FailureKind kind, const std::string& path, int error);
    void CountDiskChange();
    void MarkWritten() { wroteToDisk_ = changedAny_ = true; }
    // Whether the run made, replaced or removed something since the last call.
    bool TakeWritten();
    // Whether every outcome applied so far left the destination as it was
    // (no copy, removal, failure or dropped copy), and nothing else was
    // marked written: then no folder's entries changed since it was read.
    bool ChangedNothing() const { return !changedAny_; }

    bool ApplyFinished();
    // Waits for the work in hand and applies every outcome. False after a
    // failure that ends the run.
    bool FinishCopies();
    // Keeps the outcomes in hand below the bound.
    bool FinishIfMany();
    bool Stopped() const { return stopped_; }
    bool IsEmpty() const { return outcomes_.empty(); }

    // The abort question, once the user asked to stop: a request not seen
    // yet drops the copies under way first; the work in hand is finished and
    // applied before it is asked. Yes ends the run (false); No copies the
    // dropped files again.
    bool HeedAbort();
    // Whether a request seen while the run waited still waits for its question.
    bool QuestionDue() const { return questionDue_; }
    // Whether the run ended because the user confirmed the abort question.
    bool Aborted() const { return aborted_; }

    // What a destination folder takes from its source once it is complete:
    // final bits that may shut its owner out, its last-modified time.
    struct FolderFinal {
        bool setBits = false;
        unsigned bits = 0;
        bool setTime = false;
        FileTime modified;
    };
    // Sets them once the work queued before them is applied, so nothing
    // still to come there is refused or moves the folder's time again. Each
    // keeps its folder open meanwhile.
    void SetFinalWhenApplied(const std::shared_ptr<FolderHandle>& folder, const FolderFinal& final,
                             const std::string& path);
    std::size_t BitsWaiting() const { return bitsToSet_.size(); }

    // A failure the run cannot go on from while `folder` (and in it `name`)
    // was handled: the work in hand is finished and applied, the failure is
    // listed after it, and the run ends. Always false.
    bool EndRun(FailureKind kind, const std::string& folder, const std::string* name, const std::exception& error,
                bool showAlways);
    void RecordRunEnd(FailureKind kind, const std::string& folder, const std::string* name,
                      const std::exception& error);
    void ShowRunError(const std::exception& error, bool showAlways);

private:
    struct PendingBits {
        std::shared_ptr<FolderHandle> folder;
        FolderFinal final;
        std::string path;
        std::uint64_t due = 0;
    };

    FileBatch& BatchFor(FolderPair& pair);
    void CloseBatch();
    void StartTask(FileOutcome& outcome, const std::shared_ptr<FolderHandle>& from,
                   const std::shared_ptr<FolderHandle>& into);
    void SubmitChunk();
    void RunChunk(const std::vector<FileOutcome*>& items, const std::vector<std::shared_ptr<FolderHandle>>& folders);
    static void KeepFolders(FileOutcome& outcome, const std::vector<std::shared_ptr<FolderHandle>>& folders);
    void WaitForPool();
    void WaitForFront();
    void Poll();
    void NoteAbortRequest();
    void KeepDropped(const FileOutcome& outcome);
    void RequeueDropped();
    void RunInLane(FileOutcome& outcome);
    void MarkDone(FileOutcome& outcome);
    void GrowPoolForChanges();
    bool ApplyOutcome(FileOutcome& outcome);
    bool ApplyOutcomeSteps(FileOutcome& outcome);
    static bool MayHaveChangedEntries(FileResult::Kind kind);
    void ApplyFailed(const FileOutcome& outcome);
    void ApplyCopied(const FileOutcome& outcome);
    bool IsPlannedReplacement(const FileOutcome& outcome) const;
    bool ApplyBatch(FileOutcome& outcome);
    void PopOutcome();
    void ApplyDueBits();
    void FinishAfterFailure();

    const RunOptions& options_;
    RunTally& tally_;
    const FileTransfer& transfer_;
    RunProgress& progress_;
    RunObserver* observer_ = nullptr;
    std::unique_ptr<CopyWorkerPool> pool_;
    unsigned threadCap_ = 0;
    BlockQueue<FileOutcome> outcomes_;  // decided and not yet applied (stable addresses)
    bool stopped_ = false;              // a failure applied at a wait ends the run
    bool wroteToDisk_ = false;
    bool changedAny_ = false;            // sticky: see ChangedNothing
    std::uint64_t applied_ = 0;         // outcomes taken off the front of outcomes_
    std::int32_t diskChanges_ = 0;      // copies and removals, towards the pool's growth
    std::deque<PendingBits> bitsToSet_;
    std::vector<FileOutcome*> chunk_;   // collected for the next worker task
    std::size_t chunkFiles_ = 0;        // the files of chunk_, batches counted whole
    FileOutcome* openBatch_ = nullptr;  // the last outcome, still taking files
    std::size_t batchedFiles_ = 0;      // files in batches not yet applied
    // The folders of the chunk's outcomes, each run of them once, so a file
    // costs no count of its folders' owners on the walk and on a worker.
    std::vector<std::shared_ptr<FolderHandle>> chunkFolders_;
    const FolderHandle* chunkFrom_ = nullptr;  // the last pair in chunkFolders_
    const FolderHandle* chunkInto_ = nullptr;
    std::atomic<std::uint64_t> completed_{0};  // outcomes finished by the workers, to wait on

    // A file whose copy an abort request dropped, until the question is answered.
    struct DroppedFile {
        std::shared_ptr<const SourceFolder> folder;
        const std::string* name = nullptr;
        bool destListed = false;
        std::shared_ptr<FolderHandle> from, into;
    };
    std::vector<DroppedFile> dropped_;
    unsigned abortSeen_ = 0;  // the observer's count of abort requests the run has seen
    bool questionDue_ = false;
    bool aborted_ = false;
};
