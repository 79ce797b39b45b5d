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
