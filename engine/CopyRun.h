#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/FileSystemObject.h"
#include "engine/DestinationFolders.h"
#include "engine/EntryRemover.h"
#include "engine/FileTransfer.h"
#include "engine/FolderVisitor.h"
#include "engine/FolderWalk.h"
#include "engine/Mirror.h"
#include "engine/ReadAhead.h"
#include "engine/RunObserver.h"
#include "engine/RunOptions.h"
#include "engine/RunProgress.h"
#include "engine/RunTally.h"
#include "engine/RunTypes.h"
#include "engine/Selection.h"
#include "engine/TransferQueue.h"
#include "engine/WalkHandles.h"

// One backup run with its parts joined: the roots checked and opened, the
// walk, the decision and transfer of each file, the mirror's removals, and
// one flush of the destination at the end. It counts into the tally it is
// given and asks and tells through the observer.
//
// A run goes through these states: roots prepared (or refused, touching
// nothing), descriptors planned, roots opened, workers started, the walk
// (each folder: listed, its files, its orphans, its sub-folders), the work
// in hand finished and applied, the destination flushed.
class CopyRun final : private FolderVisitor {
public:
    CopyRun(const RunOptions& options, RunTally& tally, RunProgress& progress);

    // False when the run was refused, aborted or had any failure.
    bool Run(RunObserver& observer);
    // Why the run was refused before it touched anything; empty when it was not.
    const std::string& RefusalReason() const { return refusal_; }
    bool Aborted() const { return queue_.Aborted(); }

private:
    bool Execute(FolderPair& root, RunObserver& observer);
    bool FinishAll();
    bool PrepareRoots();
    void OpenRoots(FolderPair& root);
    void StartWorkers();
    void FlushDestination(const FolderPair& root);

    void EnterFolder(FolderPair& pair) override;
    void BeforeFiles(FolderPair& pair, const std::vector<FolderEntry>& source,
                     const std::vector<FolderEntry>& dest) override;
    void AskBeforeReplacingForGood(FolderPair& pair, const std::vector<FolderEntry>& source,
                                   const std::vector<FolderEntry>& dest);
    void VisitFile(FolderPair& pair, std::uint32_t index, bool destListed) override;
    bool VisitPlanned(FolderPair& pair, FilePlan& plan) override;
    bool VisitOrphans(FolderPair& pair, const std::vector<FolderEntry>& source,
                      const std::vector<FolderEntry>& dest) override;
    void LeaveFolder(FolderPair& pair) noexcept override;
    void CheckFile(FolderPair& pair, FileOutcome&& outcome);
    static bool IsAbsent(int error);
    static int UnreadableCopyFolder(const FolderPair& pair);

    const RunOptions& options_;
    RunTally& tally_;
    RunProgress& progress_;
    RunRoots roots_;
    std::string refusal_;
    Selection selection_;
    EntryRemover remover_;
    HardLinks hardLinks_;
    FileTransfer transfer_;
    TransferQueue queue_;
    WalkHandles handles_;
    ReadAhead readAhead_;
    DestinationFolders folders_;
    Mirror mirror_;
    FolderWalk walk_;
};
