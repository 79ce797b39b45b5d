#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/RunOptions.h"
#include "engine/RunTypes.h"
#include "engine/Selection.h"
#include "engine/TransferQueue.h"
#include "engine/WalkHandles.h"

// The sub-folders of the walk opened and listed on both sides ahead of it,
// by the workers, within a window of each folder and a limit of the whole
// walk; the walk takes each scan over when it gets there, or makes it
// itself when no worker has.
class ReadAhead {
public:
    ReadAhead(const RunOptions& options, const Selection& selection, WalkHandles& handles, TransferQueue& queue)
        : options_(options), selection_(selection), handles_(handles), queue_(queue) {}

    // `planFiles`: the scans also plan the files of what they list.
    void Begin(bool planFiles);
    // Hands the next sub-folders of `parent` to the workers.
    void ScanAhead(FolderPair& parent, SubFolders& subs);
    void PrepareSubFolder(FolderPair& parent, const std::string& name, FolderPair& child) const;
    // Hands out the scans of the folders the walk comes to next, in its
    // order: below the sub-folders ahead of it on every level of `levels`
    // (the walk's own, the deepest last; there from `firstAtDeepest` on),
    // the sub-folders of each one already listed, and theirs once they are
    // listed, up to a window of scans ahead.
    void PrimeAhead(const std::vector<SubFolders*>& levels, std::size_t firstAtDeepest);
    // Takes the primed scans as the first of `subs`.
    void AdoptPrimed(FolderPair& pair, SubFolders& subs);
    // Drops the scans primed below `folder`, its scan's included.
    void DropPrimed(FolderPair& folder);
    // Waits for the scan, or makes it here when no worker has taken it yet,
    // and counts it as walked.
    void TakeOver(FolderScan& scan);

private:
    std::shared_ptr<FolderScan> MakeScan(const std::shared_ptr<FolderHandle>& parentSrc,
                                         const std::shared_ptr<FolderHandle>& parentDst,
                                         const std::string& name) const;
    // Primes below `scan` and below what it primed; `opened`: the folder
    // the walk made of it, whose handles it now has.
    void PrimeBelow(FolderScan& scan, const FolderPair* opened);
    bool AheadFull() const;
    void DropScans(std::vector<std::shared_ptr<FolderScan>>& scans);
    void SubmitScans(SubFolders& subs, std::size_t first);
    void HandOutScans(const std::vector<std::shared_ptr<FolderScan>>& scans, bool urgent);
    void RunScan(FolderScan& scan) const;
    void ScanDestination(FolderScan& scan) const;
    bool Writes() const;

    const RunOptions& options_;
    const Selection& selection_;
    WalkHandles& handles_;
    TransferQueue& queue_;
    bool planFiles_ = false;
    std::size_t scansAhead_ = 0;  // sub-folders handed out for scanning, not yet walked
    std::vector<std::shared_ptr<FolderScan>> handing_;  // reused by SubmitScans
    std::vector<std::function<void()>> scanTasks_;      // reused by HandOutScans
};
