#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "app/PosixFileCopy.h"

// The figures of a run as someone watching it reads them.
struct RunFigures {
    std::uint64_t filesDone = 0, filesTotal = 0;
    std::uint64_t bytesDone = 0, bytesTotal = 0;
    // The file total is known once the walk has seen the whole tree (or a
    // preview counted it); the byte total once every file's copy has begun
    // or was found needless as well.
    bool filesTotalKnown = false, bytesTotalKnown = false;
    double seconds = 0;  // since the run started
};

// What a run has done so far, counted where it happens: the walk thread
// counts the files it sees and those it settles itself, the workers the
// files they finish and the bytes they write. The workers' counts are
// relaxed atomics, added once a copy or once a batch, so following a run
// costs it nothing it could measure. It also carries the flag that stops
// the copies under way between two of their pieces.
class RunProgress {
public:
    // The walk thread, before the run: everything back to nothing.
    void Start();
    // A count of the files made by a preview of this run: the total until
    // the walk has its own.
    void ExpectFiles(std::uint64_t files) { expectedFiles_ = files; }

    // The walk thread.
    void CountWalked(std::uint64_t files) { walked_ += files; }
    void CountSettled(std::uint64_t files) { settled_ += files; }
    void EndWalk() { walkEnded_ = true; }

    // Any thread.
    void CountHandled(std::uint64_t files) { handled_.fetch_add(files, std::memory_order_relaxed); }
    void BeginCopy() { copying_.fetch_add(1, std::memory_order_relaxed); }
    void EndCopy() { copying_.fetch_sub(1, std::memory_order_relaxed); }
    // What a copy reports its bytes and its size to, and whether it is to stop.
    const PosixFileCopy::CopyWatch* Watch() const { return &watch_; }
    bool StopAsked() const { return stop_.load(std::memory_order_relaxed); }

    // The walk thread: the copies under way are dropped, and new ones are
    // not begun, until Resume.
    void StopCopies() { stop_.store(true, std::memory_order_relaxed); }
    void Resume() { stop_.store(false, std::memory_order_relaxed); }

    RunFigures Read() const;

    // The line a person reads, e.g. "1,234 / 5,678 ﾌｧｲﾙ　2.1 / 8.4 GB　残り 約3分";
    // before the totals are known the figures done and the rate.
    static std::string LineText(const RunFigures& figures);
    static std::string CountText(std::uint64_t count);
    static std::string TimeLeftText(double seconds);

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::uint64_t expectedFiles_ = 0;
    std::uint64_t walked_ = 0, settled_ = 0;
    bool walkEnded_ = false;
    std::atomic<std::uint64_t> handled_{0};
    std::atomic<std::uint64_t> copying_{0};
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> sized_{0};
    std::atomic<bool> stop_{false};
    const PosixFileCopy::CopyWatch watch_{&written_, &stop_, &sized_};
};
