#pragma once

#include "engine/RunOptions.h"
#include "engine/RunTypes.h"
#include "engine/TransferQueue.h"
#include "engine/WalkHandles.h"

// The destination folders of a run: each made when the first copy needs
// it, with the folders above it, or when the walk is through with it (a
// folder with nothing to copy is there all the same), and given its source
// folder's permission bits (the owner's whole access while the run works
// there, the source's own at the end) and then its last-modified time.
class DestinationFolders {
public:
    DestinationFolders(const RunOptions& options, RunRoots& roots, WalkHandles& handles, TransferQueue& queue)
        : options_(options), roots_(roots), handles_(handles), queue_(queue) {}

    // Makes sure the destination folder of `pair` is there, creating it and
    // the missing folders above it; records the failure once per folder.
    bool Prepare(FolderPair& pair);
    // Before the walk works in a destination folder that is there already.
    void OpenBits(FolderPair& pair);
    // When the walk is done with a folder.
    void Close(FolderPair& pair) noexcept;

private:
    bool Make(FolderPair& pair);
    bool FollowsSourceBits(const FolderPair& pair) const;
    bool SetBits(FolderPair& pair, unsigned bits);
    void SetTime(FolderPair& pair);
    bool KeepOwnerAndAttributes(FolderPair& pair);
    // Reports a failure of the folder, once: false.
    bool Failed(FolderPair& pair, int error);

    const RunOptions& options_;
    RunRoots& roots_;
    WalkHandles& handles_;
    TransferQueue& queue_;
};
