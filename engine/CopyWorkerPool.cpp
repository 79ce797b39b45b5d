#include "engine/CopyWorkerPool.h"

#include <algorithm>
#include <system_error>
#include <utility>

unsigned CopyWorkerPool::DefaultThreadCount() {
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp(2 * processors, 2u, 16u);
}

CopyWorkerPool::CopyWorkerPool(unsigned threads) {
    threads_.reserve(threads);
    try {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
        // Fewer threads only make the run slower; Wait works with none.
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

void CopyWorkerPool::Submit(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

bool CopyWorkerPool::TakeTask(std::function<void()>& task) {
    if (queue_.empty()) return false;
    task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    return true;
}

void CopyWorkerPool::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::function<void()> task;
    while (TakeTask(task)) {
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        --running_;
    }
    done_.wait(lock, [this] { return running_ == 0 && queue_.empty(); });
}

void CopyWorkerPool::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::function<void()> task;
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (!TakeTask(task)) return;  // stopping with nothing left
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        if (--running_ == 0 && queue_.empty()) done_.notify_all();
    }
}
