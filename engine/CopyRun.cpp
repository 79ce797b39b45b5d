#include "engine/CopyRun.h"

#include <algorithm>

#include "app/FileSystemFlush.h"
#include "engine/CopyWorkerPool.h"
#include "engine/FileLoop.h"
#include "engine/Listing.h"
#include "engine/RootCheck.h"

CopyRun::CopyRun(const RunOptions& options, RunTally& tally, RunProgress& progress)
    : options_(options),
      tally_(tally),
      progress_(progress),
      transfer_(options, selection_, remover_, progress, hardLinks_),
      queue_(options, tally, transfer_, progress),
      handles_(options, queue_),
      readAhead_(options, selection_, handles_, queue_),
      folders_(options, roots_, handles_, queue_),
      mirror_(options, queue_, remover_, transfer_),
      walk_(options, selection_, roots_, handles_, readAhead_, queue_, tally, progress) {}

bool CopyRun::Run(RunObserver& observer) {
    // The pool lives for this run only, whichever way the run ends, and so
    // do the figures the observer follows.
    struct PoolScope {
        TransferQueue& queue;
        RunObserver& observer;
        ~PoolScope() {
            queue.EndPool();
            try {
                observer.Follow(nullptr);
            } catch (const std::exception&) {
                // Only the last figures are not shown: the run's outcome stands.
            }
        }
    } scope{queue_, observer};
    FolderPair root;
    progress_.Start();
    observer.Follow(&progress_);
    queue_.Begin(observer);
    try {
        return Execute(root, observer);
    } catch (const std::exception& error) {
        queue_.EndRun(FailureKind::ReadFolder, roots_.source, nullptr, error, false);
        // What the run did write before it ended is on the disk too.
        try {
            FlushDestination(root);
        } catch (const std::exception&) {
        }
        return false;
    }
}

bool CopyRun::Execute(FolderPair& root, RunObserver& observer) {
    tally_.ClearEndedEarly();
    tally_.KeepRoomForRunEnd();
    if (!PrepareRoots()) return false;
    selection_.Prepare(options_);
    mirror_.Begin(observer);
    handles_.Plan();
    hardLinks_.SetMostKept(handles_.HardLinkRoom());
    OpenRoots(root);
    remover_.Begin(options_);
    StartWorkers();
    readAhead_.Begin(queue_.Pool() && !observer.ShowsEachPath());
    handles_.StartChain(root);
    const bool walked = walk_.Walk(root, *this, observer, queue_.Pool() && !observer.ShowsEachPath());
    handles_.EndChain();
    if (walked) progress_.EndWalk();
    // Whichever way the walk ended, nothing it handed out keeps running.
    const bool finished = FinishAll();
    FlushDestination(root);
    return finished && walked && !tally_.HasFailures();
}

// The work in hand finished and applied; an abort request that came
// meanwhile still gets its question, and after a No the files it dropped
// are copied again.
bool CopyRun::FinishAll() {
    bool finished = queue_.FinishCopies();
    while (finished && queue_.QuestionDue()) finished = queue_.HeedAbort() && queue_.FinishCopies();
    return finished;
}

void CopyRun::StartWorkers() {
    unsigned wanted = options_.workerThreads ? options_.workerThreads : CopyWorkerPool::DefaultThreadCount();
    if (options_.check && !options_.workerThreads) wanted = CopyWorkerPool::CheckingThreadCount();
    queue_.StartPool(std::min(wanted, handles_.ThreadCap()), handles_.ThreadCap());
}

// The last line of defence for every caller: nothing is touched unless the
// roots pass.
bool CopyRun::PrepareRoots() {
    const RootCheck check = RootCheck::Of(options_);
    roots_ = check.Roots();
    refusal_ = check.Text();
    return !check.Refused();
}

// Opens the source root and, when it is there, the destination root. A
// missing source is an empty walk; a missing destination is created by the
// first copy into it.
void CopyRun::OpenRoots(FolderPair& root) {
    root.srcPath = roots_.source;
    root.dstPath = roots_.destination;
    root.name = Listing::LastPiece(roots_.source);
    FolderHandle src;
    const int srcError = FolderHandle::OpenPath(roots_.source, src);
    FolderIdentity ignored;
    if (srcError == 0) {
        root.src = handles_.NewHandle(std::move(src));
        root.srcModeKnown = root.src->ReadStatus(ignored, root.srcMode, &root.srcModified) == 0;
    } else if (srcError != ENOENT) {
        tally_.RecordFailure(FailureKind::ReadFolder, roots_.source, srcError);
    }
    FolderHandle dst;
    root.dstError = FolderHandle::OpenPath(roots_.destination, dst);
    if (root.dstError == 0) {
        root.dst = handles_.NewHandle(std::move(dst));
        root.dstModeKnown = root.dst->ReadStatus(ignored, root.dstMode) == 0;
    }
}

// Everything the run wrote is on the disk before it reports: one flush of
// the destination's whole file system, which costs a run far less than a
// flush a file. A flush that fails leaves the copies the report counts at
// the mercy of a power cut, so it is a failure of the run.
void CopyRun::FlushDestination(const FolderPair& root) {
    if (!queue_.TakeWritten()) return;
    int error = 0;
    if (root.dst) {
        error = FileSystemFlush::FlushFileSystemOf(root.dst->Fd());
    } else {
        FolderHandle reopened;
        error = FolderHandle::OpenPath(roots_.destination, reopened);
        if (error == 0) error = FileSystemFlush::FlushFileSystemOf(reopened.Fd());
    }
    if (error != 0) queue_.ShowFailure(FailureKind::Flush, roots_.destination, error);
}

// ---- what becomes of each folder and file ----

void CopyRun::EnterFolder(FolderPair& pair) {
    folders_.OpenBits(pair);
    // A copy folder that cannot be read hides differences: the check says so.
    if (options_.check && !pair.dst && !pair.dstClosed && !pair.dstFailureRecorded && pair.dstError != 0 &&
        !IsAbsent(pair.dstError)) {
        pair.dstFailureRecorded = true;
        queue_.ReportFailure(FailureKind::ReadFolder, pair.dstPath, pair.dstError);
    }
}

// Nothing there, or a file or a link where the copy folder belongs.
bool CopyRun::IsAbsent(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

// Why the copy of `pair` cannot be read: the error of the nearest folder on
// its way that is there but could not be opened; 0 when the way is open or
// the copy folder is simply not there (then its files are missing).
int CopyRun::UnreadableCopyFolder(const FolderPair& pair) {
    for (const FolderPair* at = &pair; at; at = at->parent) {
        if (at->dst || at->dstClosed || at->dstError == 0) return 0;
        if (!IsAbsent(at->dstError)) return at->dstError;
    }
    return 0;
}

// A check compares on a worker wherever there is one, and never makes the
// folder it finds missing.
void CopyRun::CheckFile(FolderPair& pair, FileOutcome&& outcome) {
    if (const int error = pair.dst ? 0 : UnreadableCopyFolder(pair)) {
        FileTransfer::Fail(outcome, error);
    } else {
        outcome.task.kind = FileTask::Kind::Decide;
    }
    queue_.Queue(std::move(outcome), pair.src, pair.dst);
}

void CopyRun::BeforeFiles(FolderPair& pair, const std::vector<FolderEntry>& source,
                          const std::vector<FolderEntry>& dest) {
    if (pair.dst && pair.destTemporaries && !options_.listOnly && !options_.dryRun) {
        mirror_.RemoveStaleTemporaries(pair, dest);
    }
    if (pair.dst && !dest.empty() && remover_.KeepsOverwritten() && !remover_.IsAsked()) {
        AskBeforeReplacingForGood(pair, source, dest);
    }
}

// The copies of a folder may run on the workers, which never ask: where the
// trash cannot take the copies they replace, the question comes from here,
// before the first of them, and only when one of them would be replaced.
// A folder without such a copy asks nothing, so that the question still
// comes where a removal needs it.
void CopyRun::AskBeforeReplacingForGood(FolderPair& pair, const std::vector<FolderEntry>& source,
                                        const std::vector<FolderEntry>& dest) {
    if (remover_.CouldTrashFilesOf(*pair.dst, pair.dstPath)) return;
    bool replaces = false;
    ForEachFile(
        source, dest, [](std::uint32_t) { return true; },
        [&](std::uint32_t index, bool destListed) {
            const std::string& name = source[index].name;
            replaces = destListed && selection_.IsEndingSelected(name) &&
                       transfer_.WouldReplace(*pair.src, *pair.dst, name);
            return !replaces;
        });
    if (replaces) mirror_.MayDeleteForGood();
}

// With its destination folder open and workers at hand the whole decision
// runs on a worker; otherwise it is made here, where a missing folder can be
// created first. The outcome joins the queue only once decided here:
// recording a folder failure queues the failure, which comes first.
void CopyRun::VisitFile(FolderPair& pair, std::uint32_t index, bool destListed) {
    if (pair.dst && queue_.Pool()) {
        queue_.AddToBatch(pair, index, destListed);
        return;
    }
    FileOutcome outcome;
    outcome.folder = pair.listing;
    outcome.fileName = &pair.listing->entries[index].name;
    outcome.task.destListed = destListed;
    outcome.task.sourceKind = pair.listing->entries[index].kind;
    outcome.task.from = pair.src.get();
    outcome.task.into = pair.dst.get();
    // For the trash, or for a dry run's list of the copies it would write over.
    if (destListed && (remover_.KeepsOverwritten() || options_.dryRun)) outcome.task.folderPath = pair.dstPath;
    if (options_.check) return CheckFile(pair, std::move(outcome));
    if (transfer_.SelectAndDecide(outcome)) {
        if (folders_.Prepare(pair)) {
            outcome.task.into = pair.dst.get();
            outcome.task.kind = options_.dryRun ? FileTask::Kind::None : FileTask::Kind::Copy;
        } else {
            FileTransfer::Fail(outcome, pair.dstError);
        }
    }
    // A copy counts itself done; everything else was settled here.
    if (outcome.task.kind == FileTask::Kind::None) progress_.CountSettled(1);
    queue_.Queue(std::move(outcome), pair.src, pair.dst);
}

bool CopyRun::VisitPlanned(FolderPair& pair, FilePlan& plan) { return queue_.QueuePlanned(pair, plan); }

bool CopyRun::VisitOrphans(FolderPair& pair, const std::vector<FolderEntry>& source,
                           const std::vector<FolderEntry>& dest) {
    return mirror_.RemoveOrphans(pair, source, dest);
}

void CopyRun::LeaveFolder(FolderPair& pair) noexcept { folders_.Close(pair); }
