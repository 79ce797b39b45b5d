/*
 * Gives up destination entries, either by moving them into the trash or by deleting them. Begin
 * settles from the options whether removals, replaced copies or both use the trash, and creates
 * the TrashCan only then. Remove and MoveAside try the trash first and turn to the user's answer
 * only when it reports Unavailable; another error goes back to the caller with the entry not
 * deleted.
 */
#include "engine/EntryRemover.h"

#include <cerrno>

#include "app/FolderHandle.h"
#include "app/TrashCan.h"

EntryRemover::EntryRemover() = default;
EntryRemover::~EntryRemover() = default;

void EntryRemover::Begin(const RunOptions& options) {
    answer_ = 0;
    removesToTrash_ = options.useTrash && options.mirror && !options.dryRun;
    // A run that writes nothing replaces nothing.
    keepsOverwritten_ = options.keepOverwritten && !options.dryRun && !options.listOnly;
    // The trash_ pointer stays null when neither use is on, so the trash queries and MoveAside may
    // be called only after RemovesToTrash or KeepsOverwritten has said yes.
    trash_.reset();
    if (removesToTrash_ || keepsOverwritten_) trash_ = std::make_unique<TrashCan>();
}

bool EntryRemover::IsTrashAvailableFor(const FolderHandle& folder, const std::string& folderPath) const {
    return trash_->IsAvailableFor(folder.Fd(), folderPath);
}

bool EntryRemover::CouldTrashFilesOf(const FolderHandle& folder, const std::string& folderPath) const {
    std::uint64_t device = 0;
    if (folder.KnownDevice(device)) return trash_->CouldTakeFilesOf(folder.Fd(), device, folderPath);
    return trash_->CouldTakeFilesOf(folder.Fd(), folderPath);
}

int EntryRemover::Remove(const FolderHandle& folder, const std::string& folderPath, const std::string& name,
                         bool isFolder, RemovedContents& removed) const {
    removed = {};
    if (removesToTrash_) {
        ContentCount inside;
        // Counted before the move, as the folder goes whole by one rename;
        // what could not be read is not claimed as moved.
        if (isFolder) folder.CountTree(name, inside);
        const int moved = trash_->MoveToTrash(folder.Fd(), folderPath, name);
        if (moved == 0) {
            removed.inside = inside;
            removed.trashed = true;
        }
        if (moved != TrashCan::Unavailable) return moved;
        // Answers 0 (not asked) and 2 (keep) both end here with ENOTSUP, and `removed` is still
        // empty.
        if (!MayDeleteForGood()) return ENOTSUP;
    }
    return isFolder ? folder.RemoveTree(name, &removed.inside) : folder.RemoveFile(name);
}

int EntryRemover::MoveAside(int folderFd, const std::string& folderPath, const std::string& name,
                            bool& moved) const {
    moved = false;
    const int result = trash_->MoveToTrash(folderFd, folderPath, name);
    if (result == 0) {
        moved = true;
        return 0;
    }
    if (result != TrashCan::Unavailable) return result;
    // A 0 with `moved` still false lets the caller replace the old copy where it stands.
    return MayDeleteForGood() ? 0 : NotReplaced;
}
