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
        for (const FolderEntry& e : dest) {
            if (e.target != EntryKind::File || Listing::IsHidden(e.name)) continue;
            const FolderEntry* counterpart = Listing::Find(source, e.name);
            if (counterpart && (counterpart->target == EntryKind::File || Listing::IsUndetermined(*counterpart))) {
                continue;
            }
            handling = &e;
            // A source folder of that name is walked next: its way must be clear by then.
            RemoveOrphan(pair, e.name, false, counterpart != nullptr);
        }
        for (const FolderEntry& e : dest) {
            // A link to a folder is removed as a link; any entry of that name
            // in the source, of whatever kind, is a counterpart.
            if (e.kind != EntryKind::Folder && !(e.kind == EntryKind::Link && e.target == EntryKind::Folder)) continue;
            if (Listing::Find(source, e.name)) continue;
            handling = &e;
            RemoveOrphan(pair, e.name, true, false);
        }
    } catch (const std::exception& error) {
        return queue_.EndRun(FailureKind::Remove, pair.dstPath, handling ? &handling->name : nullptr, error, false);
    }
    return !queue_.Stopped();
}

// Queues one removal: on a worker beside the copies into the same folder
// (which write only names the source has), or here when the walk is about to
// enter a source folder of the same name.
void Mirror::RemoveOrphan(FolderPair& pair, const std::string& name, bool isFolder, bool inTheWay) {
    FileOutcome removal;
    Listing::JoinInto(removal.path, pair.dstPath, name);
    // Only what a preview showed goes; anything else stays as it is.
    if (options_.removalAllowList && allowed_.count(removal.path) == 0) return;
    // The trash of a disk whose top the destination is holds no user's backup.
    if (options_.useTrash && isFolder && TrashCan::IsTopDirTrashName(name)) return;
    removal.result.kind = FileResult::Kind::Removed;
    removal.isFolder = isFolder;
    removal.name = name;
    if (options_.dryRun) {
        PlanRemoval(pair, std::move(removal));
        return;
    }
    // The question about a trash that cannot be used comes from this thread.
    if (remover_.HasTrash() && !remover_.IsAsked() && !pair.trashChecked) {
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
        if (e.kind == EntryKind::File && FolderHandle::IsTemporaryName(e.name)) pair.dst->RemoveFile(e.name);
    }
}
