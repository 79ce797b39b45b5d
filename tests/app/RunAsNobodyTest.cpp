// The child that the permission tests run as "nobody": permission bits must
// stop it as they stop any other user, or those tests would pass over the
// very failures they are there to show.

#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/FileSystemFixture.h"
#include "support/TempDir.h"

namespace {

using namespace fstest;

bool CanList(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return false;
    ::closedir(listing);
    return true;
}

// Root often belongs to groups of its own beside its main one: none of them
// may go with the child, or a folder open to root's group lets it in.
TEST(RunAsNobodyTest, KeepsNoGroupOfRoot) {
    QV_REQUIRE(RunningAsRoot(), "needs root to act as another user");
    TempDir dir;
    const std::string folder = dir.MakeDir("group-only");
    ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
    SetMode(folder, 0070);
    HandToNobody(dir, {});
    const int status = RunInChild([&] {
        const gid_t rootGroup = 0;
        if (::setgroups(1, &rootGroup) != 0) return 10;
        return RunAsNobody([&] {
            if (::getuid() != NobodyId || ::getgid() != NobodyId) return 1;
            if (::getgroups(0, nullptr) != 0) return 2;
            return CanList(folder) ? 3 : 0;
        });
    });
    EXPECT_EQ(status, 0);
}

TEST(RunAsNobodyTest, GivesBackTheStepsResultAndMinusOneForACrash) {
    EXPECT_EQ(RunInChild([] { return 7; }), 7);
    EXPECT_EQ(RunInChild([]() -> int { ::abort(); }), -1);
}

}  // namespace
