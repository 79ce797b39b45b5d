#include "app/FileSystemFlush.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

#include <unistd.h>

namespace {

std::atomic<std::uint64_t> FileSystemFlushes{0};
std::atomic<std::uint64_t> DataFlushes{0};
// Read without the lock on every flush, so a run without a stand-in takes
// no lock for its flushes of file data.
std::atomic<bool> StandInSet{false};
std::mutex StandInMutex;
FileSystemFlush::Call& StandIn() {
    static FileSystemFlush::Call call;
    return call;
}

// The stand-in's answer, or -1 when none is set (then the caller flushes).
int CallStandIn(FileSystemFlush::Kind kind, int fd) {
    if (!StandInSet.load(std::memory_order_acquire)) return -1;
    FileSystemFlush::Call call;
    {
        std::lock_guard<std::mutex> lock(StandInMutex);
        call = StandIn();
    }
    return call ? call(kind, fd) : -1;
}

}  // namespace

int FileSystemFlush::FlushFileSystemOf(int fd) {
    FileSystemFlushes.fetch_add(1, std::memory_order_relaxed);
    if (const int answer = CallStandIn(Kind::FileSystem, fd); answer >= 0) return answer;
    return ::syncfs(fd) == 0 ? 0 : errno;
}

int FileSystemFlush::FlushDataOf(int fd) {
    DataFlushes.fetch_add(1, std::memory_order_relaxed);
    if (const int answer = CallStandIn(Kind::FileData, fd); answer >= 0) return answer;
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

std::uint64_t FileSystemFlush::Count(Kind kind) {
    return (kind == Kind::FileSystem ? FileSystemFlushes : DataFlushes).load(std::memory_order_relaxed);
}

void FileSystemFlush::ReplaceCall(Call call) {
    std::lock_guard<std::mutex> lock(StandInMutex);
    StandInSet.store(static_cast<bool>(call), std::memory_order_release);
    StandIn() = std::move(call);
}
