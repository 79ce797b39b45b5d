// The descriptor table is grown before a run's workers start: it must hold
// the descriptors asked for at once, keep every descriptor it had, and leave
// no new one open. The table's size is what the kernel shows as FDSize.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "app/FolderHandle.h"

namespace {

std::size_t TableSize() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("FDSize:", 0) == 0) return std::stoul(line.substr(7));
    }
    return 0;
}

std::size_t Limit() {
    struct rlimit limit {};
    EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    return static_cast<std::size_t>(limit.rlim_cur);
}

TEST(DescriptorTableTest, HoldsWhatIsAskedAndLeavesNothingOpen) {
    const std::size_t before = TableSize();
    ASSERT_GT(before, 0u) << "no FDSize in /proc/self/status";
    const std::size_t openBefore = FolderHandle::OpenDescriptorCount();
    const std::size_t wanted = std::min(Limit(), 2 * before + 64);
    FolderHandle::ReserveDescriptors(wanted);
    EXPECT_GE(TableSize(), wanted);
    EXPECT_EQ(FolderHandle::OpenDescriptorCount(), openBefore);
    // The next descriptor is still the lowest free one.
    const int next = ::open("/", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(next, 0);
    EXPECT_LT(static_cast<std::size_t>(next), openBefore + 3);
    ::close(next);
}

TEST(DescriptorTableTest, MoreThanTheLimitAllowsChangesNothing) {
    const std::size_t before = TableSize();
    const std::size_t openBefore = FolderHandle::OpenDescriptorCount();
    for (const std::size_t count : {std::size_t{0}, Limit() + 1, static_cast<std::size_t>(-1)}) {
        FolderHandle::ReserveDescriptors(count);
        EXPECT_EQ(TableSize(), before) << count;
        EXPECT_EQ(FolderHandle::OpenDescriptorCount(), openBefore) << count;
    }
}

}  // namespace
