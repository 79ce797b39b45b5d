#include "engine/WalkHandles.h"

#include <algorithm>
#include <climits>

#include "engine/CopyWorkerPool.h"

namespace {

// Left for what the process opens beside the run while it goes on (the
// window's own files and sockets):
const std::size_t OtherDescriptors = 12;
// Taken to be in use when the process cannot count them: the three standard
// streams and the window's own, a few dozen.
const std::size_t UnknownDescriptorsInUse = 35;
// What one thread that runs tasks holds at once: a copy's source and
// destination and a listing of its own, or a move to the trash.
const std::size_t DescriptorsPerThread = 3;
// Walk handles a pool needs beside its threads' own to be worth having.
const std::size_t PoolWalkMinimum = 12;
// Walk handles beside the chain and the read-ahead: the two roots, the next
// sub-folder's scan, and a folder opened again or made.
const std::size_t WalkOwnHandles = 8;
// Left free by the read-ahead and by the walk's waits, for the walk's opens
// that do not wait (a folder opened again on the way, a destination made).
const std::size_t WalkReserve = 4;
// Copies of shared inodes held at once for their later names: a sixteenth
// of what is free, at most this many.
const std::size_t MostHardLinkCopies = 1024;
// Room in the descriptor table made before a run starts its workers: the
// scans ahead, the threads and the walk's chain of a usual tree.
const std::size_t TypicalDescriptors = 1024;

// A handle of the walk that counts itself in the run's tally while it
// exists, so the walk knows how many descriptors its chain, its read-ahead
// and the queued work keep open together, on whichever thread they go.
class CountedHandle final : public FolderHandle {
public:
    CountedHandle(FolderHandle&& opened, std::atomic<std::size_t>& tally)
        : FolderHandle(std::move(opened)), tally_(tally) {
        tally_.fetch_add(1, std::memory_order_relaxed);
    }
    ~CountedHandle() {
        // Closed before it leaves the tally, so the tally never counts low.
        static_cast<FolderHandle&>(*this) = FolderHandle();
        tally_.fetch_sub(1, std::memory_order_release);
    }
    CountedHandle(const CountedHandle&) = delete;
    CountedHandle& operator=(const CountedHandle&) = delete;

private:
    std::atomic<std::size_t>& tally_;
};

}  // namespace

// A low limit gives fewer threads (none: the walk does all), a shorter
// read-ahead and a shorter chain, never a run that gives up.
void WalkHandles::Plan() {
    const std::size_t limit = FolderHandle::RaiseOpenLimit();
    std::size_t inUse = FolderHandle::OpenDescriptorCount();
    if (inUse == 0) inUse = UnknownDescriptorsInUse;
    const std::size_t spare = inUse + OtherDescriptors;
    std::size_t available = limit > spare ? limit - spare : 0;
    hardLinkRoom_ = std::min(MostHardLinkCopies, available / 16);
    available -= hardLinkRoom_;
    // The walk keeps at least half; the walk's own thread runs tasks too.
    const std::size_t walkAtLeast = std::max(PoolWalkMinimum, available / 2);
    const std::size_t threadRoom = available > walkAtLeast ? (available - walkAtLeast) / DescriptorsPerThread : 0;
    threadCap_ = static_cast<unsigned>(std::min<std::size_t>(threadRoom > 0 ? threadRoom - 1 : 0, UINT_MAX));
    const std::size_t own = (std::size_t{std::min(MostThreads(), threadCap_)} + 1) * DescriptorsPerThread;
    budget_ = available > own ? available - own : 0;
    const std::size_t rest = budget_ > WalkOwnHandles ? budget_ - WalkOwnHandles : 0;
    // Each sub-folder scanned ahead holds two handles, each folder of the chain two.
    scanLimit_ = std::min<std::size_t>(rest / 6, 1024);
    chainLevels_ = std::max<std::size_t>(rest / 8, 1);
    chain_.clear();
    FolderHandle::ReserveDescriptors(std::min(limit, TypicalDescriptors));
}

// The most pool threads the run may come to, growth included.
unsigned WalkHandles::MostThreads() const {
    if (options_.workerThreads != 0) return options_.workerThreads == 1 ? 0 : options_.workerThreads;
    if (options_.check) return CopyWorkerPool::CheckingThreadCount();
    if (options_.dryRun || options_.listOnly) return CopyWorkerPool::DefaultThreadCount();
    return options_.mirror ? CopyWorkerPool::MirroringThreadCount() : CopyWorkerPool::CopyingThreadCount();
}

std::shared_ptr<FolderHandle> WalkHandles::NewHandle(FolderHandle&& opened) const {
    return std::make_shared<CountedHandle>(std::move(opened), open_);
}

bool WalkHandles::HasRoom(std::size_t handles) const {
    return open_.load(std::memory_order_acquire) + handles + WalkReserve <= budget_;
}

// What is left once the queued work is done is the chain and the
// read-ahead, which the plan keeps within the budget.
bool WalkHandles::MakeRoom(std::size_t handles) {
    if (HasRoom(handles) || !queue_.Pool()) return !queue_.Stopped();
    return queue_.FinishCopies();
}

void WalkHandles::StartChain(FolderPair& root) {
    chain_.clear();
    chain_.push_back(&root);
}

// The walk goes down into `child`: the folder of the chain that falls out
// of its window lets its handles go.
void WalkHandles::EnterChain(FolderPair& child) {
    chain_.push_back(&child);
    if (chain_.size() <= chainLevels_ + 1) return;
    FolderPair& far = *chain_[chain_.size() - 1 - chainLevels_];
    if (far.depth == 0) return;  // the roots stay open
    LetGo(far, false);
    LetGo(far, true);
}

bool WalkHandles::IsBeyondChain(const FolderPair& pair) const {
    return pair.depth > 0 && pair.depth + chainLevels_ < chain_.size();
}

void WalkHandles::LetGo(FolderPair& pair, bool destination) {
    std::shared_ptr<FolderHandle>& handle = destination ? pair.dst : pair.src;
    if (!handle) return;
    if (destination) pair.dstIdentity = handle->Identity();
    handle.reset();
    (destination ? pair.dstClosed : pair.srcClosed) = true;
}

// From the nearest folder above whose side is open, one level at a time,
// each by its name without following a link. A level on the way that lies
// beyond the chain's window lets go again once the level below it is open.
void WalkHandles::Reopen(FolderPair& pair, bool destination) {
    const auto closed = [destination](const FolderPair& p) { return destination ? p.dstClosed : p.srcClosed; };
    if (!closed(pair)) return;
    std::vector<FolderPair*> levels;  // from `pair` up
    for (FolderPair* level = &pair; level != nullptr && closed(*level); level = level->parent) levels.push_back(level);
    FolderPair* above = nullptr;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        ReopenLevel(**level, destination);
        if (above && IsBeyondChain(*above)) LetGo(*above, destination);
        above = *level;
    }
}

// One level of Reopen, below its open parent. The folder found must be the
// one seen before: another one of that name (EEXIST) is a failure of the
// folder, as is one that cannot be opened; the walk goes on without it.
void WalkHandles::ReopenLevel(FolderPair& level, bool destination) {
    (destination ? level.dstClosed : level.srcClosed) = false;
    const FolderPair& parent = *level.parent;
    const std::shared_ptr<FolderHandle>& from = destination ? parent.dst : parent.src;
    if (!from) {
        // The parent could not be opened again: its failure stands for this one.
        if (destination) {
            level.dstError = parent.dstError;
            level.dstFailureRecorded = true;
        }
        return;
    }
    MakeRoom(1);
    FolderHandle opened;
    int error = from->OpenChild(level.name, opened);
    if (error == 0 && opened.Identity() != (destination ? level.dstIdentity : level.srcIdentity)) error = EEXIST;
    if (error == 0) {
        (destination ? level.dst : level.src) = NewHandle(std::move(opened));
        return;
    }
    queue_.ReportFailure(FailureKind::ReadFolder, destination ? level.dstPath : level.srcPath, error);
    if (destination) {
        level.dstError = error;
        level.dstFailureRecorded = true;
    }
}
