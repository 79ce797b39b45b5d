/*
 * Rebuilds a plan's tree with several threads that draw folder indexes from one shared counter.
 * Each thread makes its folder, opens it and creates the files relative to that descriptor. The
 * first failure keeps further folders from being started, though threads inside one carry on with
 * it. The plan is held by reference and must outlive the object, and the counter is not reset, so
 * one object serves one Run.
 */
#include "ParallelCreator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr std::size_t kChunk = 1024 * 1024;

// "a/b" gives "a"; "a" gives an empty text, which ends the recursion in MakeFolder.
std::string Parent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

ParallelCreator::ParallelCreator(const SourcePlan& plan, std::string destination)
    : plan_(plan), destination_(std::move(destination)), filler_(kChunk, 'x') {}

bool ParallelCreator::Run(unsigned threads) {
    std::vector<std::thread> pool;
    for (unsigned index = 0; index < std::max(threads, 1u); ++index) {
        pool.emplace_back([this] { Work(); });
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
    // After the joins no thread writes error_ any more, so Error() can be read without the lock.
    return !failed_;
}

void ParallelCreator::Work() {
    const auto& folders = plan_.Folders();
    // The atomic increment hands each index to one thread only.
    for (std::size_t at = next_++; at < folders.size() && !failed_; at = next_++) {
        const SourcePlan::Folder& folder = folders[at];
        const std::string path = folder.Path.empty() ? destination_ : destination_ + "/" + folder.Path;
        // The root is not made here, so the destination must already exist.
        if (!folder.Path.empty() && !MakeFolder(folder.Path)) {
            return;
        }
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            Fail("open " + path, errno);
            return;
        }
        const bool written = WriteFiles(fd, folder);
        close(fd);
        if (!written) {
            return;
        }
    }
}

// A folder's parent may still be on its way in another thread; make missing
// parents here, the way mkdir -p does, and take a folder made meanwhile as made.
bool ParallelCreator::MakeFolder(const std::string& relative) {
    const std::string path = destination_ + "/" + relative;
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) {
        return true;
    }
    if (errno == ENOENT && !Parent(relative).empty() && MakeFolder(Parent(relative))) {
        if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) {
            return true;
        }
    }
    Fail("mkdir " + path, errno);
    return false;
}

bool ParallelCreator::WriteFiles(int folderFd, const SourcePlan::Folder& folder) {
    for (std::size_t index = 0; index < folder.Names.size(); ++index) {
        // O_EXCL turns a file that already exists into a failure instead of writing over it.
        const int fd = openat(folderFd, folder.Names[index].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            Fail("create " + folder.Names[index], errno);
            return false;
        }
        // Counts what was really written, so a short write is continued. A size of 0 skips the
        // loop and leaves an empty file.
        for (std::uint64_t left = folder.Sizes[index]; left > 0;) {
            const ssize_t wrote = write(fd, filler_.data(), std::min<std::uint64_t>(left, kChunk));
            if (wrote <= 0) {
                // A result of 0 sets no errno, so EIO is reported in its place.
                Fail("write " + folder.Names[index], wrote < 0 ? errno : EIO);
                close(fd);
                return false;
            }
            left -= static_cast<std::uint64_t>(wrote);
        }
        if (close(fd) != 0) {
            Fail("close " + folder.Names[index], errno);
            return false;
        }
    }
    return true;
}

void ParallelCreator::Fail(const std::string& what, int error) {
    const std::lock_guard<std::mutex> lock(errorMutex_);
    // Test and set share the lock, so two threads failing together cannot both store a text.
    if (!failed_) {
        error_ = what + ": " + std::strerror(error);
        failed_ = true;
    }
}
