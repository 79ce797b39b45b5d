#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "app/FolderHandle.h"
#include "support/FileSystemFixture.h"
#include "support/TempDir.h"

using namespace fstest;

namespace {

// A default access list as the kernel stores it: a version, then tag,
// permission and id for each entry.
std::string DefaultAccessList(unsigned owner, unsigned group, unsigned other) {
    std::string bytes;
    auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const auto& [tag, perm] : {std::pair{0x01u, owner}, {0x04u, group}, {0x20u, other}}) {
        put(tag, 2);
        put(perm, 2);
        put(0xFFFFFFFFu, 4);
    }
    return bytes;
}

struct NewCopyModeCase {
    const char* name;
    unsigned sourceMode;
    bool narrowDefaultAcl;  // the destination folder's default list grants its owner only
};

class FolderHandleNewCopyModeTest : public ::testing::TestWithParam<NewCopyModeCase> {};

// A new copy carries the source's permission bits whatever the process's
// mask and the destination folder's default access list would give a new file.
TEST_P(FolderHandleNewCopyModeTest, CarriesTheSourceMode) {
    const NewCopyModeCase& c = GetParam();
    TempDir temp;
    SetMode(temp.WriteFile("src/f", "content"), c.sourceMode);
    const std::string destination = temp.MakeDir("dst");
    if (c.narrowDefaultAcl) {
        const std::string list = DefaultAccessList(7, 0, 0);
        if (::setxattr(destination.c_str(), "system.posix_acl_default", list.data(), list.size(), 0) != 0) {
            GTEST_SKIP() << "no access lists on this file system (errno " << errno << ")";
        }
    }
    FolderHandle from, into;
    ASSERT_EQ(FolderHandle::OpenPath(temp / "src", from), 0);
    ASSERT_EQ(FolderHandle::OpenPath(destination, into), 0);
    ASSERT_EQ(into.CopyFileFrom(from, "f", "f", into.Status("f")), 0);
    EXPECT_EQ(ModeOf(destination + "/f"), c.sourceMode);
    EXPECT_EQ(TempDir::ReadFile(destination + "/f"), "content");
    // A second file into the same handle takes the answer it keeps.
    SetMode(temp.WriteFile("src/g", "more"), c.sourceMode);
    ASSERT_EQ(into.CopyFileFrom(from, "g", "g", into.Status("g")), 0);
    EXPECT_EQ(ModeOf(destination + "/g"), c.sourceMode);
}

INSTANTIATE_TEST_SUITE_P(Modes, FolderHandleNewCopyModeTest,
                         ::testing::Values(NewCopyModeCase{"Ordinary", 0644, false},
                                           NewCopyModeCase{"WritableByAll", 0666, false},
                                           NewCopyModeCase{"Executable", 0755, false},
                                           NewCopyModeCase{"ReadOnly", 0444, false},
                                           NewCopyModeCase{"OwnerOnly", 0600, false},
                                           NewCopyModeCase{"OrdinaryUnderDefaultList", 0644, true},
                                           NewCopyModeCase{"ExecutableUnderDefaultList", 0755, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
