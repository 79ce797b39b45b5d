#include "engine/TransferQueue.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>

#include "app/RuntimeError.h"
#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "engine/CopyWorkerPool.h"
#include "engine/Listing.h"

namespace {

const char* const JobSource = "Cls_FileCopy";

// Work handed to the pool before the walk waits for it and applies the
// outcomes: bounds the memory the outcomes in hand hold meanwhile.
const std::size_t OutcomeBatch = 8192;

// Files of one folder one worker task takes in turn: small folders go to one
// worker whole, a large one is spread over several. A worker inside a task
// leaves the scans queued meanwhile waiting, and the walk waits for them:
// measured on 15 processors, an unchanged re-run of 100,000 files in 4,440
// folders took 0.92 times as long with 128 as with 256 (median of 61
// pairs), 0.95 with 64 and 0.94 with 32.
const std::size_t ChunkSize = 128;

// Batches of one destination folder that run at the same time (measured on
// 15 processors, 50,000 new files in one folder: 3 to 8 workers took
// 1.54-1.81 s, twelve 1.94-2.15 s).
const unsigned LaneWidth = 4;

// Copies applied and removals started before a run takes the copying
// thread count: a re-run that finds a few changed files keeps the default.
// Removals count from their start: each waits for the disk, and a mirroring
// run that starts with many of them needs the threads early (measured on 15
// processors, synchronizing 100,000 files after 5 % were changed and 5 %
// added on the destination side, growing on both took 0.95 and 0.97 times as
// long as growing on copies alone, medians of 24 and 23 pairs).
const std::int32_t GrowAfterChanges = 1024;

// How often a run whose observer follows it hears of it while it waits for
// its workers: the figures move ten times a second, and an abort request
// reaches the copies under way well within half a second.
constexpr std::chrono::milliseconds PollInterval{100};

RuntimeError AsRuntimeError(const std::exception& error) {
    if (const auto* runtime = dynamic_cast<const RuntimeError*>(&error)) return *runtime;
    if (RunTally::IsOutOfMemory(error)) {
        return RuntimeError(RuntimeError::OutOfMemory, RunTally::ReasonText(ENOMEM), JobSource);
    }
    return RuntimeError(RuntimeError::InvalidArgument, error.what(), JobSource);
}

}  // namespace

TransferQueue::TransferQueue(const RunOptions& options, RunTally& tally, const FileTransfer& transfer,
                             RunProgress& progress)
    : options_(options), tally_(tally), transfer_(transfer), progress_(progress) {}

TransferQueue::~TransferQueue() = default;

void TransferQueue::Begin(RunObserver& observer) {
    observer_ = &observer;
    outcomes_.clear();
    bitsToSet_.clear();
    chunk_.clear();
    chunkFiles_ = batchedFiles_ = 0;
    openBatch_ = nullptr;
    stopped_ = false;
    wroteToDisk_ = changedAny_ = false;
    dropped_.clear();
    abortSeen_ = 0;
    questionDue_ = aborted_ = false;
}

void TransferQueue::StartPool(unsigned threads, unsigned cap) {
    threadCap_ = cap;
    if (options_.workerThreads == 1 || threads == 0) return;
    pool_ = std::make_unique<CopyWorkerPool>(threads);
    // Work handed to a pool without threads would be waited for in vain.
    if (pool_->ThreadCount() == 0) pool_.reset();
}

void TransferQueue::EndPool() { pool_.reset(); }

bool TransferQueue::TakeWritten() {
    const bool wrote = wroteToDisk_;
    wroteToDisk_ = false;
    return wrote;
}

// ---- handing out ----

// A full batch goes to the chunk, so a large folder still spreads over
// several workers.
void TransferQueue::AddToBatch(FolderPair& pair, std::uint32_t index, bool destListed) {
    FileBatch& batch = BatchFor(pair);
    batch.files.push_back(index);
    try {
        batch.destListed.push_back(destListed);
    } catch (const std::exception&) {
        batch.files.pop_back();
        throw;
    }
    ++batchedFiles_;
    if (batch.files.size() >= ChunkSize) CloseBatch();
}

bool TransferQueue::QueuePlanned(FolderPair& pair, FilePlan& plan) {
    tally_.CountFiles(plan.fileCount);
    progress_.CountWalked(static_cast<std::uint64_t>(plan.fileCount));
    progress_.CountSettled(static_cast<std::uint64_t>(plan.fileCount) - plan.files.size());
    CloseBatch();  // every batch below holds this plan's files only
    for (std::size_t first = 0; first < plan.files.size(); first += ChunkSize) {
        FileBatch& batch = BatchFor(pair);
        const std::size_t last = std::min(plan.files.size(), first + ChunkSize);
        if (first == 0 && last == plan.files.size()) {
            batch.files.swap(plan.files);
            batch.destListed.swap(plan.destListed);
        } else {
            try {
                batch.files.assign(plan.files.begin() + first, plan.files.begin() + last);
                batch.destListed.assign(plan.destListed.begin() + first, plan.destListed.begin() + last);
            } catch (const std::exception&) {
                // The two lists go together or not at all.
                batch.files.clear();
                batch.destListed.clear();
                throw;
            }
        }
        batchedFiles_ += last - first;
        CloseBatch();
        if (!FinishIfMany()) return false;
    }
    return true;
}

// The open batch of `pair`'s files, made when there is none.
FileBatch& TransferQueue::BatchFor(FolderPair& pair) {
    if (openBatch_ && (openBatch_ != &outcomes_.back() || openBatch_->folder != pair.listing ||
                       openBatch_->task.batch->into != pair.dst)) {
        CloseBatch();
    }
    if (!openBatch_) {
        // Made whole before it joins the queue: an outcome there is run.
        auto batch = std::make_unique<FileBatch>();
        batch->from = pair.src;
        batch->into = pair.dst;
        batch->intoPath = pair.dstPath;
        // Most folders take one batch: a lane is made for the second one, so
        // the first runs outside it and the width is one more than LaneWidth.
        if (pair.hadBatch && !pair.lane) pair.lane = std::make_shared<FolderLane>();
        batch->lane = pair.lane;
        FileOutcome& outcome = outcomes_.emplace_back();
        pair.hadBatch = true;
        outcome.result.kind = FileResult::Kind::NotSelected;
        outcome.task.kind = FileTask::Kind::DecideBatch;
        outcome.folder = pair.listing;
        outcome.task.batch = std::move(batch);
        openBatch_ = &outcome;
    }
    return *openBatch_->task.batch;
}

// The open batch takes no more files and joins the chunk.
void TransferQueue::CloseBatch() {
    if (!openBatch_) return;
    FileOutcome& outcome = *openBatch_;
    openBatch_ = nullptr;
    try {
        chunk_.push_back(&outcome);
    } catch (const std::exception&) {
        // No memory to queue it: it runs here, so its files are done.
        transfer_.Run(outcome);
        outcome.done.Set();
        return;
    }
    chunkFiles_ += outcome.task.batch->files.size();
    if (chunkFiles_ >= ChunkSize) SubmitChunk();
}

void TransferQueue::Queue(FileOutcome&& outcome, const std::shared_ptr<FolderHandle>& from,
                          const std::shared_ptr<FolderHandle>& into) {
    if (outcome.task.kind == FileTask::Kind::None) outcome.done.Set();
    outcomes_.push_back(std::move(outcome));
    if (outcomes_.back().task.kind != FileTask::Kind::None) StartTask(outcomes_.back(), from, into);
}

void TransferQueue::QueueFinished(FileOutcome&& outcome) {
    outcome.done.Set();
    outcomes_.push_back(std::move(outcome));
}

void TransferQueue::ReportFailure(FailureKind kind, const std::string& path, int error) {
    FileOutcome failed;
    failed.result.kind = FileResult::Kind::Failed;
    failed.result.failure = kind;
    failed.path = path;
    failed.result.error = error;
    QueueFinished(std::move(failed));
}

void TransferQueue::StartTask(FileOutcome& outcome, const std::shared_ptr<FolderHandle>& from,
                              const std::shared_ptr<FolderHandle>& into) {
    if (!pool_) {
        transfer_.Run(outcome);
        if (outcome.result.kind == FileResult::Kind::Dropped) {
            outcome.result.retryFrom = from;
            outcome.result.retryInto = into;
            outcome.task.from = outcome.task.into = nullptr;
        }
        outcome.done.Set();
        return;
    }
    // `outcome` stays where it is until it is applied, which waits for it.
    try {
        if (from.get() != chunkFrom_ || into.get() != chunkInto_) {
            chunkFolders_.push_back(from);
            chunkFolders_.push_back(into);
            chunkFrom_ = from.get();
            chunkInto_ = into.get();
        }
        chunk_.push_back(&outcome);
    } catch (const std::exception&) {
        // Never queued, so never run: it must not be applied as done. The
        // caller lists the failure.
        outcome.result.kind = FileResult::Kind::NotSelected;
        outcome.task.kind = FileTask::Kind::None;
        outcome.done.Set();
        throw;
    }
    ++chunkFiles_;
    if (chunkFiles_ >= ChunkSize) SubmitChunk();
}

// Hands the collected files to one worker. A chunk holds the files of a few
// folders in walk order, so a worker owns whole small folders and the
// folder locks of the destination are rarely fought over, and the walk wakes
// a worker once for many files; a large folder is spread over several
// workers. The chunk keeps its folders open until it has run.
void TransferQueue::SubmitChunk() {
    if (openBatch_) {
        CloseBatch();  // submits a chunk that has grown full
        if (chunk_.empty()) return;
    }
    if (chunk_.empty()) return;
    std::vector<FileOutcome*> items;
    items.swap(chunk_);
    chunkFiles_ = 0;
    std::vector<std::shared_ptr<FolderHandle>> held;
    held.swap(chunkFolders_);
    chunkFrom_ = chunkInto_ = nullptr;
    std::shared_ptr<std::vector<std::shared_ptr<FolderHandle>>> folders;
    try {
        folders = std::make_shared<std::vector<std::shared_ptr<FolderHandle>>>(std::move(held));
        pool_->Submit([this, items, folders] {
            RunChunk(items, *folders);
            // The descriptors go now, not when the outcomes are applied.
            folders->clear();
            // Once a chunk: every worker writing one counter for every file
            // would make them wait for each other.
            completed_.fetch_add(1, std::memory_order_release);
            completed_.notify_one();
        });
    } catch (const std::exception&) {
        // Not handed out (no memory for it): done here, so every outcome in
        // hand is real. `held` keeps the folders open meanwhile.
        RunChunk(items, folders ? *folders : held);
    }
}

// Throws nothing, so every outcome of the chunk is marked done: the walk
// waits for each of them.
void TransferQueue::RunChunk(const std::vector<FileOutcome*>& items,
                             const std::vector<std::shared_ptr<FolderHandle>>& folders) {
    for (FileOutcome* outcome : items) {
        if (outcome->task.batch) {
            RunInLane(*outcome);
            continue;
        }
        transfer_.Run(*outcome);
        if (outcome->result.kind == FileResult::Kind::Dropped) KeepFolders(*outcome, folders);
        outcome->done.Set();
    }
}

// A dropped copy keeps its two folders for the copy made again, from those
// the chunk holds (a file costs no count of its folders' owners otherwise).
void TransferQueue::KeepFolders(FileOutcome& outcome, const std::vector<std::shared_ptr<FolderHandle>>& folders) {
    FileTask& task = outcome.task;
    for (const std::shared_ptr<FolderHandle>& folder : folders) {
        if (folder.get() == task.from) outcome.result.retryFrom = folder;
        if (folder.get() == task.into) outcome.result.retryInto = folder;
    }
    task.from = task.into = nullptr;
}

// Runs a batch on this worker when its folder has a free place, and then
// the batches that wait for the folder; otherwise leaves it waiting there.
// A folder's first batch has no lane and always runs.
void TransferQueue::RunInLane(FileOutcome& outcome) {
    const std::shared_ptr<FolderLane> lane = outcome.task.batch->lane;
    if (!lane) {
        transfer_.Run(outcome);
        MarkDone(outcome);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(lane->mutex);
        if (lane->running >= LaneWidth) {
            try {
                lane->waiting.push_back(&outcome);
                return;
            } catch (const std::exception&) {
                // No room to wait: it runs here, beside the others.
            }
        }
        ++lane->running;
    }
    for (FileOutcome* next = &outcome; next != nullptr;) {
        transfer_.Run(*next);
        MarkDone(*next);  // the walk may drop it from here on
        std::lock_guard<std::mutex> lock(lane->mutex);
        next = nullptr;
        if (lane->waiting.empty()) {
            --lane->running;
        } else {
            next = lane->waiting.front();
            lane->waiting.pop_front();
        }
    }
}

// A batch may finish after its chunk: the walk waiting for it is told too.
void TransferQueue::MarkDone(FileOutcome& outcome) {
    outcome.done.Set();
    completed_.fetch_add(1, std::memory_order_release);
    completed_.notify_one();
}

void TransferQueue::CountDiskChange() {
    if (++diskChanges_ == GrowAfterChanges) GrowPoolForChanges();
}

// A run that writes copies or removes files, on the default pool, takes a
// thread a processor, a mirroring one up to four; a dry run or a list only
// checks statuses and keeps the default.
void TransferQueue::GrowPoolForChanges() {
    if (!pool_ || options_.workerThreads != 0 || options_.dryRun || options_.listOnly) return;
    const unsigned threads =
        options_.mirror ? CopyWorkerPool::MirroringThreadCount() : CopyWorkerPool::CopyingThreadCount();
    pool_->Grow(std::min(threads, threadCap_));
}

// ---- applying, in walk order ----

// Applies one outcome: counters, report lines and its error message. False
// after a failure that ends the run.
bool TransferQueue::ApplyOutcome(FileOutcome& outcome) {
    try {
        return ApplyOutcomeSteps(outcome);
    } catch (const std::exception& error) {
        // Whatever it stands for failed: a copy or removal that ended its
        // task, or one whose count or line found no memory.
        const FileResult& result = outcome.result;
        const bool removal = outcome.task.kind == FileTask::Kind::Remove || result.kind == FileResult::Kind::Removed;
        const FailureKind kind = removal                                                 ? FailureKind::Remove
                                 : result.kind == FileResult::Kind::Failed && !result.fatal ? result.failure
                                                                                          : FailureKind::Copy;
        RecordRunEnd(kind, outcome.FolderOrPath(), outcome.FileNameIfAny(), error);
        ShowRunError(error, true);
        return false;
    }
}

// A failed or dropped copy may have made and removed its temporary.
bool TransferQueue::MayHaveChangedEntries(FileResult::Kind kind) {
    return kind == FileResult::Kind::Copied || kind == FileResult::Kind::Removed || kind == FileResult::Kind::Failed ||
           kind == FileResult::Kind::Dropped;
}

bool TransferQueue::ApplyOutcomeSteps(FileOutcome& outcome) {
    // A batch's files come first; a failure that ended the batch, after them.
    if (outcome.task.batch && !ApplyBatch(outcome)) return false;
    const FileResult& result = outcome.result;
    if (result.fatal) {
        if (result.error == ENOMEM) throw std::bad_alloc();
        throw RuntimeError(RuntimeError::InvalidArgument, result.fatalText, JobSource);
    }
    if (MayHaveChangedEntries(result.kind)) changedAny_ = true;
    switch (result.kind) {
    case FileResult::Kind::NotSelected: break;
    case FileResult::Kind::NotNewer: tally_.CountNotNewer(1); break;
    case FileResult::Kind::Failed: ApplyFailed(outcome); break;
    case FileResult::Kind::Removed:
        if (!options_.dryRun) wroteToDisk_ = true;
        tally_.AddRemoved(outcome.path, outcome.isFolder, outcome.removed);
        break;
    case FileResult::Kind::Copied: ApplyCopied(outcome); break;
    case FileResult::Kind::Same: tally_.CountSame(1); break;
    case FileResult::Kind::Differs:
    case FileResult::Kind::Missing:
    case FileResult::Kind::Extra: tally_.AddDifference(result.kind, outcome.FullPath()); break;
    case FileResult::Kind::Dropped: KeepDropped(outcome); break;
    }
    return true;
}

// Neither counted nor listed until the question is answered. One whose
// folders were not kept cannot be copied again: it is a failure.
void TransferQueue::KeepDropped(const FileOutcome& outcome) {
    const FileResult& result = outcome.result;
    if (!outcome.folder || !outcome.fileName || !result.retryFrom || !result.retryInto) {
        ShowFailure(FailureKind::Copy, outcome.FullPath(), FolderHandle::Stopped);
        return;
    }
    dropped_.push_back(DroppedFile{outcome.folder, outcome.fileName, outcome.task.destListed, result.retryFrom,
                                   result.retryInto});
}

// The dropped files join the queue again, decided anew: their
// destinations are as they were before the copies began.
void TransferQueue::RequeueDropped() {
    std::vector<DroppedFile> files;
    files.swap(dropped_);
    for (DroppedFile& file : files) {
        FileOutcome outcome;
        outcome.folder = file.folder;
        outcome.fileName = file.name;
        outcome.task.kind = FileTask::Kind::Decide;
        outcome.task.destListed = file.destListed;
        outcome.task.from = file.from.get();
        outcome.task.into = file.into.get();
        Queue(std::move(outcome), file.from, file.into);
    }
}

// The work in hand that finishes within a poll interval is done and counted
// as before; a copy that takes longer (a large file) is dropped meanwhile.
bool TransferQueue::HeedAbort() {
    if (!questionDue_ && !observer_->AbortRequested()) return true;
    if (!FinishCopies()) return false;
    questionDue_ = false;
    // The answer covers every request made so far: after a No, only a new one drops copies.
    abortSeen_ = observer_->AbortRequests();
    if (observer_->AbortRequested() && observer_->ConfirmAbort()) {
        aborted_ = true;
        // Like the files the walk did not reach: the old copies stand.
        dropped_.clear();
        return false;
    }
    progress_.Resume();
    RequeueDropped();
    return true;
}

// While the run waits: a request it has not seen stops the copies under
// way at once; the question follows once the work in hand is finished.
void TransferQueue::NoteAbortRequest() {
    const unsigned requests = observer_->AbortRequests();
    if (requests == abortSeen_) return;
    abortSeen_ = requests;
    if (requests == 0) return;
    progress_.StopCopies();
    questionDue_ = true;
}

void TransferQueue::Poll() {
    observer_->WhileWaiting();
    NoteAbortRequest();
}

// Every task handed out finished; an observer that follows the run hears
// of it meanwhile, so its walk thread never waits out a large file.
void TransferQueue::WaitForPool() {
    if (!observer_->FollowsWhileWaiting()) {
        pool_->Wait();
        return;
    }
    while (!pool_->WaitFor(PollInterval)) Poll();
}

// Until a worker finished something, at least the oldest outcome in hand.
void TransferQueue::WaitForFront() {
    const std::uint64_t seen = completed_.load(std::memory_order_acquire);
    if (outcomes_.front().done.IsSet()) return;
    if (!observer_->FollowsWhileWaiting()) {
        completed_.wait(seen, std::memory_order_acquire);
        return;
    }
    auto polled = std::chrono::steady_clock::now();
    while (completed_.load(std::memory_order_acquire) == seen && !outcomes_.front().done.IsSet()) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto now = std::chrono::steady_clock::now();
        if (now - polled >= PollInterval) {
            Poll();
            polled = now;
        }
    }
}

void TransferQueue::ApplyFailed(const FileOutcome& outcome) {
    const FileResult& result = outcome.result;
    if (result.failure == FailureKind::Remove) {
        if (result.error == EBUSY) tally_.AddKept(outcome.FullPath());
        // A removal may have taken part of a folder before it failed: that part is gone.
        tally_.AddRemovedContents(outcome.removed.inside);
        wroteToDisk_ = true;
    }
    // A check says which side could not be read.
    if (options_.check && !result.line.empty()) {
        tally_.RecordFailure(result.failure, outcome.FullPath(), result.line);
        return;
    }
    ShowFailure(result.failure, outcome.FullPath(), result.error);
}

void TransferQueue::ApplyCopied(const FileOutcome& outcome) {
    // The copy is on the disk whatever becomes of its line.
    if (!options_.listOnly && !options_.dryRun) wroteToDisk_ = true;
    // Counted once listed: a copy whose line finds no memory is a failure.
    const bool planned = !options_.listOnly && (options_.dryRun || options_.recordPlan);
    const std::string path = !options_.namesOnly || planned ? outcome.FullPath() : std::string();
    tally_.AddCopied(options_.namesOnly ? outcome.result.line : ShownText(path), path);
    if (IsPlannedReplacement(outcome)) {
        std::string replaced;
        Listing::JoinInto(replaced, outcome.task.folderPath, outcome.Name());
        tally_.AddReplaced(replaced);
    }
    CountDiskChange();
}

// A dry run tells which copies the real run would write over without
// keeping them, so that a preview can show them.
bool TransferQueue::IsPlannedReplacement(const FileOutcome& outcome) const {
    return options_.dryRun && !options_.keepOverwritten && !options_.listOnly &&
           outcome.result.kind == FileResult::Kind::Copied && outcome.task.target.kind != EntryKind::Absent;
}

bool TransferQueue::ApplyBatch(FileOutcome& outcome) {
    FileBatch& batch = *outcome.task.batch;
    tally_.CountNotNewer(static_cast<std::int32_t>(batch.notNewer));
    batch.notNewer = 0;
    tally_.CountSame(static_cast<std::int32_t>(batch.same));
    batch.same = 0;
    for (FileOutcome& one : batch.shown) {
        one.folder = outcome.folder;
        if (IsPlannedReplacement(one)) one.task.folderPath = batch.intoPath;
        if (!ApplyOutcome(one)) return false;
    }
    batch.shown.clear();
    return true;
}

void TransferQueue::PopOutcome() {
    if (outcomes_.front().task.batch) batchedFiles_ -= outcomes_.front().task.batch->files.size();
    outcomes_.pop_front();
    ++applied_;
    if (!bitsToSet_.empty()) ApplyDueBits();
}

// Applies the finished outcomes at the front without waiting for the others.
bool TransferQueue::ApplyFinished() {
    while (!stopped_ && !outcomes_.empty() && outcomes_.front().done.IsSet()) {
        if (!ApplyOutcome(outcomes_.front())) stopped_ = true;
        PopOutcome();
    }
    return !stopped_;
}

bool TransferQueue::FinishCopies() {
    if (pool_) {
        SubmitChunk();
        WaitForPool();
    }
    // Every outcome is finished now; none is dropped unapplied, those after
    // a failure that ends the run included: what they did, happened.
    while (!outcomes_.empty()) {
        if (!ApplyOutcome(outcomes_.front())) stopped_ = true;
        PopOutcome();
    }
    return !stopped_;
}

// Applies what is finished and, while too many are left, waits for the oldest one.
bool TransferQueue::FinishIfMany() {
    if (!ApplyFinished()) return false;
    while (outcomes_.size() + batchedFiles_ >= OutcomeBatch) {
        SubmitChunk();
        WaitForFront();
        if (!ApplyFinished()) return false;
    }
    return !questionDue_ || HeedAbort();
}

void TransferQueue::SetFinalWhenApplied(const std::shared_ptr<FolderHandle>& folder, const FolderFinal& final,
                                        const std::string& path) {
    bitsToSet_.push_back(PendingBits{folder, final, path, applied_ + outcomes_.size()});
}

// Sets the waiting final bits and times whose work before them has all
// been applied; a folder that fails one is reported once.
void TransferQueue::ApplyDueBits() {
    while (!bitsToSet_.empty() && bitsToSet_.front().due <= applied_) {
        const PendingBits& next = bitsToSet_.front();
        int error = next.final.setBits ? next.folder->SetPermissions(next.final.bits) : 0;
        if (error == 0 && next.final.setTime) {
            bool changed = false;
            error = next.folder->SetModifiedTime(next.final.modified, changed, ChangedNothing());
            if (changed) MarkWritten();
        }
        if (error != 0) ShowFailure(FailureKind::CreateFolder, next.path, error);
        bitsToSet_.pop_front();
    }
}

// ---- failures ----

void TransferQueue::ShowFailure(FailureKind kind, const std::string& path, int error) {
    tally_.RecordFailure(kind, path, error);
    if (!options_.showMessages) return;
    if (error > 0) {
        observer_->ShowError(RuntimeError::FromErrno(error, ShownText(path), JobSource));
    } else {
        observer_->ShowError(RuntimeError(RuntimeError::InvalidArgument,
                                          RunTally::ReasonText(error) + ": " + ShownText(path), JobSource));
    }
}

bool TransferQueue::EndRun(FailureKind kind, const std::string& folder, const std::string* name,
                           const std::exception& error, bool showAlways) {
    FinishAfterFailure();
    RecordRunEnd(kind, folder, name, error);
    ShowRunError(error, showAlways);
    return false;
}

// Whatever is in hand is finished and applied before the failure that ends
// the run is listed, so the lists keep walk order. Should even that fail,
// the outcomes are dropped once no worker touches them: the run is failed
// and its report says it ended early.
void TransferQueue::FinishAfterFailure() {
    try {
        FinishCopies();
    } catch (const std::exception&) {
        chunk_.clear();
        chunkFolders_.clear();
        openBatch_ = nullptr;
        try {
            if (pool_) pool_->Wait();
        } catch (const std::exception&) {
        }
        outcomes_.clear();
        batchedFiles_ = 0;
    }
}

void TransferQueue::RecordRunEnd(FailureKind kind, const std::string& folder, const std::string* name,
                                 const std::exception& error) {
    stopped_ = true;
    tally_.RecordRunEnd(kind, folder, name, error);
}

// The error that ended the run: always in the file loop and for a worker's
// task, else only with the run's messages on.
void TransferQueue::ShowRunError(const std::exception& error, bool showAlways) {
    try {
        if (showAlways || options_.showMessages) {
            observer_->ShowError(AsRuntimeError(error));
        } else {
            ClearPendingError();
        }
    } catch (const std::exception&) {
        ClearPendingError();
    }
}
