#include "app/PieceComparison.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/ProcessorQuota.h"

using ContentComparison::Failed;
using ContentComparison::Of;
using ContentComparison::Result;
using ContentComparison::Side;
using ContentComparison::Verdict;

namespace {

// Bytes read from each file at a time. Large enough that a large file is
// read at the disk's rate, small enough that every thread may keep its own.
constexpr std::size_t Block = 1 << 20;
// How far ahead of the block in hand a large file is asked for.
constexpr std::size_t ReadAhead = 4 * Block;

// One pair of buffers a thread, made on its first comparison of a file
// that holds more than the stack buffer takes.
struct Buffers {
    std::unique_ptr<char[]> source{new char[Block]};
    std::unique_ptr<char[]> copy{new char[Block]};
};

Buffers& ThreadBuffers() {
    thread_local Buffers buffers;
    return buffers;
}

// Helpers the whole process may have at work at once, over all the files
// compared at the same time: several workers each on a large file share
// the processors instead of each starting a full team.
std::atomic<int>& SpareHelpers() {
    static std::atomic<int> spare{static_cast<int>(ProcessorQuota::OfThisProcess())};
    return spare;
}

unsigned TakeHelpers(unsigned wanted) {
    std::atomic<int>& spare = SpareHelpers();
    int left = spare.load(std::memory_order_relaxed);
    while (left > 0) {
        const int taken = std::min(left, static_cast<int>(wanted));
        if (spare.compare_exchange_weak(left, left - taken, std::memory_order_relaxed)) return static_cast<unsigned>(taken);
    }
    return 0;
}

void GiveHelpers(unsigned count) { SpareHelpers().fetch_add(static_cast<int>(count), std::memory_order_relaxed); }

// Reads exactly `size` bytes at `offset`, fewer only at the end of the file.
ssize_t ReadFully(int fd, char* into, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

PieceComparison::PieceComparison(int source, int copy, std::uint64_t size, const ContentComparison::Pieces& pieces)
    : source_(source), copy_(copy), size_(size), pieces_(pieces), found_(Of(Verdict::Same)) {}

Result PieceComparison::Run() {
    if (size_ < pieces_.largeFrom || pieces_.team < 2 || size_ <= pieces_.size) return RunAlone();
    return RunTeam();
}

Result PieceComparison::RunAlone() {
    char small[2][16384];
    if (size_ <= sizeof small[0]) return CompareRange(0, size_, {small[0], small[1], sizeof small[0]});
    ::posix_fadvise(source_, 0, 0, POSIX_FADV_SEQUENTIAL);
    ::posix_fadvise(copy_, 0, 0, POSIX_FADV_SEQUENTIAL);
    Buffers& buffers = ThreadBuffers();
    return CompareRange(0, size_, {buffers.source.get(), buffers.copy.get(), Block});
}

Result PieceComparison::RunTeam() {
    // The caller's own buffers first: once helpers run, nothing may throw
    // before they are joined.
    Buffers& buffers = ThreadBuffers();
    const std::uint64_t count = (size_ + pieces_.size - 1) / pieces_.size;
    const unsigned helpers = TakeHelpers(static_cast<unsigned>(std::min<std::uint64_t>(pieces_.team - 1, count - 1)));
    std::vector<std::thread> team;
    try {
        team.reserve(helpers);
        while (team.size() < helpers) team.emplace_back(&PieceComparison::Help, this);
    } catch (...) {
        // A helper that could not be started leaves its pieces to the others.
    }
    GiveHelpers(helpers - static_cast<unsigned>(team.size()));
    TakePieces({buffers.source.get(), buffers.copy.get(), Block});
    for (std::thread& helper : team) helper.join();
    GiveHelpers(static_cast<unsigned>(team.size()));
    return found_;
}

void PieceComparison::Help() noexcept {
    // Without buffers of its own the helper takes no piece: the caller
    // reads whatever is left.
    const std::unique_ptr<char[]> source(new (std::nothrow) char[Block]);
    const std::unique_ptr<char[]> copy(new (std::nothrow) char[Block]);
    if (source && copy) TakePieces({source.get(), copy.get(), Block});
}

void PieceComparison::TakePieces(const Blocks& blocks) {
    while (!stopped_.load(std::memory_order_acquire)) {
        const std::uint64_t begin = next_.fetch_add(1, std::memory_order_relaxed) * pieces_.size;
        if (begin >= size_) return;
        const std::uint64_t end = std::min(size_, begin + pieces_.size);
        const Result piece = CompareRange(begin, end, blocks);
        if (piece.verdict != Verdict::Same) return Stop(piece);
    }
}

void PieceComparison::Stop(const Result& found) {
    bool first = false;
    if (stopped_.compare_exchange_strong(first, true, std::memory_order_acq_rel)) found_ = found;
}

// Both files' bytes from `begin` to `end`, block by block.
Result PieceComparison::CompareRange(std::uint64_t begin, std::uint64_t end, const Blocks& blocks) const {
    // Reading ahead pays only for a file read in whole blocks.
    const bool ahead = blocks.size == Block;
    if (ahead && begin != 0) {
        // Taken in the middle of the file: the kernel sees no sequential
        // reading here, so the piece's start is asked for at once.
        const auto length = static_cast<off_t>(std::min<std::uint64_t>(ReadAhead, end - begin));
        ::posix_fadvise(source_, static_cast<off_t>(begin), length, POSIX_FADV_WILLNEED);
        ::posix_fadvise(copy_, static_cast<off_t>(begin), length, POSIX_FADV_WILLNEED);
    }
    for (std::uint64_t offset = begin; offset < end; offset += blocks.size) {
        if (stopped_.load(std::memory_order_relaxed)) break;
        // Both files' next blocks are asked for before this one is read, so
        // the disk reads the two files at once instead of in turn.
        const std::uint64_t next = offset + blocks.size;
        if (ahead && next < end) {
            const auto length = static_cast<off_t>(std::min<std::uint64_t>(ReadAhead, end - next));
            ::posix_fadvise(source_, static_cast<off_t>(next), length, POSIX_FADV_WILLNEED);
            ::posix_fadvise(copy_, static_cast<off_t>(next), length, POSIX_FADV_WILLNEED);
        }
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(blocks.size, end - offset));
        const ssize_t fromSource = ReadFully(source_, blocks.source, want, static_cast<off_t>(offset));
        if (fromSource < 0) return Failed(Side::Source, errno);
        const ssize_t fromCopy = ReadFully(copy_, blocks.copy, want, static_cast<off_t>(offset));
        if (fromCopy < 0) return Failed(Side::Copy, errno);
        if (fromSource != fromCopy || std::memcmp(blocks.source, blocks.copy, static_cast<std::size_t>(fromSource)) != 0) {
            return Of(Verdict::Differs);
        }
        // Both cut short alike while being read: what is left of them is equal.
        if (static_cast<std::size_t>(fromSource) < want) break;
    }
    return Of(Verdict::Same);
}
