#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/RunOptions.h"
#include "engine/RunTypes.h"
#include "engine/TransferQueue.h"

// The descriptors of a run. The walk's handles (its chain of folders, the
// read-ahead and the folders queued work keeps open) stay within a budget
// sized from the descriptors the process may still open; the chain keeps a
// window of folders open below the roots, and a folder far above the walk
// lets its handles go and opens them again when the walk comes back.
class WalkHandles {
public:
    WalkHandles(const RunOptions& options, TransferQueue& queue) : options_(options), queue_(queue) {}

    // Sizes the pool, the read-ahead and the chain from the limit in force,
    // less the descriptors in use and every thread's room for its own copy.
    void Plan();
    unsigned ThreadCap() const { return threadCap_; }
    // Descriptors kept aside for the copies that later names of a shared
    // source inode are linked to.
    std::size_t HardLinkRoom() const { return hardLinkRoom_; }
    std::size_t ScanLimit() const { return scanLimit_; }

    // A handle that counts itself in the run's tally while it exists.
    std::shared_ptr<FolderHandle> NewHandle(FolderHandle&& opened = FolderHandle()) const;
    // Whether the walk may make `handles` more without waiting, leaving its reserve.
    bool HasRoom(std::size_t handles) const;
    // Before the walk opens folders it cannot do without: waits for the
    // queued work when the budget is spent. False when the run ends.
    bool MakeRoom(std::size_t handles);

    void StartChain(FolderPair& root);
    void EndChain() { chain_.clear(); }
    void EnterChain(FolderPair& child);
    void LeaveChain() { chain_.pop_back(); }
    bool IsBeyondChain(const FolderPair& pair) const;
    void LetGo(FolderPair& pair, bool destination);
    // Opens a side of `pair` again that was let go.
    void Reopen(FolderPair& pair, bool destination);

private:
    unsigned MostThreads() const;
    void ReopenLevel(FolderPair& level, bool destination);

    const RunOptions& options_;
    TransferQueue& queue_;
    mutable std::atomic<std::size_t> open_{0};  // walk handles that exist now
    std::size_t budget_ = 0;
    std::size_t hardLinkRoom_ = 0;
    std::size_t chainLevels_ = 0;
    unsigned threadCap_ = 0;      // pool threads the descriptors leave room for
    std::size_t scanLimit_ = 0;   // sub-folders scanned ahead, all levels together
    std::vector<FolderPair*> chain_;  // the roots and the folders the walk is in
};
