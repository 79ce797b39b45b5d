#include "engine/ReadAhead.h"

#include <algorithm>
#include <climits>

#include "engine/CopyWorkerPool.h"
#include "engine/FileLoop.h"
#include "engine/Listing.h"

namespace {

// Sub-folders of one folder scanned ahead of the walk: enough to keep the
// workers busy while the walk is in the folder before them.
const std::size_t ScanWindow = 32;
// Scans ahead of the walk, in its order, on all levels together: a walk
// through small folders takes one in a few microseconds and must find it
// listed, so the workers keep this many in hand; a window filled again only
// once a quarter of it is taken keeps the walk's look for the next ones
// short. Measured on an unchanged re-run of 100,000 files in 4,440 folders:
// the walk found 94-97 % of its folders listed, against 40-45 % with the
// next sibling's sub-folders alone, and listed 1-3 % itself instead of 35 %.
const std::size_t AheadWindow = 128;
const std::size_t AheadRefill = AheadWindow - AheadWindow / 4;
// Entries a scan's listings hold before they must grow: as many as fit in
// 1 KiB, the largest block the C library keeps in a cache of each thread, so
// that making and freeing them mostly takes no lock of the heap.
const std::size_t ListingReserve = 1024 / sizeof(FolderEntry);

// Opens the sub-folder `name` of `parent` into the scan's `handle`; the
// handle is dropped when the open fails.
int OpenInto(const FolderHandle& parent, const std::string& name, std::shared_ptr<FolderHandle>& handle) {
    const int error = parent.OpenChild(name, *handle);
    if (error != 0) handle.reset();
    return error;
}

}  // namespace

void ReadAhead::Begin(bool planFiles) {
    planFiles_ = planFiles;
    scansAhead_ = 0;
}

// Room for the two handles of each, and for the next one the walk must open itself.
void ReadAhead::ScanAhead(FolderPair& parent, SubFolders& subs) {
    if (!queue_.Pool() || !parent.src) return;
    const std::size_t first = subs.ahead.size();
    while (subs.next < subs.names.size() && subs.ahead.size() < ScanWindow &&
           scansAhead_ + (subs.ahead.size() - first) < handles_.ScanLimit() && handles_.HasRoom(4)) {
        PrepareSubFolder(parent, subs.names[subs.next++], subs.ahead.emplace_back());
    }
    SubmitScans(subs, first);
}

void ReadAhead::PrepareSubFolder(FolderPair& parent, const std::string& name, FolderPair& child) const {
    child.parent = &parent;
    child.depth = parent.depth + 1;
    child.name = name;
    Listing::JoinInto(child.srcPath, parent.srcPath, name);
    Listing::JoinInto(child.dstPath, parent.dstPath, name);
    if (!child.scan) child.scan = MakeScan(parent.src, parent.dst, name);
}

std::shared_ptr<FolderScan> ReadAhead::MakeScan(const std::shared_ptr<FolderHandle>& parentSrc,
                                                const std::shared_ptr<FolderHandle>& parentDst,
                                                const std::string& name) const {
    auto scan = std::make_shared<FolderScan>();
    scan->parentSrc = parentSrc;
    scan->parentDst = parentDst;
    scan->name = name;
    scan->list = selection_.IsFolderSelected(name, false);  // decided by the last piece alone
    // What the scan fills is made here, on the walk thread, which frees it
    // again: memory one thread allocates and another frees costs the freeing
    // thread a lock of the other's heap, and the walk thread is the one that
    // bounds a run that copies little.
    scan->src = handles_.NewHandle();
    if (parentDst) scan->dst = handles_.NewHandle();
    if (scan->list) {
        scan->source.reserve(ListingReserve);
        if (parentDst) {
            scan->dest.reserve(ListingReserve);
            scan->plan.files.reserve(ListingReserve);
            scan->plan.destListed.reserve(ListingReserve);
        }
    }
    return scan;
}

// The walk then finds them read when it gets there instead of waiting for
// them. A folder whose scan is not done yet keeps what is below it for a
// later look; the walk's own next folders come first, those of the levels
// above it after them.
void ReadAhead::PrimeAhead(const std::vector<SubFolders*>& levels, std::size_t firstAtDeepest) {
    if (!queue_.Pool() || options_.topFolderOnly || scansAhead_ >= AheadRefill) return;
    handing_.clear();
    for (auto level = levels.rbegin(); level != levels.rend() && !AheadFull(); ++level) {
        std::deque<FolderPair>& ahead = (*level)->ahead;
        // Above the deepest level, the first is the folder the walk is in.
        for (std::size_t index = level == levels.rbegin() ? firstAtDeepest : 1;
             index < ahead.size() && !AheadFull(); ++index) {
            FolderPair& folder = ahead[index];
            // Once the walk has opened it, its handles are the folder's.
            if (folder.scan) PrimeBelow(*folder.scan, folder.src ? &folder : nullptr);
        }
    }
    // Behind the files queued before them, which the walk needs first.
    HandOutScans(handing_, false);
}

// What the scan found is read only once it is done.
void ReadAhead::PrimeBelow(FolderScan& scan, const FolderPair* opened) {
    if (scan.state.Load() != 2 || scan.srcError != 0 || !scan.list || scan.listError != 0 ||
        scan.outOfMemory) {
        return;
    }
    const std::shared_ptr<FolderHandle>& src = opened ? opened->src : scan.src;
    const std::shared_ptr<FolderHandle>& dst = opened ? opened->dst : scan.dst;
    if (!src) return;
    if (scan.primed.empty()) scan.primedDst = dst.get();
    const std::size_t wanted = std::min(scan.folders.size(), ScanWindow);
    while (scan.primed.size() < wanted && !AheadFull()) {
        const FolderEntry& entry = scan.source[scan.folders[scan.primed.size()]];
        handing_.push_back(scan.primed.emplace_back(MakeScan(src, dst, entry.name)));
    }
    for (const std::shared_ptr<FolderScan>& child : scan.primed) {
        if (AheadFull()) break;
        PrimeBelow(*child, nullptr);
    }
}

// Room for the two handles of each, and for the next one the walk must open itself.
bool ReadAhead::AheadFull() const {
    const std::size_t ahead = scansAhead_ + handing_.size();
    return ahead >= AheadWindow || ahead >= handles_.ScanLimit() || !handles_.HasRoom(4);
}

// They were made from the same listing, in its order, below the same
// handles; once the destination side has been opened again they are of no use.
void ReadAhead::AdoptPrimed(FolderPair& pair, SubFolders& subs) {
    if (pair.primed.empty()) return;
    bool same = pair.primedDst == pair.dst.get() && pair.primed.size() <= subs.names.size();
    for (std::size_t index = 0; same && index < pair.primed.size(); ++index) {
        same = pair.primed[index]->name == subs.names[index];
    }
    if (!same) {
        DropScans(pair.primed);
        return;
    }
    for (std::shared_ptr<FolderScan>& scan : pair.primed) {
        FolderPair& child = subs.ahead.emplace_back();
        child.scan = std::move(scan);
        PrepareSubFolder(pair, subs.names[subs.next++], child);
    }
    pair.primed.clear();
}

// Primed scans nobody takes: they may still run, and their handles go then.
void ReadAhead::DropPrimed(FolderPair& folder) {
    DropScans(folder.primed);
    if (folder.scan) DropScans(folder.scan->primed);
}

void ReadAhead::DropScans(std::vector<std::shared_ptr<FolderScan>>& scans) {
    for (const auto& scan : scans) {
        DropScans(scan->primed);
        if (scan->submitted) --scansAhead_;
    }
    scans.clear();
}

// Hands the scans of subs.ahead from `first` on to the workers at once.
void ReadAhead::SubmitScans(SubFolders& subs, std::size_t first) {
    if (first == subs.ahead.size()) return;
    handing_.clear();
    for (std::size_t index = first; index < subs.ahead.size(); ++index) handing_.push_back(subs.ahead[index].scan);
    HandOutScans(handing_, true);
}

// Queues the scans under one lock; ones that could not be queued are left
// for the walk, which scans them itself when it gets there.
void ReadAhead::HandOutScans(const std::vector<std::shared_ptr<FolderScan>>& scans, bool urgent) {
    try {
        scanTasks_.clear();
        for (const auto& scan : scans) scanTasks_.emplace_back([this, scan] { RunScan(*scan); });
        queue_.Pool()->SubmitAll(scanTasks_, urgent);
    } catch (const std::exception&) {
        scanTasks_.clear();
        return;
    }
    for (const auto& scan : scans) scan->submitted = true;
    scansAhead_ += scans.size();
}

// Opens and lists one sub-folder on both sides; does nothing when another
// thread has taken it. Touches nothing but `scan`: runs on any thread.
void ReadAhead::RunScan(FolderScan& scan) const {
    std::uint32_t expected = 0;
    if (!scan.state.Value().compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
    try {
        scan.srcError = OpenInto(*scan.parentSrc, scan.name, scan.src);
        if (scan.srcError == 0) {
            scan.srcModeKnown = scan.src->ReadStatus(scan.srcIdentity, scan.srcMode, &scan.srcModified) == 0;
            if (Writes()) scan.src->PrepareAsSource();
            if (scan.list) scan.listError = scan.src->ReadEntries(scan.source);
            for (std::uint32_t index = 0; index < scan.source.size(); ++index) {
                if (scan.source[index].kind == EntryKind::Folder) scan.folders.push_back(index);
            }
        }
        if (scan.srcError == 0 && scan.parentDst) {
            ScanDestination(scan);
        } else {
            scan.dst.reset();  // made for a side that is not opened
        }
    } catch (const std::exception&) {
        // Out of memory: the walk ends the run when it gets here.
        scan.outOfMemory = true;
        scan.source.clear();
        scan.dest.clear();
        scan.destListed = false;
        scan.plan.ready = false;
        scan.folders.clear();
        if (scan.srcError == 0) scan.listError = ENOMEM;
    }
    scan.parentSrc.reset();
    scan.parentDst.reset();
    // A wake-up call only when the walk sleeps on it.
    if (scan.state.Value().exchange(2, std::memory_order_release) == 3) scan.state.Wake(INT_MAX);
}

void ReadAhead::ScanDestination(FolderScan& scan) const {
    scan.dstError = OpenInto(*scan.parentDst, scan.name, scan.dst);
    if (scan.dst && Writes()) {
        FolderIdentity ignored;
        scan.dstModeKnown = scan.dst->ReadStatus(ignored, scan.dstMode) == 0;
        scan.dst->PrepareAsDestination();
    }
    if (!scan.dst || !scan.list || scan.listError != 0) return;
    scan.destListError = scan.dst->ReadEntries(scan.dest);
    scan.destListed = true;
    scan.destTemporaries = Listing::HasTemporaries(scan.dest);
    if (scan.destListError == 0 && planFiles_) PlanFiles(selection_, scan.source, scan.dest, scan.plan);
}

// Only a run that writes finishes folders: the rest want no more of the scan.
bool ReadAhead::Writes() const { return !options_.dryRun && !options_.listOnly; }

void ReadAhead::TakeOver(FolderScan& scan) {
    RunScan(scan);
    // A worker has it: the walk says it sleeps until it is done, and does.
    std::atomic<std::uint32_t>& state = scan.state.Value();
    for (std::uint32_t seen = state.load(std::memory_order_acquire); seen != 2;
         seen = state.load(std::memory_order_acquire)) {
        if (seen == 1 && !state.compare_exchange_strong(seen, 3, std::memory_order_acquire)) continue;
        scan.state.Wait(3);
    }
    if (scan.submitted) --scansAhead_;
}
