#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/FolderHandle.h"
#include "engine/RunOptions.h"

class FolderHandle;
class TrashCan;

// What one removal took: the contents of a removed folder, counted as they
// went (deleted for good) or just before the folder moved whole (into the
// trash), and where the entry went.
struct RemovedContents {
    ContentCount inside;
    bool trashed = false;
};

// How a mirroring run removes one destination entry: into the desktop trash
// when asked for and possible, for good otherwise once the user has agreed.
// Remove may run on any thread; the answer is given on the walk thread.
class EntryRemover {
public:
    EntryRemover();
    ~EntryRemover();

    // At the start of a run: its trash, when removals go there; not asked yet.
    void Begin(const RunOptions& options);
    bool HasTrash() const { return trash_ != nullptr; }
    bool IsAsked() const { return answer_.load() != 0; }
    bool MayDeleteForGood() const { return answer_.load() == 1; }
    void SetAnswer(bool deleteForGood) { answer_ = deleteForGood ? 1 : 2; }
    // Whether the trash can take entries of this destination folder.
    bool IsTrashAvailableFor(const FolderHandle& folder, const std::string& folderPath) const;
    // 0 or an errno; ENOTSUP: kept, because the user said no (or was not
    // asked yet). `removed` tells what went of a folder's contents and
    // whether the entry went into the trash.
    int Remove(const FolderHandle& folder, const std::string& folderPath, const std::string& name, bool isFolder,
               RemovedContents& removed) const;

private:
    std::unique_ptr<TrashCan> trash_;
    std::atomic<int> answer_{0};  // 0 not asked; 1 delete for good; 2 keep (read by the workers)
};
