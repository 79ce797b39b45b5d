#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "app/CopyPacer.h"

// Bounds how many large files a run copies at the same time, whichever
// workers take them: a large copy is held back while as many as its size
// allows are running, small files never wait. Several large files written
// at once only share the disk's rate among them, and each keeps its own
// pieces in memory waiting for the disk meanwhile.
class LargeCopyLane : public CopyPacer {
public:
    // How many copies of files of `size` bytes may run at once; 0: no bound.
    static unsigned ConcurrentCopies(std::uint64_t size);

    void BeginCopy(std::uint64_t size) override;
    void EndCopy(std::uint64_t size) override;

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    unsigned running_ = 0;  // bounded copies under way
};
