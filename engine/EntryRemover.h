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

// How a run gives up a destination entry: a mirroring run's removals, and
// the old copies that a copy writes over. Into the desktop trash when asked
// for and possible, for good otherwise once the user has agreed (one
// question a run for both). Remove and MoveAside may run on any thread; the
// answer is given on the walk thread.
class EntryRemover {
public:
    // A copy that was not made because its old copy could not go to the
    // trash and the user said no to deleting it for good (or was not asked
    // yet). Not an errno value, like FolderHandle's own codes.
    static constexpr int NotReplaced = -0x10010;

    EntryRemover();
    ~EntryRemover();

    // At the start of a run: its trash, when removals or overwritten copies
    // go there; not asked yet.
    void Begin(const RunOptions& options);
    bool RemovesToTrash() const { return removesToTrash_; }
    bool KeepsOverwritten() const { return keepsOverwritten_; }
    bool IsAsked() const { return answer_.load() != 0; }
    bool MayDeleteForGood() const { return answer_.load() == 1; }
    void SetAnswer(bool deleteForGood) { answer_ = deleteForGood ? 1 : 2; }
    // Whether the trash can take entries of this destination folder.
    bool IsTrashAvailableFor(const FolderHandle& folder, const std::string& folderPath) const;
    // Whether it can take the files of that folder, making no trash folder
    // at the top of another disk before a file goes there.
    bool CouldTrashFilesOf(const FolderHandle& folder, const std::string& folderPath) const;
    // 0 or an errno; ENOTSUP: kept, because the user said no (or was not
    // asked yet). `removed` tells what went of a folder's contents and
    // whether the entry went into the trash.
    int Remove(const FolderHandle& folder, const std::string& folderPath, const std::string& name, bool isFolder,
               RemovedContents& removed) const;
    // The old copy `name` of the folder open as `folderFd` (path
    // `folderPath`), just before a new copy takes its place: moved into the
    // trash (`moved` true), or left to be replaced where no trash can take it
    // and the user agreed. 0, NotReplaced or an errno; then the old copy
    // stays where it is.
    int MoveAside(int folderFd, const std::string& folderPath, const std::string& name, bool& moved) const;

private:
    std::unique_ptr<TrashCan> trash_;
    bool removesToTrash_ = false;
    bool keepsOverwritten_ = false;
    std::atomic<int> answer_{0};  // 0 not asked; 1 delete for good; 2 keep (read by the workers)
};
