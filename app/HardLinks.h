#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "app/Descriptor.h"

// The files of a source that are one inode under several names, each with
// the first copy a run made of it, so that every later name becomes one
// more name of that copy. Several threads copy at once: a name that comes
// while another thread still makes the first copy waits until that copy has
// its final name (or failed, and the name makes the copy itself).
//
// A copy is held by a descriptor that refers to its inode, not by a path,
// so a link is never made to whatever a path leads to later. A descriptor
// is let go once every name of the inode came; at most `mostKept` are held
// at once, and a name beyond them is copied as a file of its own.
class HardLinks {
public:
    explicit HardLinks(std::size_t mostKept = 64) : mostKept_(mostKept) {}
    void SetMostKept(std::size_t mostKept) { mostKept_ = mostKept; }

    // What the copy of one name of a shared source inode is to do.
    struct Turn {
        bool first = false;                      // make the copy, then Finish or Abandon it
        std::shared_ptr<const Descriptor> copy;  // else the copy to link to (none: copy as well)
        std::uint64_t device = 0, inode = 0;     // of that copy
    };
    // The turn of a name of the source inode (device, inode), which has
    // `names` names in all.
    Turn Take(std::uint64_t device, std::uint64_t inode, std::uint64_t names);
    // The first copy stands at its final name; `copy` refers to it (none
    // when it could not be held: the next name makes a copy again).
    void Finish(std::uint64_t device, std::uint64_t inode, Descriptor&& copy, std::uint64_t copyDevice,
                std::uint64_t copyInode);
    // The first copy failed: the next name makes it.
    void Abandon(std::uint64_t device, std::uint64_t inode);

private:
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    struct Entry {
        bool making = true;
        std::shared_ptr<const Descriptor> copy;
        std::uint64_t device = 0, inode = 0;
        std::uint64_t namesLeft = 0;  // names still to come after the first
    };
    void Erase(std::map<Key, Entry>::iterator at);

    std::mutex mutex_;
    std::condition_variable finished_;
    std::map<Key, Entry> entries_;
    std::size_t kept_ = 0;
    std::size_t mostKept_;
};
