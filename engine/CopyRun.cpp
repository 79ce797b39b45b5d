#include "engine/CopyRun.h"

#include <algorithm>

#include "app/FileSystemFlush.h"
#include "engine/CopyWorkerPool.h"
#include "engine/Listing.h"
#include "engine/RootCheck.h"

CopyRun::CopyRun(const RunOptions& options, RunTally& tally)
    : options_(options),
      tally_(tally),
      transfer_(options, selection_, remover_, hardLinks_),
      queue_(options, tally, transfer_),
      handles_(options, queue_),
      readAhead_(options, selection_, handles_, queue_),
      folders_(options, roots_, handles_, queue_),
      mirror_(options, queue_, remover_, transfer_),
      walk_(options, selection_, roots_, handles_, readAhead_, queue_, tally) {}

bool CopyRun::Run(RunObserver& observer) {
    // The pool lives for this run only, whichever way the run ends.
    struct PoolScope {
        TransferQueue& queue;
        ~PoolScope() { queue.EndPool(); }
    } scope{queue_};
    FolderPair root;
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
    // Whichever way the walk ended, nothing it handed out keeps running.
    const bool finished = queue_.FinishCopies();
    FlushDestination(root);
    return finished && walked && !tally_.HasFailures();
}

void CopyRun::StartWorkers() {
    const unsigned wanted = options_.workerThreads ? options_.workerThreads : CopyWorkerPool::DefaultThreadCount();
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

void CopyRun::EnterFolder(FolderPair& pair) { folders_.OpenBits(pair); }

void CopyRun::BeforeFiles(FolderPair& pair, const std::vector<FolderEntry>& dest) {
    if (pair.dst && pair.destTemporaries && !options_.listOnly && !options_.dryRun) {
        Mirror::RemoveStaleTemporaries(pair, dest);
    }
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
    if (transfer_.SelectAndDecide(outcome)) {
        if (folders_.Prepare(pair)) {
            outcome.task.into = pair.dst.get();
            outcome.task.kind = options_.dryRun ? FileTask::Kind::None : FileTask::Kind::Copy;
        } else {
            FileTransfer::Fail(outcome, pair.dstError);
        }
    }
    queue_.Queue(std::move(outcome), pair.src, pair.dst);
}

bool CopyRun::VisitPlanned(FolderPair& pair, FilePlan& plan) { return queue_.QueuePlanned(pair, plan); }

bool CopyRun::VisitOrphans(FolderPair& pair, const std::vector<FolderEntry>& source,
                           const std::vector<FolderEntry>& dest) {
    return mirror_.RemoveOrphans(pair, source, dest);
}

void CopyRun::LeaveFolder(FolderPair& pair) noexcept { folders_.Close(pair); }
