#pragma once

#include <string>
#include <vector>

#include "engine/FolderVisitor.h"
#include "engine/ReadAhead.h"
#include "engine/RunObserver.h"
#include "engine/RunOptions.h"
#include "engine/RunProgress.h"
#include "engine/RunTally.h"
#include "engine/RunTypes.h"
#include "engine/Selection.h"
#include "engine/TransferQueue.h"
#include "engine/WalkHandles.h"

// The walk of a run: both sides of each folder listed (by the read-ahead
// or here), its files in one pass, then its sub-folders in listing order,
// each opened without following a link; the visitor decides what becomes
// of every folder and file. The walk shows where it is and asks whether to
// stop before each folder.
class FolderWalk {
public:
    FolderWalk(const RunOptions& options, const Selection& selection, const RunRoots& roots, WalkHandles& handles,
               ReadAhead& readAhead, TransferQueue& queue, RunTally& tally, RunProgress& progress)
        : options_(options), selection_(selection), roots_(roots), handles_(handles), readAhead_(readAhead),
          queue_(queue), tally_(tally), progress_(progress) {}

    // `planFiles`: folders whose destination side is open go to the
    // workers whole. False when the walk ended early.
    bool Walk(FolderPair& root, FolderVisitor& visitor, RunObserver& observer, bool planFiles);
    // Whether the walk ended because the user confirmed the abort question.
    bool Aborted() const { return queue_.Aborted(); }

private:
    bool WalkFolder(FolderPair& pair, bool isRoot);
    bool VisitFolder(FolderPair& pair, bool isRoot);
    bool MayGoOn();
    bool ReadFolder(FolderPair& pair, std::vector<FolderEntry>& source, std::vector<FolderEntry>& dest,
                    FilePlan& plan);
    bool TakeScan(FolderPair& pair, std::vector<FolderEntry>& source, std::vector<FolderEntry>& dest,
                  FilePlan& plan, int& listError, int& destError);
    void CollectSubFolders(FolderPair& pair, const std::vector<FolderEntry>& source, SubFolders& subs);
    bool WalkFiles(FolderPair& pair, const std::vector<FolderEntry>& source, const std::vector<FolderEntry>& dest,
                   FilePlan& plan);
    bool WalkSubFolders(FolderPair& pair, SubFolders& subs);
    bool OpenSubFolder(FolderPair& parent, FolderPair& child);
    void OpenDestination(FolderPair& parent, FolderPair& child, FolderScan& scan);
    bool IsDestinationRoot(const FolderPair& pair) const;
    void ReportUndetermined(const FolderPair& pair, const std::string& name);

    const RunOptions& options_;
    const Selection& selection_;
    const RunRoots& roots_;
    WalkHandles& handles_;
    ReadAhead& readAhead_;
    TransferQueue& queue_;
    RunTally& tally_;
    RunProgress& progress_;
    FolderVisitor* visitor_ = nullptr;
    RunObserver* observer_ = nullptr;
    bool planFiles_ = false;
    std::string progressPath_;  // the path of each file shown, in a buffer kept for all
    std::vector<SubFolders*> levels_;  // the sub-folders of each folder the walk is in, the deepest last
};
