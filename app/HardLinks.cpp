/*
 * Hands out turns, under one mutex, to threads copying names of a shared inode. Take enters the
 * first name and sends its caller off to copy; that caller must end with Finish or Abandon, since
 * later names block in Take until then. Where the entry was erased, the next name is first again.
 */
#include "app/HardLinks.h"

HardLinks::Turn HardLinks::Take(std::uint64_t device, std::uint64_t inode, std::uint64_t names) {
    std::unique_lock<std::mutex> lock(mutex_);
    const Key key{device, inode};
    while (true) {
        const auto found = entries_.find(key);
        if (found == entries_.end()) {
            Entry& entry = entries_[key];
            // With 3 names this starts at 2; once a copy is kept, the second name lowers it to 1
            // and the third erases the entry.
            entry.namesLeft = names > 1 ? names - 1 : 0;
            Turn turn;
            turn.first = true;
            return turn;
        }
        if (found->second.making) {
            // The wait gives up the mutex, so the entry may be gone afterwards and `found` stale:
            // look it up again.
            finished_.wait(lock);
            continue;
        }
        Turn turn;
        turn.copy = found->second.copy;
        turn.device = found->second.device;
        turn.inode = found->second.inode;
        // The turn holds the descriptor on: it may go from here once no
        // other name is to come.
        if (found->second.namesLeft <= 1) {
            Erase(found);
        } else {
            --found->second.namesLeft;
        }
        return turn;
    }
}

void HardLinks::Finish(std::uint64_t device, std::uint64_t inode, Descriptor&& copy, std::uint64_t copyDevice,
                       std::uint64_t copyInode) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.find(Key{device, inode});
    if (found == entries_.end()) return;
    if (copy.Get() < 0 || kept_ >= mostKept_ || found->second.namesLeft == 0) {
        Erase(found);
    } else {
        Entry& entry = found->second;
        auto held = std::make_shared<Descriptor>(copy.Release());
        entry.copy = std::move(held);
        entry.device = copyDevice;
        entry.inode = copyInode;
        entry.making = false;
        ++kept_;
    }
    finished_.notify_all();
}

void HardLinks::Abandon(std::uint64_t device, std::uint64_t inode) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.find(Key{device, inode});
    if (found != entries_.end()) Erase(found);
    finished_.notify_all();
}

void HardLinks::Erase(std::map<Key, Entry>::iterator at) {
    // An entry still being made has no copy and was never counted.
    if (at->second.copy) --kept_;
    entries_.erase(at);
}
