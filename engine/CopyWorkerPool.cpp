#include "engine/CopyWorkerPool.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace {
// How long a worker out of tasks looks for new ones before it sleeps.
// Measured on 15 processors, 100,000 files: against 0.5 ms, 2 ms made an
// unchanged re-run 0.96 times as long (median of 41 pairs) and the full copy
// no slower; 0.1 ms made the re-run 1.4 times as long.
const auto SearchTime = std::chrono::microseconds(2000);
}  // namespace

unsigned CopyWorkerPool::DefaultThreadCount() {
    const unsigned processors = std::thread::hardware_concurrency();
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
unsigned CopyWorkerPool::CopyingThreadCount() {
    return std::max(DefaultThreadCount(), std::thread::hardware_concurrency());
}

// A mirroring run replaces and removes files, and each of those waits for
// the disk to free the old blocks; with more of them waiting at once, the
// disk finishes them sooner. Measured on 15 processors, synchronizing
// 100,000 files after 5 % were changed and 5 % added on the destination side:
// 30 threads took 0.90 and 0.94 times as long as 15 (medians of 14 and 16
// pairs), 60 threads 0.97 and 0.92 times as long as 30 (24 pairs each, in
// both orders). Removing 10,000 such files took no less time with 120
// threads than with 30 or 60, so the count stops at 64.
unsigned CopyWorkerPool::MirroringThreadCount() {
    const unsigned copying = CopyingThreadCount();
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
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void CopyWorkerPool::Submit(std::function<void()> task, bool urgent) {
    std::size_t queued = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        (urgent ? urgent_ : queue_).push_back(std::move(task));
        queued = queued_.fetch_add(1) + 1;
    }
    WakeFor(queued, 1);
}

void CopyWorkerPool::SubmitAll(std::vector<std::function<void()>>& tasks, bool urgent) {
    if (tasks.empty()) return;
    std::size_t queued = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::deque<std::function<void()>>& into = urgent ? urgent_ : queue_;
        for (std::function<void()>& task : tasks) {
            into.push_back(std::move(task));
            queued = queued_.fetch_add(1) + 1;
        }
    }
    WakeFor(queued, tasks.size());
    tasks.clear();
}

void CopyWorkerPool::WakeFor(std::size_t queued, std::size_t added) {
    const auto searching = static_cast<std::size_t>(searching_.load());
    if (queued <= searching) return;
    for (std::size_t wakes = std::min(queued - searching, added); wakes > 0; --wakes) wake_.notify_one();
}

bool CopyWorkerPool::TakeTask(std::function<void()>& task) {
    std::deque<std::function<void()>>& from = urgent_.empty() ? queue_ : urgent_;
    if (from.empty()) return false;
    task = std::move(from.front());
    from.pop_front();
    queued_.fetch_sub(1, std::memory_order_relaxed);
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

// A worker that runs out of tasks looks for new ones a little while before
// it sleeps: the walk hands out many short tasks, and waking a sleeping
// thread costs the walk more than most of them take. A task that another
// worker took first sends it back to looking, not to sleep; and it takes the
// lock only when that is free, so the lookers never hold up the walk's
// Submit. It stops looking with the lock held, before it checks the queue:
// a task queued after that check finds one searcher fewer and wakes it.
void CopyWorkerPool::AwaitWork(std::unique_lock<std::mutex>& lock) {
    const auto until = std::chrono::steady_clock::now() + SearchTime;
    while (queue_.empty() && urgent_.empty() && !stopping_ && std::chrono::steady_clock::now() < until) {
        searching_.fetch_add(1);
        lock.unlock();
        while (true) {
            if (queued_.load(std::memory_order_relaxed) != 0 && lock.try_lock()) break;
            if (std::chrono::steady_clock::now() >= until) {
                lock.lock();
                break;
            }
            std::this_thread::yield();
        }
        searching_.fetch_sub(1);
    }
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty() || !urgent_.empty(); });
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
