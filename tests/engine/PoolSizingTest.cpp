#include "app/ProcessorQuota.h"

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/CopyWorkerPool.h"
#include "FileCopyFixture.h"
#include "support/FileSystemFixture.h"
#include "support/TempDir.h"

namespace {

// What a process was given and what the pool makes of it. `cpuMax`: the
// text of its own cgroup's cpu.max, none when the file is missing.
struct GivenCase {
    const char* label;
    std::vector<int> affinity;  // processors of the mask
    std::optional<std::string> cpuMax;
    unsigned processors, defaultThreads, copyingThreads, mirroringThreads;
};

class ProcessorQuotaTest : public ::testing::TestWithParam<GivenCase> {};

TEST_P(ProcessorQuotaTest, SizesThePoolFromTheAffinityAndTheQuota) {
    const GivenCase& c = GetParam();
    TempDir cgroups;
    cgroups.MakeDir("user.slice/run");
    if (c.cpuMax) cgroups.WriteFile("user.slice/run/cpu.max", *c.cpuMax);

    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (const int processor : c.affinity) CPU_SET(processor, &mask);
    const unsigned quota = ProcessorQuota::CgroupQuota(cgroups.Path(), "0::/user.slice/run\n");
    const unsigned processors = ProcessorQuota::Given(ProcessorQuota::AffinityCount(&mask, sizeof mask), quota);

    EXPECT_EQ(processors, c.processors);
    EXPECT_EQ(CopyWorkerPool::DefaultThreadCount(processors), c.defaultThreads);
    EXPECT_EQ(CopyWorkerPool::CopyingThreadCount(processors), c.copyingThreads);
    EXPECT_EQ(CopyWorkerPool::MirroringThreadCount(processors), c.mirroringThreads);
}

const std::vector<int> Sixteen{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessorQuotaTest,
    ::testing::Values(
        GivenCase{"sixteen processors, no quota", Sixteen, "max 100000\n", 16, 12, 16, 64},
        GivenCase{"two processors by taskset", {0, 1}, "max 100000\n", 2, 4, 4, 16},
        GivenCase{"one processor, not the first", {7}, std::nullopt, 1, 2, 2, 8},
        GivenCase{"a quota of one and a half rounds up", Sixteen, "150000 100000\n", 2, 4, 4, 16},
        GivenCase{"half a processor is one", Sixteen, "50000 100000\n", 1, 2, 2, 8},
        GivenCase{"the quota above the mask leaves the mask", {0, 1, 2}, "800000 100000\n", 3, 6, 6, 24},
        GivenCase{"no cpu.max: no quota", Sixteen, std::nullopt, 16, 12, 16, 64},
        GivenCase{"garbage is no quota", Sixteen, "lots\n", 16, 12, 16, 64},
        GivenCase{"an empty file is no quota", Sixteen, "", 16, 12, 16, 64},
        GivenCase{"a period of zero is no quota", Sixteen, "100000 0\n", 16, 12, 16, 64},
        GivenCase{"a quota of zero is no quota", {0, 1}, "0 100000\n", 2, 4, 4, 16},
        GivenCase{"a negative quota is no quota", {0, 1}, "-1 100000\n", 2, 4, 4, 16},
        GivenCase{"an empty mask still gives one", {}, "max 100000\n", 1, 2, 2, 8}),
    [](const ::testing::TestParamInfo<GivenCase>& info) { return fstest::CaseName(info.param.label, info.index); });

// A quota set further up binds the cgroups below it, however the process's
// own cgroup is set; one the process's line does not lead to does not.
TEST(ProcessorQuotaCgroupTest, TheStrictestQuotaOnThePathDownHolds) {
    TempDir cgroups;
    cgroups.WriteFile("cpu.max", "max 100000\n");
    cgroups.WriteFile("machine/cpu.max", "200000 100000\n");
    cgroups.WriteFile("machine/box/cpu.max", "max 100000\n");
    cgroups.WriteFile("machine/box/job/cpu.max", "400000 100000\n");
    cgroups.WriteFile("other/cpu.max", "100000 100000\n");

    EXPECT_EQ(ProcessorQuota::CgroupQuota(cgroups.Path(), "0::/machine/box/job\n"), 2u);
    EXPECT_EQ(ProcessorQuota::CgroupQuota(cgroups.Path(), "0::/machine/box\n"), 2u);
    // The v1 lines around it are not read for a quota.
    EXPECT_EQ(ProcessorQuota::CgroupQuota(cgroups.Path(), "4:cpu:/other\n0::/machine/box/job\n1:memory:/other\n"), 2u);
    EXPECT_EQ(ProcessorQuota::CgroupQuota(cgroups.Path(), "0::/\n"), 0u);
    // No v2 line, or one that climbs out of the mount: nothing is read.
    EXPECT_EQ(ProcessorQuota::CgroupQuota(cgroups.Path(), "4:cpu:/other\n"), 0u);
    EXPECT_EQ(ProcessorQuota::CgroupQuota(cgroups.Path(), "0::/machine/../other\n"), 0u);
    EXPECT_EQ(ProcessorQuota::CgroupQuota(cgroups.Path() + "/missing", "0::/machine\n"), 0u);
}

// The process's own figure follows its affinity, as taskset sets it: read
// in a child, so the test's own threads keep theirs.
TEST(ProcessorQuotaCgroupTest, ThisProcessCountsOnlyTheProcessorsItMayRunOn) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    int first = 0;
    while (!CPU_ISSET(first, &mine)) ++first;
    const int status = fstest::RunInChild([first] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) return 2;
        return ProcessorQuota::OfThisProcess() == 1 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_GE(ProcessorQuota::OfThisProcess(), 1u);
    EXPECT_LE(ProcessorQuota::OfThisProcess(), static_cast<unsigned>(CPU_COUNT(&mine)));
}

// ThreadSanitizer starts a thread of its own in a forked child along with
// the child's first thread.
#if defined(__SANITIZE_THREAD__)
const std::size_t SanitizerThreads = 1;
#else
const std::size_t SanitizerThreads = 0;
#endif

// The threads of this process now.
std::size_t ThreadsNow() {
    std::size_t threads = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
    return threads;
}

// A run on fewer processors than the machine has starts no more workers
// than those processors are worth, grown pool included: counted while it
// copies enough files for the pool to grow, in a child that keeps to two
// processors (or the one it has).
TEST(PoolSizingRunTest, ARunKeepsToTheWorkersItsProcessorsAreWorth) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    std::vector<int> given;
    for (int processor = 0; processor < CPU_SETSIZE && given.size() < 2; ++processor) {
        if (CPU_ISSET(processor, &mine)) given.push_back(processor);
    }
    TempDir dir;
    for (int folder = 0; folder < 40; ++folder) {
        for (int file = 0; file < 40; ++file) {
            dir.WriteFile("src/f" + std::to_string(folder) + "/x" + std::to_string(file), "data");
        }
    }
    struct RunCase {
        bool mirror;
        unsigned workers;  // the most the run may start
    };
    const unsigned processors = static_cast<unsigned>(given.size());
    for (const RunCase c : {RunCase{false, CopyWorkerPool::CopyingThreadCount(processors)},
                            RunCase{true, CopyWorkerPool::MirroringThreadCount(processors)}}) {
        SCOPED_TRACE(c.mirror ? "synchronize" : "copy");
        std::filesystem::remove_all(dir / "dst");
        const int status = fstest::RunInChild([&] {
            cpu_set_t two;
            CPU_ZERO(&two);
            for (const int processor : given) CPU_SET(processor, &two);
            if (sched_setaffinity(0, sizeof two, &two) != 0) return 10;
            // Beside the run: this thread, and a sanitizer's own.
            const std::size_t before = ThreadsNow() + SanitizerThreads;
            std::size_t most = 0;
            filecopytest::FakeProgressBox box;
            box.onPump = [&](const std::string&) { most = std::max(most, ThreadsNow()); };
            RunOptions options = jobtest::OptionsFor(dir / "src", dir / "dst");
            options.topFolderOnly = false;
            options.mirror = c.mirror;
            const jobtest::JobResult result = jobtest::RunJob(options, {&box, nullptr});
            if (!result.succeeded || result.hasFailures) return 11;
            if (filecopytest::TreeOf(dir / "dst") != filecopytest::TreeOf(dir / "src")) return 13;
            if (most <= before) return 12;  // no worker was ever seen: nothing was measured
            return most - before <= c.workers ? 0 : static_cast<int>(std::min<std::size_t>(most - before, 100));
        });
        EXPECT_EQ(status, 0) << "10: affinity refused, 11: the run failed, 12: no worker seen, 13: not copied, "
                                "else the workers seen";
    }
}

}  // namespace
