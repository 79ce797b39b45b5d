#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/WaitWord.h"

// A few threads that run file-system calls side by side, so that the waits
// of one call (a rename over an existing copy waits for its data to reach
// the disk, an unlink for the blocks to be freed) overlap with the others.
// The caller queues independent tasks, then waits for all of them; it never
// learns in which order or on which thread they ran, so whatever must happen
// in order is done by the caller after Wait.
class CopyWorkerPool {
public:
    // The counts below for the processors this process was given
    // (ProcessorQuota), not those of the machine.
    static unsigned DefaultThreadCount();
    static unsigned CopyingThreadCount();
    static unsigned MirroringThreadCount();
    // At least two threads, at most twelve, twice the processors in between.
    static unsigned DefaultThreadCount(unsigned processors);
    // For a run that copies files: the default, or one a processor when
    // there are more processors.
    static unsigned CopyingThreadCount(unsigned processors);
    // For a mirroring run that copies or removes files: four times the
    // copying count, at most 64 (never fewer than the copying count).
    static unsigned MirroringThreadCount(unsigned processors);
    static unsigned CheckingThreadCount();

    // Starts up to `threads` threads; fewer when the system refuses more
    // (with none, Wait runs every task itself).
    explicit CopyWorkerPool(unsigned threads);
    ~CopyWorkerPool();
    CopyWorkerPool(const CopyWorkerPool&) = delete;
    CopyWorkerPool& operator=(const CopyWorkerPool&) = delete;

    // Queues a task. An urgent task is taken before every ordinary one
    // (urgent ones keep their order among themselves). A task that throws
    // ends only itself: the thread goes on with the next one, and Wait
    // passes the first such exception on.
    void Submit(std::function<void()> task, bool urgent = false);
    // Queues all of `tasks` at once, in their order, and empties it.
    void SubmitAll(std::vector<std::function<void()>>& tasks, bool urgent = false);
    // Runs queued tasks on the calling thread as well, then returns once
    // every task submitted so far has finished; then rethrows the first
    // exception a task threw since the last Wait, if any.
    void Wait();
    // Waits at most `timeout` for every task submitted so far, running
    // none itself; true (and the first exception rethrown) once they are done.
    bool WaitFor(std::chrono::milliseconds timeout);
    // Starts more threads, up to `threads` in all; never stops any. Called
    // by the thread that made the pool, like Submit.
    void Grow(unsigned threads);
    // The threads running; none when the system refused every one.
    std::size_t ThreadCount() const { return threads_.size(); }

private:
    void WorkerLoop();
    void AwaitWork(std::unique_lock<std::mutex>& lock);
    // With mutex_ held: takes the next task, or returns false when the queue is empty.
    bool TakeTask(std::function<void()>& task);
    // Runs a task taken with the lock held, without the lock; keeps what it throws.
    void RunTaken(std::function<void()>& task, std::unique_lock<std::mutex>& lock);
    // With mutex_ held, once `added` tasks are queued: how many sleepers to
    // wake, counted as on their way.
    int TakeWakes(std::size_t added);

    std::mutex mutex_;
    WaitWord wake_;  // the idle workers sleep on it
    std::condition_variable done_;
    std::deque<std::function<void()>> queue_;
    std::deque<std::function<void()>> urgent_;
    std::size_t running_ = 0;
    std::size_t sleeping_ = 0;  // workers asleep on wake_, or about to be
    std::size_t waking_ = 0;    // woken, not back at the queues yet
    bool stopping_ = false;
    std::exception_ptr failure_;  // the first exception of a task, for Wait
    std::vector<std::thread> threads_;
};
