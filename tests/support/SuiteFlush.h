#pragma once

#include <utility>

#include "app/FileSystemFlush.h"

namespace fstest {

// Every test program starts with flushes that do nothing: a flush of the
// whole file system of the temporary folder after every run, and one of the
// data of every replaced copy, would make each test wait for the disk and
// for the writes of every other program on the machine. The tests of the
// flushes themselves put the real ones (an empty call) or one of their own
// in place for their duration.
class ScopedFlushCall {
public:
    explicit ScopedFlushCall(FileSystemFlush::Call call) { FileSystemFlush::ReplaceCall(std::move(call)); }
    ~ScopedFlushCall();
    ScopedFlushCall(const ScopedFlushCall&) = delete;
    ScopedFlushCall& operator=(const ScopedFlushCall&) = delete;
};

}  // namespace fstest
