#include "engine/LargeCopyLane.h"

#include "app/PosixFileCopy.h"

namespace {

// Large copies at once. Measured on 15 processors (four folders of 300
// small files and one of 1 GiB each, copied with other work on the
// machine): one at a time took 8.8 s against 5.9-6.7 s for two, four or no
// bound, which differed by less than the runs did. Two keep the disk
// busy while one copy waits for its pieces, with the least in memory.
const unsigned LargeWidth = 2;

}  // namespace

// A file large enough to go to the disk as it is written is paced by the
// disk, not by the thread that copies it.
unsigned LargeCopyLane::ConcurrentCopies(std::uint64_t size) {
    return PosixFileCopy::StreamsToDisk(size) ? LargeWidth : 0;
}

void LargeCopyLane::BeginCopy(std::uint64_t size) {
    const unsigned width = ConcurrentCopies(size);
    if (width == 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return running_ < width; });
    ++running_;
}

void LargeCopyLane::EndCopy(std::uint64_t size) {
    if (ConcurrentCopies(size) == 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
    }
    freed_.notify_one();
}
