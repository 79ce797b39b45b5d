// Mount points inside a folder, from a mountinfo text and on real mounts.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "app/MountTable.h"
#include "support/FileSystemFixture.h"
#include "support/TempDir.h"

using namespace fstest;

namespace {

// The root file system (8:1), a bind of its /data at /mnt/view, a tmpfs at
// /data/orphan/usb (seen as /mnt/view/orphan/usb too once it propagates, but
// not here), a tmpfs at "/home/u/my disk/stick" (escaped blank) and a second
// tmpfs stacked over /srv.
const char* const Table =
    "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 21 8:1 /data /mnt/view rw shared:1 - ext4 /dev/sda1 rw\n"
    "31 21 0:40 / /data/orphan/usb rw - tmpfs tmpfs rw\n"
    "32 21 0:41 / /home/u/my\\040disk/stick rw - tmpfs tmpfs rw\n"
    "33 21 0:42 / /srv rw - tmpfs tmpfs rw\n"
    "34 33 0:43 / /srv rw - tmpfs tmpfs rw\n"
    "not a mount line\n";

// One question to HoldsMount against the table above. The device numbers are those of the file
// system the folder lies on, which tell whose view the path belongs to: /data/orphan/usb is asked
// with 0:40, its parent with 8:1. With countItself a mount point equal to the path counts as well
// as those below it.
struct HoldsCase {
    const char* name;
    std::string path;
    unsigned major, minor;
    bool countItself;
    bool holds;
};

// Makes a failing case show its name instead of a dump of its bytes.
void PrintTo(const HoldsCase& c, std::ostream* os) { *os << c.name; }

class MountTableHoldsTest : public ::testing::TestWithParam<HoldsCase> {};

TEST_P(MountTableHoldsTest, FindsMountsBelowAFolderInEitherView) {
    const HoldsCase& c = GetParam();
    EXPECT_EQ(MountTable::HoldsMount(MountTable::Parse(Table), c.path, c.major, c.minor, c.countItself), c.holds);
}

// In SameFolderSeenThroughABind no mount point begins with /mnt/view/orphan. The bind shows /data
// of 8:1 at /mnt/view, so the folder is really /data/orphan, and the tmpfs at /data/orphan/usb
// lies inside it. NamePrefixIsNoParent needs the comparison to end at a slash, as /data/orph is
// merely the start of the text /data/orphan. A mount above the path does not count either, as
// InsideTheMountedDisk shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, MountTableHoldsTest,
    ::testing::Values(
        HoldsCase{"MountBelow", "/data/orphan", 8, 1, true, true},
        HoldsCase{"MountDeepBelow", "/data", 8, 1, false, true},
        HoldsCase{"SameFolderSeenThroughABind", "/mnt/view/orphan", 8, 1, true, true},
        HoldsCase{"SiblingHoldsNone", "/data/other", 8, 1, true, false},
        HoldsCase{"NamePrefixIsNoParent", "/data/orph", 8, 1, true, false},
        HoldsCase{"EscapedBlankInThePoint", "/home/u/my disk", 8, 1, true, true},
        HoldsCase{"BlankNameWithoutTheMount", "/home/u/my", 8, 1, true, false},
        HoldsCase{"MountOnTheFolderCounted", "/data/orphan/usb", 0, 40, true, true},
        HoldsCase{"MountOnTheFolderNotCounted", "/data/orphan/usb", 0, 40, false, false},
        HoldsCase{"InsideTheMountedDisk", "/data/orphan/usb/sub", 0, 40, true, false},
        HoldsCase{"StackedMountsOnTheFolderNotCounted", "/srv", 0, 43, false, false},
        HoldsCase{"BindItselfCounted", "/mnt/view", 8, 1, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MountTableParseTest, ReadsTheFieldsAndPassesOverMalformedLines) {
    const auto mounts = MountTable::Parse(Table);
    // The table has seven lines; the last is no mount line and is dropped without an error, so the
    // indexes below follow the first six.
    ASSERT_EQ(mounts.size(), 6u);
    EXPECT_EQ(mounts[1].id, 30);
    EXPECT_EQ(mounts[1].parent, 21);
    EXPECT_EQ(mounts[1].major, 8u);
    EXPECT_EQ(mounts[1].minor, 1u);
    EXPECT_EQ(mounts[1].root, "/data");
    EXPECT_EQ(mounts[1].point, "/mnt/view");
    EXPECT_EQ(mounts[3].point, "/home/u/my disk/stick");
    EXPECT_EQ(mounts[0].type, "ext4");
    EXPECT_EQ(mounts[0].source, "/dev/sda1");
    EXPECT_EQ(mounts[1].type, "ext4");  // after the optional "shared:1"
    EXPECT_EQ(mounts[2].type, "tmpfs");
}

// The number of optional fields before the lone "-" varies, here two, none and none, so type and
// source must be found from the dash and not by a fixed column. The source has its escapes undone
// like the mount point.
TEST(MountTableParseTest, ReadsTypeAndSourceOfFuseDrivesAfterAnyOptionalFields) {
    const auto mounts = MountTable::Parse(
        "50 28 7:1 / /media/u/USB rw,relatime shared:7 master:2 - fuseblk /dev/sdb1 rw,allow_other\n"
        "52 28 0:45 / /media/u/FAT rw - fuse.fusefat fusefat rw\n"
        "53 28 0:46 / /mnt/share rw - fuse.sshfs u@host:/my\\040files rw\n");
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0].type, "fuseblk");
    EXPECT_EQ(mounts[0].source, "/dev/sdb1");
    EXPECT_EQ(mounts[1].type, "fuse.fusefat");
    EXPECT_EQ(mounts[2].type, "fuse.sshfs");
    EXPECT_EQ(mounts[2].source, "u@host:/my files");
}

TEST(MountTableParseTest, TypeOfADescriptorIsThatOfItsMount) {
    TempDir dir;
    const std::string disk = dir / "disk";
    // Declared after the temporary folder, so it is destroyed first.
    SmallTmpfs tmpfs(disk, 256);
    QV_REQUIRE(tmpfs.Mounted(), "mounting a tmpfs is refused here");
    // Opened after mounting: a descriptor taken earlier would refer to the folder underneath and
    // report that file system's type.
    const int fd = ::open(disk.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(MountTable::TypeOf(fd), "tmpfs");
    ::close(fd);
}

// ---- on real mounts (root) ----

TEST(MountTableCheckTest, TellsRealMountsInsideAFolderWithoutFollowingLinks) {
    TempDir dir;
    dir.WriteFile("tree/plain/file", "f");
    dir.WriteFile("elsewhere/file", "e");
    SmallTmpfs disk(dir / "tree/disk/deep/mnt", 64);
    QV_REQUIRE(disk.Mounted(), "mounting a tmpfs is refused here");
    // A bind mount of the same file system keeps the device number, so comparing device numbers
    // alone would miss it.
    BindMount bind(dir / "elsewhere", dir / "tree/bound/mnt");
    QV_REQUIRE(bind.Mounted(), "a bind mount is refused here");
    // The link leads to the folder that holds the tmpfs, so following it would give EBUSY below
    // instead of 0.
    std::filesystem::create_directory_symlink(dir / "tree/disk", dir / "tree/link");
    const int tree = ::open((dir / "tree").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(tree, 0);
    EXPECT_EQ(MountTable::CheckEntry(tree, "disk"), EBUSY);
    EXPECT_EQ(MountTable::CheckEntry(tree, "bound"), EBUSY) << "a bind mount of the same file system";
    EXPECT_EQ(MountTable::CheckEntry(tree, "plain"), 0);
    EXPECT_EQ(MountTable::CheckEntry(tree, "plain/file"), 0);
    EXPECT_EQ(MountTable::CheckEntry(tree, "link"), 0) << "a link is never followed";
    // A name that does not exist holds no mount and is no error here.
    EXPECT_EQ(MountTable::CheckEntry(tree, "missing"), 0);
    ::close(tree);
    // The second argument decides whether a mount on the path itself counts. The tmpfs has nothing
    // mounted inside it, so the answer changes from EBUSY to 0 with it, while the tree above stays
    // EBUSY either way.
    EXPECT_EQ(MountTable::CheckPath(dir / "tree/disk/deep/mnt", true), EBUSY);
    EXPECT_EQ(MountTable::CheckPath(dir / "tree/disk/deep/mnt", false), 0);
    EXPECT_EQ(MountTable::CheckPath(dir / "tree", false), EBUSY);
}

}  // namespace
