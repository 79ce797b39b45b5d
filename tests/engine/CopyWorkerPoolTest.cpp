#include "engine/CopyWorkerPool.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The walk's folder scans are queued as urgent: they go before the copies
// queued earlier, and keep their own order.
TEST(CopyWorkerPoolTest, UrgentTasksRunBeforeOrdinaryOnesInTheirOwnOrder) {
    CopyWorkerPool pool(1);
    std::atomic<bool> started{false}, release{false};
    pool.Submit([&] {
        started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::mutex mutex;
    std::string order;
    const auto record = [&](char c) {
        return [&, c] {
            std::lock_guard<std::mutex> lock(mutex);
            order += c;
        };
    };
    pool.Submit(record('a'));
    pool.Submit(record('b'));
    pool.Submit(record('U'), true);
    std::vector<std::function<void()>> several{record('V'), record('W')};
    pool.SubmitAll(several, true);
    EXPECT_TRUE(several.empty());
    pool.Submit(record('X'), true);
    release = true;
    pool.Wait();
    EXPECT_EQ(order, "UVWXab");
}

// Many short tasks from several submitters, with the workers sleeping and
// waking in between: none is lost and Wait returns once all have run.
TEST(CopyWorkerPoolTest, EveryTaskRunsAcrossSleepsAndWakeUps) {
    CopyWorkerPool pool(8);
    std::atomic<int> done{0};
    for (int round = 0; round < 20; ++round) {
        std::vector<std::function<void()>> several;
        for (int i = 0; i < 500; ++i) {
            if (round % 2 == 0) {
                pool.Submit([&] { ++done; }, i % 3 == 0);
                continue;
            }
            // A burst at a time, as the walk hands out the scans of a folder.
            several.emplace_back([&] { ++done; });
            if (several.size() == 10) pool.SubmitAll(several, i % 3 == 0);
        }
        pool.Wait();
        EXPECT_EQ(done.load(), (round + 1) * 500);
        // Long enough for the workers to stop looking and sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 == 0 ? 2 : 0));
    }
}

// Threads started by Grow take tasks like the first ones: four tasks that
// each wait for all four to be running finish only with four workers.
TEST(CopyWorkerPoolTest, GrownThreadsTakeTasks) {
    CopyWorkerPool pool(1);
    pool.Grow(4);
    pool.Grow(2);  // never fewer
    std::atomic<int> running{0};
    std::atomic<int> metAll{0};
    for (int i = 0; i < 4; ++i) {
        pool.Submit([&] {
            ++running;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (running.load() < 4 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
            if (running.load() >= 4) ++metAll;
        });
    }
    pool.Wait();
    EXPECT_EQ(metAll.load(), 4);
}

// A task that throws, on a worker or on the thread in Wait, ends neither the
// process nor the other tasks; Wait returns once all have run and passes
// the first exception on, once, and the pool goes on working.
TEST(CopyWorkerPoolTest, ThrowingTasksNeitherEndTheProcessNorHoldUpWait) {
    for (const unsigned threads : {0u, 1u, 4u}) {
        CopyWorkerPool pool(threads);
        if (threads == 0) {
            EXPECT_EQ(pool.ThreadCount(), 0u);
        }
        std::atomic<int> done{0};
        for (int i = 0; i < 200; ++i) {
            pool.Submit([&, i] {
                if (i % 50 == 7) throw std::bad_alloc();
                if (i % 50 == 9) throw std::runtime_error("broken");
                ++done;
            });
        }
        EXPECT_THROW(pool.Wait(), std::exception) << threads;
        EXPECT_EQ(done.load(), 192) << threads;
        EXPECT_NO_THROW(pool.Wait()) << "an exception is passed on once";
        pool.Submit([&] { ++done; });
        EXPECT_NO_THROW(pool.Wait());
        EXPECT_EQ(done.load(), 193) << threads;
    }
}

}  // namespace
