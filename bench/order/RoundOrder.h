#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// The order in which the benchmark's tools take their turns, round after
// round. A tool that always runs right after the same other one measures
// that one's after-effects (its dirty pages, its freed blocks) as much as
// itself, so every round gets a new order from a seeded generator: the same
// seed and stream give the same plan again. Within every block of as many
// counted rounds as there are tools, each tool holds each position once.
// Tools set apart (those whose after-effects outlast a run) get rounds of
// their own after all the others'.
class RoundOrder {
public:
    struct Round {
        bool IsCounted = false;
        std::vector<std::string> Tools;
    };

    // `stream` tells apart the plans of one seed: the benchmark numbers its
    // measurements.
    RoundOrder(std::uint64_t seed, std::uint64_t stream);

    // One warm-up round and `counted` counted rounds of `tools`, then the
    // same of `apart` when it is not empty.
    std::vector<Round> Plan(const std::vector<std::string>& tools, const std::vector<std::string>& apart,
                            int counted);

    // Orders of the positions 0..n-1: a random first (warm-up) order, then
    // `counted` orders in balanced blocks. With three or more tools, no tool
    // that follows another in several rounds follows the same one every time
    // (the last of one round counts as followed by the first of the next).
    std::vector<std::vector<int>> Orders(int n, int counted);

    // Whether some tool that has a predecessor in two rounds or more has the
    // same one in all of them.
    static bool SomeToolAlwaysFollowsTheSame(const std::vector<std::vector<int>>& orders, int n);

private:
    std::vector<int> Shuffled(int n);
    std::vector<std::vector<int>> Draw(int n, int counted);
    std::uint64_t Below(std::uint64_t bound);

    std::mt19937_64 random_;
};
