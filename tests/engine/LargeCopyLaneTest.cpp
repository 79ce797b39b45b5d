#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/LargeCopyLane.h"

namespace {

const std::uint64_t MiB = 1 << 20;

struct WidthCase {
    std::uint64_t size;
    unsigned width;  // 0: no bound
};

TEST(LargeCopyLaneTest, BoundsOnlyFilesLargeEnoughToStreamToTheDisk) {
    const WidthCase cases[] = {
        {0, 0},
        {4096, 0},
        {32 * MiB - 1, 0},
        {32 * MiB, 2},
        {1024 * MiB, 2},
        {UINT64_MAX, 2},
    };
    for (const WidthCase& c : cases) {
        EXPECT_EQ(LargeCopyLane::ConcurrentCopies(c.size), c.width) << c.size << " bytes";
    }
}

// A third large copy waits until one of the two running ends; small copies
// never wait behind them.
TEST(LargeCopyLaneTest, ThirdLargeCopyWaitsForAPlaceWhileSmallOnesGoOn) {
    LargeCopyLane lane;
    const std::uint64_t large = 64 * MiB;
    lane.BeginCopy(large);
    lane.BeginCopy(large);
    std::atomic<bool> thirdStarted{false};
    std::thread third([&] {
        lane.BeginCopy(large);
        thirdStarted = true;
        lane.EndCopy(large);
    });
    lane.BeginCopy(4096);  // returns at once, or this test hangs
    lane.EndCopy(4096);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(thirdStarted.load());
    lane.EndCopy(large);
    third.join();
    EXPECT_TRUE(thirdStarted.load());
    lane.EndCopy(large);
}

}  // namespace
