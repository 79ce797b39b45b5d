#pragma once

#include <algorithm>
#include <ctime>
#include <functional>

// The scale tests compare the time of a small and of a large input. They
// count the processor time of the calling thread, not the wall clock: the
// test runner runs many programs at once, and a thread that waits for a
// processor must not look like a slow reader.
inline double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Best of several runs, so that a run slowed by a shared cache does not count.
inline double BestCpuSecondsOf(const std::function<void()>& work, int runs = 5) {
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        const double start = ThreadCpuSeconds();
        work();
        best = std::min(best, ThreadCpuSeconds() - start);
    }
    return best;
}

// The processor times of one small and one large input, measured as a pair.
struct ScaleTimes {
    double small = 0;
    double large = 0;
};

// Whether the large input takes less than `maxRatio` times the small one plus
// `slack` seconds. Other programs on the machine slow a thread even in processor
// time, through the caches and memory they share, so one slow pair is measured
// again, up to `attempts` times. A reader that grows faster than linear fails
// every attempt; `times` keeps the last pair for the message.
inline bool GrowsAtMost(double maxRatio, double slack, const std::function<double()>& timeSmall,
                        const std::function<double()>& timeLarge, ScaleTimes& times, int attempts = 4) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        times.small = timeSmall();
        times.large = timeLarge();
        if (times.large < times.small * maxRatio + slack) return true;
    }
    return false;
}
