/*
 * Checks the round plans for their balance, their repeatability and the way tools set apart are
 * placed. Parameterized tests run the same properties over several shapes, where order 0 is the
 * warm-up and the counted rounds start at 1. The plain tests pin down one known plan, the
 * predecessor check itself and the layout that Plan returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bench/order/RoundOrder.h"

namespace {

// The number of tools and of counted rounds. The counted rounds need not fill whole blocks: 5
// tools with 12 rounds make two blocks and two rounds over.
struct Shape {
    int tools;
    int counted;
};

class RoundOrderShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(RoundOrderShapes, EveryRoundRunsEveryToolOnce) {
    const auto [n, counted] = GetParam();
    const auto orders = RoundOrder(7, 3).Orders(n, counted);
    ASSERT_EQ(static_cast<int>(orders.size()), counted + 1);
    // Taken by copy because sorting changes it. A sorted order must read 0 to n-1, which rules out
    // both a missing and a repeated tool.
    for (auto order : orders) {
        std::sort(order.begin(), order.end());
        for (int position = 0; position < n; ++position) EXPECT_EQ(order[position], position);
    }
}

// Each block of n counted rounds is a Latin square: every tool in every
// position once, so none is always first or always after the warm-up.
TEST_P(RoundOrderShapes, EveryBlockOfCountedRoundsPutsEveryToolInEveryPosition) {
    const auto [n, counted] = GetParam();
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const auto orders = RoundOrder(seed, 0).Orders(n, counted);
        // Starts at 1 to pass over the warm-up and takes only complete blocks. With 3 tools and 7
        // counted rounds the blocks start at 1 and 4, and round 7 is left out. With 6 tools and 5
        // rounds there is no complete block to look at.
        for (int block = 1; block + n <= counted + 1; block += n) {
            for (int position = 0; position < n; ++position) {
                std::set<int> seen;
                for (int round = block; round < block + n; ++round) seen.insert(orders[round][position]);
                EXPECT_EQ(static_cast<int>(seen.size()), n) << "seed " << seed << " position " << position;
            }
        }
    }
}

// Shapes with three tools or more and two counted rounds or more.
class RoundOrderMixes : public ::testing::TestWithParam<Shape> {};

// Orders redraws a plan until this property holds or its attempts run out, so many seeds are tried
// here.
TEST_P(RoundOrderMixes, NoToolAlwaysFollowsTheSameOne) {
    const auto [n, counted] = GetParam();
    for (unsigned seed = 1; seed <= 50; ++seed) {
        EXPECT_FALSE(RoundOrder::SomeToolAlwaysFollowsTheSame(RoundOrder(seed, 1).Orders(n, counted), n))
            << "seed " << seed;
    }
}

TEST_P(RoundOrderShapes, TheSameSeedAndStreamGiveTheSamePlan) {
    const auto [n, counted] = GetParam();
    // Two separate objects are needed, since every draw moves the generator on and a second call
    // on one object would continue from there.
    EXPECT_EQ(RoundOrder(42, 5).Orders(n, counted), RoundOrder(42, 5).Orders(n, counted));
}

// One tool is the smallest case, where shuffling has nothing to swap. Two tools are left out of
// the mixes below because Orders redraws only from three on.
INSTANTIATE_TEST_SUITE_P(Shapes, RoundOrderShapes,
                         ::testing::Values(Shape{1, 1}, Shape{2, 5}, Shape{3, 3}, Shape{3, 7}, Shape{5, 5},
                                           Shape{5, 12}, Shape{6, 5}, Shape{8, 16}));
INSTANTIATE_TEST_SUITE_P(Shapes, RoundOrderMixes,
                         ::testing::Values(Shape{3, 2}, Shape{3, 7}, Shape{4, 3}, Shape{5, 5}, Shape{6, 5},
                                           Shape{8, 16}));

TEST(RoundOrder, OtherSeedsAndStreamsGiveOtherPlans) {
    // The base plan; each comparison below changes just one of seed and stream, so both must reach
    // the generator.
    const auto plan = RoundOrder(42, 5).Orders(5, 10);
    EXPECT_NE(RoundOrder(43, 5).Orders(5, 10), plan);
    EXPECT_NE(RoundOrder(42, 6).Orders(5, 10), plan);
}

// A known plan: a seed must mean the same order on every build, or a
// printed seed would not repeat a run.
TEST(RoundOrder, ASeedKeepsItsPlanAcrossBuilds) {
    // The first row is the warm-up, the other three form one Latin square. Any change to the
    // number or order of random draws changes these values.
    const std::vector<std::vector<int>> expected{{2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
    EXPECT_EQ(RoundOrder(1, 0).Orders(3, 3), expected);
}

TEST(RoundOrder, SomeToolAlwaysFollowsTheSameSeesAFixedCycle) {
    EXPECT_TRUE(RoundOrder::SomeToolAlwaysFollowsTheSame({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, 3));
    // The rounds differ, yet tool 0 follows tool 2 both times it has a predecessor, once in each
    // of the last two rounds.
    EXPECT_TRUE(RoundOrder::SomeToolAlwaysFollowsTheSame({{0, 1, 2}, {1, 2, 0}, {2, 0, 1}}, 3));
    // Swapping the first two tools of the last round is enough: 0 now follows 2 and 1, 1 follows 0
    // and 2, and 2 follows 1 and 0.
    EXPECT_FALSE(RoundOrder::SomeToolAlwaysFollowsTheSame({{0, 1, 2}, {0, 1, 2}, {1, 0, 2}}, 3));
}

TEST(RoundOrder, ToolsSetApartRunAfterAllTheOthersWithTheirOwnWarmUp) {
    RoundOrder order(9, 2);
    const auto plan = order.Plan({"full_driver", "full_cp", "full_xargs"}, {"full_rclone"}, 4);
    // Each group gets one warm-up and four counted rounds, so two groups make ten.
    ASSERT_EQ(plan.size(), 10u);
    for (std::size_t round = 0; round < 5; ++round) {
        EXPECT_EQ(plan[round].IsCounted, round > 0);
        EXPECT_EQ(plan[round].Tools.size(), 3u);
        EXPECT_EQ(std::count(plan[round].Tools.begin(), plan[round].Tools.end(), "full_rclone"), 0);
    }
    for (std::size_t round = 5; round < 10; ++round) {
        EXPECT_EQ(plan[round].IsCounted, round > 5);
        EXPECT_EQ(plan[round].Tools, std::vector<std::string>{"full_rclone"});
    }
}

TEST(RoundOrder, NoToolsSetApartMeansNoRoundsOfThem) {
    RoundOrder order(9, 2);
    // One warm-up and three counted rounds; the empty group does not even get a warm-up.
    EXPECT_EQ(order.Plan({"a", "b"}, {}, 3).size(), 4u);
}

}  // namespace
