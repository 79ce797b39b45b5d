#include "RoundOrder.h"

#include <numeric>
#include <set>

namespace {

// Enough draws that a plan with three or more tools practically always finds
// one in which no tool keeps its predecessor; the last draw stands otherwise.
constexpr int kAttempts = 200;

std::mt19937_64 Seeded(std::uint64_t seed, std::uint64_t stream) {
    std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                           static_cast<std::uint32_t>(stream), static_cast<std::uint32_t>(stream >> 32)};
    return std::mt19937_64(sequence);
}

std::vector<std::string> Named(const std::vector<int>& order, const std::vector<std::string>& tools) {
    std::vector<std::string> names;
    names.reserve(order.size());
    for (const int position : order) names.push_back(tools[position]);
    return names;
}

}  // namespace

RoundOrder::RoundOrder(std::uint64_t seed, std::uint64_t stream) : random_(Seeded(seed, stream)) {}

// The engine's own bits, not a distribution of the library: the plan of a
// seed must not change with the standard library it was built against.
std::uint64_t RoundOrder::Below(std::uint64_t bound) {
    const std::uint64_t limit = random_.max() - random_.max() % bound;
    std::uint64_t value = 0;
    do {
        value = random_();
    } while (value >= limit);
    return value % bound;
}

std::vector<int> RoundOrder::Shuffled(int n) {
    std::vector<int> values(n);
    std::iota(values.begin(), values.end(), 0);
    for (int index = n - 1; index > 0; --index) {
        std::swap(values[index], values[Below(index + 1)]);
    }
    return values;
}

// A warm-up order, then blocks of a Latin square each: row r, column c holds
// tool[(shift[r] + column[c]) % n], with the tools, the columns' offsets and
// the rows' shifts shuffled anew for every block.
std::vector<std::vector<int>> RoundOrder::Draw(int n, int counted) {
    std::vector<std::vector<int>> orders{Shuffled(n)};
    while (static_cast<int>(orders.size()) < counted + 1) {
        const std::vector<int> tool = Shuffled(n), column = Shuffled(n), shift = Shuffled(n);
        for (int row = 0; row < n && static_cast<int>(orders.size()) < counted + 1; ++row) {
            std::vector<int> order(n);
            for (int c = 0; c < n; ++c) order[c] = tool[(shift[row] + column[c]) % n];
            orders.push_back(order);
        }
    }
    return orders;
}

std::vector<std::vector<int>> RoundOrder::Orders(int n, int counted) {
    std::vector<std::vector<int>> orders = Draw(n, counted);
    for (int attempt = 1; n >= 3 && attempt < kAttempts && SomeToolAlwaysFollowsTheSame(orders, n); ++attempt) {
        orders = Draw(n, counted);
    }
    return orders;
}

bool RoundOrder::SomeToolAlwaysFollowsTheSame(const std::vector<std::vector<int>>& orders, int n) {
    std::vector<std::set<int>> predecessors(n);
    std::vector<int> observed(n, 0);
    int previous = -1;
    for (const std::vector<int>& order : orders) {
        for (const int tool : order) {
            if (previous >= 0) {
                predecessors[tool].insert(previous);
                ++observed[tool];
            }
            previous = tool;
        }
    }
    for (int tool = 0; tool < n; ++tool) {
        if (observed[tool] >= 2 && predecessors[tool].size() < 2) return true;
    }
    return false;
}

std::vector<RoundOrder::Round> RoundOrder::Plan(const std::vector<std::string>& tools,
                                                const std::vector<std::string>& apart, int counted) {
    std::vector<Round> plan;
    for (const std::vector<std::string>* group : {&tools, &apart}) {
        if (group->empty()) continue;
        bool isCounted = false;
        for (const std::vector<int>& order : Orders(static_cast<int>(group->size()), counted)) {
            plan.push_back({isCounted, Named(order, *group)});
            isCounted = true;
        }
    }
    return plan;
}
