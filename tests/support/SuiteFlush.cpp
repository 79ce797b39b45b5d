#include "support/SuiteFlush.h"

namespace {

int SkippedFlush(FileSystemFlush::Kind, int) { return 0; }

// Linked into every test program as an object of its own, so it is in place
// before the first test runs.
const bool SkippedFlushInstalled = (FileSystemFlush::ReplaceCall(SkippedFlush), true);

}  // namespace

fstest::ScopedFlushCall::~ScopedFlushCall() { FileSystemFlush::ReplaceCall(SkippedFlush); }
