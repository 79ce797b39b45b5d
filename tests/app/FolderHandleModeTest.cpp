#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "app/FolderHandle.h"
#include "support/FileSystemFixture.h"
#include "support/TempDir.h"

namespace {

struct BitsCase {
    unsigned before;  // the folder's mode, special bits included
    unsigned bits;    // asked for
    unsigned after;
};

class FolderHandleSetPermissionsTest : public ::testing::TestWithParam<BitsCase> {};

// The permission bits change; the set-group and sticky bits stay.
TEST_P(FolderHandleSetPermissionsTest, SetsThePermissionBitsOnly) {
    const BitsCase& c = GetParam();
    TempDir temp;
    temp.MakeDir("d");
    fstest::SetMode(temp / "d", c.before);
    FolderHandle folder;
    ASSERT_EQ(FolderHandle::OpenPath(temp / "d", folder), 0);
    EXPECT_EQ(folder.SetPermissions(c.bits), 0);
    EXPECT_EQ(fstest::ModeOf(temp / "d"), c.after);

    FolderIdentity identity;
    unsigned mode = 0;
    ASSERT_EQ(folder.ReadStatus(identity, mode), 0);
    EXPECT_EQ(mode, c.after);
    EXPECT_EQ(identity, folder.Identity());
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderHandleSetPermissionsTest,
                         ::testing::Values(BitsCase{0755, 0700, 0700}, BitsCase{0700, 0755, 0755},
                                           BitsCase{0777, 0500, 0500}, BitsCase{02770, 0750, 02750},
                                           BitsCase{01777, 0700, 01700}, BitsCase{0555, 0555, 0555}));

// A new folder gets the mode asked for, less the process's mask; the last
// folder of a path too, while the ones above it get the usual bits.
TEST(FolderHandleModeTest, NewFoldersTakeTheModeAskedFor) {
    TempDir temp;
    const mode_t mask = ::umask(022);
    FolderHandle parent;
    ASSERT_EQ(FolderHandle::OpenPath(temp.Path(), parent), 0);
    FolderHandle child;
    ASSERT_EQ(parent.MakeChild("private", child, 0700), 0);
    EXPECT_EQ(fstest::ModeOf(temp / "private"), 0700u);
    ASSERT_EQ(parent.MakeChild("plain", child), 0);
    EXPECT_EQ(fstest::ModeOf(temp / "plain"), 0755u);

    ASSERT_EQ(FolderHandle::MakePath(temp / "a/b/c", 0700), 0);
    EXPECT_EQ(fstest::ModeOf(temp / "a"), 0755u);
    EXPECT_EQ(fstest::ModeOf(temp / "a/b"), 0755u);
    EXPECT_EQ(fstest::ModeOf(temp / "a/b/c"), 0700u);
    ::umask(mask);
}

}  // namespace
