#include "engine/EntryRemover.h"

#include <cerrno>

#include "app/FolderHandle.h"
#include "app/TrashCan.h"

EntryRemover::EntryRemover() = default;
EntryRemover::~EntryRemover() = default;

void EntryRemover::Begin(const RunOptions& options) {
    answer_ = 0;
    if (options.useTrash && options.mirror && !options.dryRun) trash_ = std::make_unique<TrashCan>();
}

bool EntryRemover::IsTrashAvailableFor(const FolderHandle& folder, const std::string& folderPath) const {
    return trash_->IsAvailableFor(folder.Fd(), folderPath);
}

int EntryRemover::Remove(const FolderHandle& folder, const std::string& folderPath, const std::string& name,
                         bool isFolder, RemovedContents& removed) const {
    removed = {};
    if (trash_) {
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
        if (!MayDeleteForGood()) return ENOTSUP;
    }
    return isFolder ? folder.RemoveTree(name, &removed.inside) : folder.RemoveFile(name);
}
