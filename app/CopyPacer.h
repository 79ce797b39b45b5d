#pragma once

#include <cstdint>

// Told the size of each file a copy is about to write, and when that copy
// is over: the caller may hold a copy back there until others of its kind
// are done. Called on the copying thread, from several threads at once.
class CopyPacer {
public:
    virtual ~CopyPacer() = default;
    virtual void BeginCopy(std::uint64_t size) = 0;
    virtual void EndCopy(std::uint64_t size) = 0;
};
