#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/EntryRemover.h"
#include "engine/FileTransfer.h"
#include "engine/RunObserver.h"
#include "engine/RunOptions.h"
#include "engine/RunTypes.h"
#include "engine/TransferQueue.h"

// The destination side of a mirroring run: what the source no longer has
// (the orphans) is removed, into the trash when asked for, and only what a
// preview showed when the caller limits the removals. Also clears what an
// interrupted copy of this program left behind.
class Mirror {
public:
    Mirror(const RunOptions& options, TransferQueue& queue, EntryRemover& remover, const FileTransfer& transfer)
        : options_(options), queue_(queue), remover_(remover), transfer_(transfer) {}

    void Begin(RunObserver& observer);
    // Removes, on this thread and before any sub-folder is looked at, the
    // destination files without a source file of that name and the
    // destination folders without any source entry of that name. False
    // when the run ends.
    bool RemoveOrphans(FolderPair& pair, const std::vector<FolderEntry>& source,
                       const std::vector<FolderEntry>& dest);
    // Temporary files of this program's naming are what an interrupted copy
    // left behind: no user's file, so they go without a report.
    void RemoveStaleTemporaries(FolderPair& pair, const std::vector<FolderEntry>& dest);
    // The one question of a run about deleting for good what no trash can
    // take, asked the first time only; whether the user agreed.
    bool MayDeleteForGood();

private:
    static const FolderEntry* Counterpart(const std::vector<FolderEntry>& source, const std::string& name,
                                          bool caseBlind);
    void RemoveOrphanFiles(FolderPair& pair, const std::vector<FolderEntry>& source,
                           const std::vector<FolderEntry>& dest, bool caseBlind, const FolderEntry*& handling);
    void RemoveOrphanFolders(FolderPair& pair, const std::vector<FolderEntry>& source,
                             const std::vector<FolderEntry>& dest, bool caseBlind, const FolderEntry*& handling);
    void RemoveOrphan(FolderPair& pair, const std::string& name, bool isFolder, bool inTheWay);
    void PlanRemoval(FolderPair& pair, FileOutcome&& removal);

    const RunOptions& options_;
    TransferQueue& queue_;
    EntryRemover& remover_;
    const FileTransfer& transfer_;
    RunObserver* observer_ = nullptr;
    std::unordered_set<std::string> allowed_;
};
