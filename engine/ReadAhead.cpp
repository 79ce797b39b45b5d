#include "engine/ReadAhead.h"

#include "engine/CopyWorkerPool.h"
#include "engine/FileLoop.h"
#include "engine/Listing.h"

namespace {

// Sub-folders of one folder scanned ahead of the walk: enough to keep the
// workers busy while the walk is in the folder before them.
const std::size_t ScanWindow = 32;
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

// The walk then finds them read when it gets there instead of waiting for them.
void ReadAhead::PrimeSubFolders(FolderPair& folder) {
    if (options_.topFolderOnly || !folder.scan || !folder.primed.empty()) return;
    const FolderScan& scan = *folder.scan;
    if (scan.state.load(std::memory_order_acquire) != 2 || scan.srcError != 0 || !scan.list || scan.listError != 0) {
        return;
    }
    for (const std::uint32_t index : scan.folders) {
        if (folder.primed.size() >= ScanWindow || scansAhead_ + folder.primed.size() >= handles_.ScanLimit() ||
            !handles_.HasRoom(4)) {
            break;
        }
        folder.primed.push_back(MakeScan(scan.src, scan.dst, scan.source[index].name));
    }
    if (folder.primed.empty()) return;
    folder.primedDst = scan.dst.get();
    HandOutScans(folder.primed);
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
        DropPrimed(pair);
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
    for (const auto& scan : folder.primed) {
        if (scan->submitted) --scansAhead_;
    }
    folder.primed.clear();
}

// Hands the scans of subs.ahead from `first` on to the workers at once.
void ReadAhead::SubmitScans(SubFolders& subs, std::size_t first) {
    if (first == subs.ahead.size()) return;
    handing_.clear();
    for (std::size_t index = first; index < subs.ahead.size(); ++index) handing_.push_back(subs.ahead[index].scan);
    HandOutScans(handing_);
}

// Queues the scans under one lock; ones that could not be queued are left
// for the walk, which scans them itself when it gets there.
void ReadAhead::HandOutScans(const std::vector<std::shared_ptr<FolderScan>>& scans) {
    try {
        scanTasks_.clear();
        for (const auto& scan : scans) scanTasks_.emplace_back([this, scan] { RunScan(*scan); });
        queue_.Pool()->SubmitAll(scanTasks_, true);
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
    int expected = 0;
    if (!scan.state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
    try {
        scan.srcError = OpenInto(*scan.parentSrc, scan.name, scan.src);
        if (scan.srcError == 0) {
            scan.srcModeKnown = scan.src->ReadStatus(scan.srcIdentity, scan.srcMode, &scan.srcModified) == 0;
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
    scan.state.store(2, std::memory_order_release);
    scan.state.notify_all();
}

void ReadAhead::ScanDestination(FolderScan& scan) const {
    scan.dstError = OpenInto(*scan.parentDst, scan.name, scan.dst);
    if (scan.dst && !options_.dryRun && !options_.listOnly) {
        FolderIdentity ignored;
        scan.dstModeKnown = scan.dst->ReadStatus(ignored, scan.dstMode) == 0;
    }
    if (!scan.dst || !scan.list || scan.listError != 0) return;
    scan.destListError = scan.dst->ReadEntries(scan.dest);
    scan.destListed = true;
    scan.destTemporaries = Listing::HasTemporaries(scan.dest);
    if (scan.destListError == 0 && planFiles_) PlanFiles(selection_, scan.source, scan.dest, scan.plan);
}

void ReadAhead::TakeOver(FolderScan& scan) {
    RunScan(scan);
    for (int seen = scan.state.load(std::memory_order_acquire); seen != 2;
         seen = scan.state.load(std::memory_order_acquire)) {
        scan.state.wait(seen, std::memory_order_acquire);
    }
    if (scan.submitted) --scansAhead_;
}
