#include "engine/Mirror.h"

#include "app/TrashCan.h"
#include "engine/Listing.h"

void Mirror::Begin(RunObserver& observer) {
    observer_ = &observer;
    allowed_.clear();
    if (options_.removalAllowList) allowed_.insert(options_.removalAllowList->begin(), options_.removalAllowList->end());
}

bool Mirror::RemoveOrphans(FolderPair& pair, const std::vector<FolderEntry>& source,
                           const std::vector<FolderEntry>& dest) {
    if (!pair.dst) return true;
    const FolderEntry* handling = nullptr;
    try {
        // On a drive that ignores case, "a.txt" there is the copy of "A.TXT"
        // here (renamed since, or refused): never an orphan.
        const bool caseBlind = pair.dst->IgnoresCase();
        RemoveOrphanFiles(pair, source, dest, caseBlind, handling);
        RemoveOrphanFolders(pair, source, dest, caseBlind, handling);
    } catch (const std::exception& error) {
        return queue_.EndRun(FailureKind::Remove, pair.dstPath, handling ? &handling->name : nullptr, error, false);
    }
    return !queue_.Stopped();
}

const FolderEntry* Mirror::Counterpart(const std::vector<FolderEntry>& source, const std::string& name,
                                       bool caseBlind) {
    const FolderEntry* found = Listing::Find(source, name);
    return found || !caseBlind ? found : Listing::FindIgnoringCase(source, name);
}

void Mirror::RemoveOrphanFiles(FolderPair& pair, const std::vector<FolderEntry>& source,
                               const std::vector<FolderEntry>& dest, bool caseBlind, const FolderEntry*& handling) {
    for (const FolderEntry& e : dest) {
        if (!Listing::IsCopiedAsFile(e.kind) || Listing::IsHidden(e.name)) continue;
        const FolderEntry* counterpart = Counterpart(source, e.name, caseBlind);
        if (counterpart && (Listing::IsCopiedAsFile(counterpart->kind) || Listing::IsUndetermined(*counterpart))) {
            continue;
        }
        handling = &e;
        // A source folder of that name is walked next: its way must be clear by then.
        RemoveOrphan(pair, e.name, false, counterpart != nullptr);
    }
}

// Any entry of that name in the source, of whatever kind, is a counterpart
// (a link, to a folder or not, went with the files).
void Mirror::RemoveOrphanFolders(FolderPair& pair, const std::vector<FolderEntry>& source,
                                 const std::vector<FolderEntry>& dest, bool caseBlind,
                                 const FolderEntry*& handling) {
    for (const FolderEntry& e : dest) {
        if (e.kind != EntryKind::Folder) continue;
        if (Counterpart(source, e.name, caseBlind)) continue;
        handling = &e;
        RemoveOrphan(pair, e.name, true, false);
    }
}

// Queues one removal: on a worker beside the copies into the same folder
// (which write only names the source has), or here when the walk is about to
// enter a source folder of the same name.
void Mirror::RemoveOrphan(FolderPair& pair, const std::string& name, bool isFolder, bool inTheWay) {
    FileOutcome removal;
    Listing::JoinInto(removal.path, pair.dstPath, name);
    // Only what a preview showed goes; anything else stays as it is.
    if (options_.check) {
        removal.result.kind = FileResult::Kind::Extra;
        queue_.QueueFinished(std::move(removal));
        return;
    }
    if (options_.removalAllowList && allowed_.count(removal.path) == 0) return;
    // The trash of a disk whose top the destination is holds no user's
    // backup, but what a run put there: removals, or copies written over.
    if ((options_.useTrash || options_.keepOverwritten) && isFolder && TrashCan::IsTopDirTrashName(name)) return;
    removal.result.kind = FileResult::Kind::Removed;
    removal.isFolder = isFolder;
    removal.name = name;
    if (options_.dryRun) {
        PlanRemoval(pair, std::move(removal));
        return;
    }
    // The question about a trash that cannot be used comes from this thread.
    if (remover_.RemovesToTrash() && !remover_.IsAsked() && !pair.trashChecked) {
        pair.trashChecked = true;  // once a folder: its entries share one file system
        if (!remover_.IsTrashAvailableFor(*pair.dst, pair.dstPath)) MayDeleteForGood();
    }
    removal.task.kind = FileTask::Kind::Remove;
    removal.task.folderPath = pair.dstPath;
    removal.task.into = pair.dst.get();
    if (inTheWay || !queue_.Pool()) {
        transfer_.Run(removal);
        queue_.QueueFinished(std::move(removal));
        return;
    }
    queue_.CountDiskChange();
    queue_.Queue(std::move(removal), nullptr, pair.dst);
}

// What the run itself would leave, the preview shows as left.
void Mirror::PlanRemoval(FolderPair& pair, FileOutcome&& removal) {
    if (const int mounted = removal.isFolder ? pair.dst->HoldsMount(removal.name) : 0; mounted != 0) {
        queue_.ReportFailure(FailureKind::Remove, removal.path, mounted);
        return;
    }
    // What the folder holds goes with it; the count comes from the folder itself.
    if (removal.isFolder) pair.dst->CountTree(removal.name, removal.removed.inside);
    pair.removedNames.push_back(removal.name);
    queue_.QueueFinished(std::move(removal));
}

// Asked once a run, before the first removal that no trash can take; the
// question comes after every box of the work before it.
bool Mirror::MayDeleteForGood() {
    if (!remover_.IsAsked()) {
        queue_.FinishCopies();
        remover_.SetAnswer(observer_->ConfirmDeleteForGood());
    }
    return remover_.MayDeleteForGood();
}

void Mirror::RemoveStaleTemporaries(FolderPair& pair, const std::vector<FolderEntry>& dest) {
    for (const FolderEntry& e : dest) {
        if (Listing::IsCopiedAsFile(e.kind) && FolderHandle::IsTemporaryName(e.name)) {
            pair.dst->RemoveFile(e.name);
            queue_.MarkWritten();
        }
    }
}
