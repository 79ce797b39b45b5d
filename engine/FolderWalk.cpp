#include "engine/FolderWalk.h"

#include <algorithm>
#include <new>

#include "engine/FileLoop.h"
#include "engine/Listing.h"

bool FolderWalk::Walk(FolderPair& root, FolderVisitor& visitor, RunObserver& observer, bool planFiles) {
    visitor_ = &visitor;
    observer_ = &observer;
    planFiles_ = planFiles;
    levels_.clear();
    return WalkFolder(root, true);
}

// Every level catches what escapes its own steps, so the failure names the
// folder that was being handled and the levels above end as after an abort.
bool FolderWalk::WalkFolder(FolderPair& pair, bool isRoot) {
    try {
        return VisitFolder(pair, isRoot);
    } catch (const std::exception& error) {
        pair.listing.reset();  // the outcomes that still need it keep it
        return queue_.EndRun(FailureKind::ReadFolder, pair.srcPath, nullptr, error, false);
    }
}

bool FolderWalk::VisitFolder(FolderPair& pair, bool isRoot) {
    observer_->ShowProgress(pair.srcPath);
    if (!MayGoOn()) return false;
    if (!selection_.IsFolderSelected(pair.srcPath, isRoot)) return true;
    if (!pair.src) return true;  // a source root that does not exist

    // Shared with the outcomes of its files, which keep it as long as they need it.
    auto listing = std::make_shared<SourceFolder>();
    listing->path = pair.srcPath;
    std::vector<FolderEntry>& source = listing->entries;
    pair.listing = std::move(listing);
    std::vector<FolderEntry> dest;
    FilePlan plan;
    if (!ReadFolder(pair, source, dest, plan)) return !queue_.Stopped();
    // Whichever way the walk of this folder ends, the visitor hears of its end.
    struct Leave {
        FolderVisitor& visitor;
        FolderPair& pair;
        ~Leave() { visitor.LeaveFolder(pair); }
    } leave{*visitor_, pair};
    visitor_->EnterFolder(pair);
    SubFolders subs;
    // The sub-folders are read while this folder's files are decided.
    if (!options_.topFolderOnly) CollectSubFolders(pair, source, subs);
    visitor_->BeforeFiles(pair, source, dest);
    if (!WalkFiles(pair, source, dest, plan)) return false;
    if (options_.mirror && !visitor_->VisitOrphans(pair, source, dest)) return false;
    if (queue_.Stopped()) return false;
    if (options_.topFolderOnly) return true;
    pair.listing.reset();
    dest.clear();
    if (!WalkSubFolders(pair, subs)) return false;
    pair.contentsWalked = true;
    return true;
}

// The abort question comes after every box of the work before it; folders
// that wait for their final bits keep a descriptor each.
bool FolderWalk::MayGoOn() {
    if (!queue_.HeedAbort()) return false;
    const std::size_t limit = handles_.ScanLimit();
    if (queue_.BitsWaiting() != 0 && queue_.BitsWaiting() >= limit) {
        if (!queue_.ApplyFinished()) return false;
        if (queue_.BitsWaiting() != 0 && queue_.BitsWaiting() >= limit && !queue_.FinishCopies()) return false;
    }
    return true;
}

void FolderWalk::CollectSubFolders(FolderPair& pair, const std::vector<FolderEntry>& source, SubFolders& subs) {
    for (const FolderEntry& e : source) {
        if (e.kind == EntryKind::Folder) subs.names.push_back(e.name);
    }
    readAhead_.AdoptPrimed(pair, subs);
    readAhead_.ScanAhead(pair, subs);
}

// Both sides' listings of `pair`: its scan's, or read now (the roots, and a
// destination side opened again since the scan), and the scan's plan of the
// files when it was made from these listings. False when nothing of the
// source side is known: then no destination entry may be judged an orphan.
bool FolderWalk::ReadFolder(FolderPair& pair, std::vector<FolderEntry>& source, std::vector<FolderEntry>& dest,
                            FilePlan& plan) {
    int listError = 0;
    int destError = 0;
    const bool destRead = pair.scan ? TakeScan(pair, source, dest, plan, listError, destError) : false;
    if (!pair.scan) listError = pair.src->ReadEntries(source);
    if (pair.scan) {
        pair.primed = std::move(pair.scan->primed);
        pair.primedDst = pair.scan->primedDst;
    }
    pair.scan.reset();
    if (listError != 0 && listError != ENOENT) {
        queue_.ReportFailure(FailureKind::ReadFolder, pair.srcPath, listError);
        return false;
    }
    if (pair.dst && !destRead) {
        destError = pair.dst->ReadEntries(dest);
        pair.destTemporaries = Listing::HasTemporaries(dest);
    }
    if (pair.dst && destError != 0) {
        queue_.ReportFailure(FailureKind::ReadFolder, pair.dstPath, destError);
        pair.dstError = destError;
        pair.dstFailureRecorded = true;
        pair.dst.reset();
        dest.clear();
        plan.ready = false;
    }
    return true;
}

// Takes the scan's listings and their errors; true when it holds the
// destination side's too (and the plan made from both).
bool FolderWalk::TakeScan(FolderPair& pair, std::vector<FolderEntry>& source, std::vector<FolderEntry>& dest,
                          FilePlan& plan, int& listError, int& destError) {
    FolderScan& scan = *pair.scan;
    listError = scan.listError;
    source.swap(scan.source);
    if (!scan.destListed || !pair.dst) return false;
    destError = scan.destListError;
    dest.swap(scan.dest);
    pair.destTemporaries = scan.destTemporaries;
    std::swap(plan, scan.plan);
    return true;
}

// An entry whose kind cannot be told may be a file: never skipped in
// silence. Without a path to show for each file, the folder's plan replaces
// the pass.
bool FolderWalk::WalkFiles(FolderPair& pair, const std::vector<FolderEntry>& source,
                           const std::vector<FolderEntry>& dest, FilePlan& plan) {
    const FolderEntry* handling = nullptr;  // the entry an error is about, once the pass has one
    try {
        if (pair.dst && planFiles_) {
            if (!plan.ready) PlanFiles(selection_, source, dest, plan);
            if (plan.ready) return visitor_->VisitPlanned(pair, plan);
        }
        const auto undetermined = [&](std::uint32_t index) {
            handling = &source[index];
            ReportUndetermined(pair, handling->name);
            return true;
        };
        return ForEachFile(source, dest, undetermined, [&](std::uint32_t index, bool destListed) {
            handling = &source[index];
            if (observer_->ShowsEachPath()) {
                Listing::JoinInto(progressPath_, pair.srcPath, handling->name);
                observer_->ShowProgress(progressPath_);
            }
            progress_.CountWalked(1);
            if (selection_.IsEndingSelected(handling->name)) {
                visitor_->VisitFile(pair, index, destListed);
            } else {
                progress_.CountSettled(1);
            }
            tally_.CountFiles(1);
            return queue_.FinishIfMany();
        });
    } catch (const std::exception& error) {
        // The files before the failure are finished and reported first.
        if (!handling) return queue_.EndRun(FailureKind::ReadFolder, pair.srcPath, nullptr, error, true);
        return queue_.EndRun(FailureKind::Copy, pair.srcPath, &handling->name, error, true);
    }
}

void FolderWalk::ReportUndetermined(const FolderPair& pair, const std::string& name) {
    std::string path;
    Listing::JoinInto(path, pair.srcPath, name);
    const int error = pair.src->Status(name).error;
    queue_.ReportFailure(FailureKind::Copy, path, error != 0 ? error : EIO);
}

bool FolderWalk::WalkSubFolders(FolderPair& pair, SubFolders& subs) {
    levels_.push_back(&subs);
    struct Leave {
        std::vector<SubFolders*>& levels;
        ~Leave() { levels.pop_back(); }
    } leave{levels_};
    while (!subs.ahead.empty() || subs.next < subs.names.size()) {
        if (subs.ahead.empty()) {
            // Not opened again (a failure of its own): its other sub-folders cannot be reached.
            if (!pair.src) break;
            if (!handles_.MakeRoom(2)) return false;
            readAhead_.PrepareSubFolder(pair, subs.names[subs.next++], subs.ahead.emplace_back());
        }
        FolderPair& child = subs.ahead.front();
        const bool walk = OpenSubFolder(pair, child) && !IsDestinationRoot(child);
        if (queue_.Stopped()) return false;
        readAhead_.ScanAhead(pair, subs);
        // What comes after this one is read while the walk is below it.
        readAhead_.PrimeAhead(levels_, walk ? 0 : 1);
        if (walk) {
            handles_.EnterChain(child);
            const bool walked = WalkFolder(child, false);
            handles_.LeaveChain();
            if (!walked) return false;
            // Let go while the walk was deep below: needed again for the next sub-folders.
            handles_.Reopen(pair, false);
            handles_.Reopen(pair, true);
        }
        readAhead_.DropPrimed(child);
        subs.ahead.pop_front();
    }
    return true;
}

// Takes over a sub-folder's scan. False when there is nothing to walk: it
// is gone, or it became a link or a file since it was listed (never
// followed), or it cannot be opened (a failure).
bool FolderWalk::OpenSubFolder(FolderPair& parent, FolderPair& child) {
    FolderScan& scan = *child.scan;
    readAhead_.TakeOver(scan);
    if (scan.outOfMemory) return queue_.EndRun(FailureKind::ReadFolder, child.srcPath, nullptr, std::bad_alloc(), false);
    if (scan.srcError != 0) {
        if (scan.srcError != ENOENT && scan.srcError != ENOTDIR && scan.srcError != ELOOP) {
            queue_.ReportFailure(FailureKind::ReadFolder, child.srcPath, scan.srcError);
        }
        child.scan.reset();
        return false;
    }
    child.src = std::move(scan.src);
    child.srcIdentity = scan.srcIdentity;
    child.srcMode = scan.srcMode;
    child.srcModeKnown = scan.srcModeKnown;
    child.srcModified = scan.srcModified;
    OpenDestination(parent, child, scan);
    return true;
}

void FolderWalk::OpenDestination(FolderPair& parent, FolderPair& child, FolderScan& scan) {
    const auto& removed = parent.removedNames;
    if (!parent.dst || std::find(removed.begin(), removed.end(), child.name) != removed.end()) {
        // A dry run leaves the entry it would have removed: the real run finds nothing there.
        child.dstError = ENOENT;
    } else if (scan.dstError == 0 || scan.dstError == ENOENT) {
        child.dstError = scan.dstError;
        child.dst = std::move(scan.dst);
        child.dstMode = scan.dstMode;
        child.dstModeKnown = scan.dstModeKnown;
    } else {
        // Something else stood there when it was scanned; the removals of
        // this folder may have cleared it since.
        FolderHandle dst;
        child.dstError = parent.dst->OpenChild(child.name, dst);
        if (child.dstError == 0) {
            child.dst = handles_.NewHandle(std::move(dst));
            FolderIdentity ignored;
            child.dstModeKnown = child.dst->ReadStatus(ignored, child.dstMode) == 0;
        }
    }
}

// The destination inside the source is never walked: the same text, or the
// same folder reached by another spelling.
bool FolderWalk::IsDestinationRoot(const FolderPair& pair) const {
    if (pair.srcPath == roots_.destination) return true;
    return roots_.hasDestIdentity && pair.srcIdentity == roots_.destIdentity;
}
