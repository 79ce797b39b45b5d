#include "engine/CopyWorkerPool.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

#include "app/ProcessorQuota.h"

unsigned CopyWorkerPool::DefaultThreadCount() { return DefaultThreadCount(ProcessorQuota::OfThisProcess()); }

unsigned CopyWorkerPool::CopyingThreadCount() { return CopyingThreadCount(ProcessorQuota::OfThisProcess()); }

unsigned CopyWorkerPool::MirroringThreadCount() { return MirroringThreadCount(ProcessorQuota::OfThisProcess()); }

unsigned CopyWorkerPool::DefaultThreadCount(unsigned processors) {
    // Copies wait for the disk, so more threads than processors help them;
    // beyond about twelve, threads that only look at statuses slow each
    // other down more than they add (measured on 15 processors: an unchanged
    // re-run of 100,000 files took 0.17-0.26 s with 8, 0.19-0.29 s with 12
    // and 0.26-0.32 s with 16 threads; the full copy 1.4-1.9, 1.2-1.3 and
    // 1.2-1.3 s).
    return std::clamp(2 * processors, 2u, 12u);
}

// Copying keeps every processor busy in the kernel, where status checks do
// not: measured on 15 processors, 15 threads copied 100,000 new files in
// a median 0.99 s against 1.12 s for 12 (faster in 5 of 6 pairs), but made
// an unchanged re-run 1.18 times slower.
unsigned CopyWorkerPool::CopyingThreadCount(unsigned processors) {
    return std::max(DefaultThreadCount(processors), processors);
}

// A mirroring run replaces and removes files, and each of those waits for
// the disk to free the old blocks; with more of them waiting at once, the
// disk finishes them sooner. Measured on 15 processors, synchronizing
// 100,000 files after 5 % were changed and 5 % added on the destination side:
// 30 threads took 0.90 and 0.94 times as long as 15 (medians of 14 and 16
// pairs), 60 threads 0.97 and 0.92 times as long as 30 (24 pairs each, in
// both orders). Removing 10,000 such files took no less time with 120
// threads than with 30 or 60, so the count stops at 64.
unsigned CopyWorkerPool::MirroringThreadCount(unsigned processors) {
    const unsigned copying = CopyingThreadCount(processors);
    return std::max(copying, std::min(4 * copying, 64u));
}

// A check reads every selected file on both sides, and a backup checked
// after a long time is read from the disk: the more reads wait at once, the
// sooner the disk delivers them. Measured on 15 processors, 100,000 files of
// 1-16 KiB on both sides out of the page cache: 12 threads took 57.6 s, 48
// threads 15.4 s and 60 threads 18.5 s (one run each, the machine loaded);
// from the page cache 60 threads took 0.56-0.77 s against 0.47-0.56 s for 12.
unsigned CopyWorkerPool::CheckingThreadCount() { return MirroringThreadCount(); }

CopyWorkerPool::CopyWorkerPool(unsigned threads) { Grow(threads); }

void CopyWorkerPool::Grow(unsigned threads) {
    if (threads <= threads_.size()) return;
    try {
        threads_.reserve(threads);
        while (threads_.size() < threads) threads_.emplace_back([this] { WorkerLoop(); });
    } catch (const std::exception&) {
        // Refused by the system or out of memory: fewer threads only make the
        // run slower; Wait works with none.
    }
}

CopyWorkerPool::~CopyWorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        wake_.Bump();
    }
    wake_.Wake(INT_MAX);
    for (std::thread& thread : threads_) thread.join();
}

void CopyWorkerPool::Submit(std::function<void()> task, bool urgent) {
    int wakes = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        (urgent ? urgent_ : queue_).push_back(std::move(task));
        wakes = TakeWakes(1);
    }
    wake_.Wake(wakes);
}

void CopyWorkerPool::SubmitAll(std::vector<std::function<void()>>& tasks, bool urgent) {
    if (tasks.empty()) return;
    int wakes = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::deque<std::function<void()>>& into = urgent ? urgent_ : queue_;
        for (std::function<void()>& task : tasks) into.push_back(std::move(task));
        wakes = TakeWakes(tasks.size());
    }
    wake_.Wake(wakes);
    tasks.clear();
}

// As many sleepers as there are new tasks, less those woken already and
// not back yet, in one wake-up call: the thread that queues them (the walk,
// most of the time) pays for one call a burst, and no woken worker waits for
// another one to wake it.
int CopyWorkerPool::TakeWakes(std::size_t added) {
    if (sleeping_ <= waking_) return 0;
    const std::size_t wakes = std::min(added, sleeping_ - waking_);
    if (wakes == 0) return 0;
    waking_ += wakes;
    wake_.Bump();
    return static_cast<int>(wakes);
}

bool CopyWorkerPool::TakeTask(std::function<void()>& task) {
    std::deque<std::function<void()>>& from = urgent_.empty() ? queue_ : urgent_;
    if (from.empty()) return false;
    task = std::move(from.front());
    from.pop_front();
    ++running_;
    return true;
}

void CopyWorkerPool::RunTaken(std::function<void()>& task, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::exception_ptr thrown;
    try {
        task();
    } catch (...) {
        // A worker thread must not end the process, nor skip the count
        // below that Wait waits on.
        thrown = std::current_exception();
    }
    task = nullptr;
    lock.lock();
    if (thrown && !failure_) failure_ = std::move(thrown);
    --running_;
}

void CopyWorkerPool::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::function<void()> task;
    while (TakeTask(task)) RunTaken(task, lock);
    done_.wait(lock, [this] { return running_ == 0 && queue_.empty() && urgent_.empty(); });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

bool CopyWorkerPool::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!done_.wait_for(lock, timeout, [this] { return running_ == 0 && queue_.empty() && urgent_.empty(); })) {
        return false;
    }
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return true;
}

// A worker out of tasks sleeps at once: one that spun or yielded would take
// the processors from the walk and the other workers on a machine with few
// of them or a busy one. Measured on 15 busy processors, an unchanged re-run
// of 100,000 files took 1.00-1.07 times as long as with a 2 ms search
// (medians of 20 to 30 pairs, within the machine's spread); waking one
// sleeper at a time, each woken worker waking the next, took 1.8 times.
// The word's value is read with the lock held, so a task queued after this
// worker looked changes it and the worker does not sleep on it.
void CopyWorkerPool::AwaitWork(std::unique_lock<std::mutex>& lock) {
    while (queue_.empty() && urgent_.empty() && !stopping_) {
        ++sleeping_;
        const std::uint32_t seen = wake_.Load();
        lock.unlock();
        wake_.Wait(seen);
        lock.lock();
        --sleeping_;
        // The first back stands for the one woken, whichever that was.
        if (waking_ != 0) --waking_;
    }
}

void CopyWorkerPool::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::function<void()> task;
    while (true) {
        AwaitWork(lock);
        if (!TakeTask(task)) return;  // stopping with nothing left
        RunTaken(task, lock);
        if (running_ == 0 && queue_.empty() && urgent_.empty()) done_.notify_all();
    }
}
