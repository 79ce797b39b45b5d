/*
 * Holds the free file-system functions against the methods of Cls_FileSystem and pins the answers
 * a caller might not expect. One test puts the same paths to both sides, over files, folders, a
 * link, a pipe, a pattern and a missing entry. The others change the write permission of whole
 * trees and read the mode bits back from disk, once as an unprivileged user so that a change can
 * fail halfway.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Cls_FileSystem.h"
#include "engine/mdl_FileSystem.h"
#include "support/FileSystemFixture.h"
#include "support/TempDir.h"

using namespace fstest;

namespace {

// The twins answer as their class counterparts on every kind of entry.
TEST(FileSystemTwinsTest, AnswerAsTheClass) {
    TempDir dir;
    dir.WriteFile("t/a.txt", "a");
    dir.WriteFile("t/.h", "h");
    dir.MakeDir("t/sub");
    MakeLink(dir / "t/sub", dir / "t/alias");
    MakeFifo(dir / "t/pipe");
    Cls_FileSystem fs;
    for (const char* relative : {"t", "t/a.txt", "t/.h", "t/sub", "t/alias", "t/pipe", "t/none", "t/*.txt", "t/"}) {
        const std::string path = dir / relative;
        EXPECT_EQ(IsFilePresent(path), fs.PFncBln_CheckFileExists(path)) << relative;
        EXPECT_EQ(IsFolderPresent(path), fs.PFncBln_CheckFolderExists(path)) << relative;
        EXPECT_EQ(ParentFolderOf(path), fs.GetStr_ParentFolderPath(path)) << relative;
    }
    // The names promise more than the functions do: the folder check also says yes to a plain
    // file, and the file check says no to a name that starts with a dot.
    EXPECT_TRUE(IsFolderPresent(dir / "t/a.txt"));
    EXPECT_FALSE(IsFilePresent(dir / "t/.h"));

    EXPECT_TRUE(CreateFolderTree(dir / "n/e/w"));
    EXPECT_TRUE(IsFolderPresent(dir / "n/e/w"));
    // A plain file stands in the middle of this path, so no folder can be made beneath it.
    EXPECT_FALSE(CreateFolderTree(dir / "t/a.txt/below"));
    // The explicit length keeps the zero byte inside the string. Cut at that byte, the path would
    // be /x, a different name.
    EXPECT_FALSE(IsFilePresent(std::string("/x\0y", 4)));
    // A lone 0xC3 opens a two-byte UTF-8 sequence that never ends, so the name is not valid text.
    EXPECT_FALSE(CreateFolderTree("\xc3"));
}

TEST(FileSystemTwinsTest, SetReadOnlyTreeOnFileFolderAndNothing) {
    TempDir dir;
    const std::string file = dir.WriteFile("t/f", "f");
    dir.WriteFile("t/s/g", "g");
    EXPECT_TRUE(SetReadOnlyTree(file, true));
    // Setting read-only must clear all three write bits; lifting it is only required to give the
    // owner's bit back.
    EXPECT_EQ(ModeOf(file) & 0222, 0u);
    EXPECT_TRUE(SetReadOnlyTree(dir / "t", false));
    EXPECT_EQ(ModeOf(file) & 0200, 0200u);
    EXPECT_TRUE(SetReadOnlyTree(dir / "t", true));
    EXPECT_EQ(ModeOf(dir / "t/s/g") & 0222, 0u);
    // A missing path counts as success, an empty one as failure.
    EXPECT_TRUE(SetReadOnlyTree(dir / "missing", true));
    EXPECT_FALSE(SetReadOnlyTree("", true));
}

// Unlike the class, the first failure ends the whole tree with false.
TEST(FileSystemTwinsTest, SetReadOnlyTreeStopsAtTheFirstFailure) {
    QV_REQUIRE(RunningAsRoot(), "needs root to switch to an unprivileged user");
    TempDir dir;
    const std::string top = MakeTreeWithForeignFile(dir);
    // The child's answer is turned into 1 or 0, which leaves -1 to stand for a child that gave no
    // answer.
    const int result = RunAsNobody([&] { return SetReadOnlyTree(top, true) ? 1 : 0; });
    ASSERT_NE(result, -1);
    EXPECT_EQ(result, 0);
    // The file still has a write bit, so the change did not carry on to it after the failure.
    EXPECT_NE(ModeOf(dir / "t/c/mine") & 0222, 0u);
}

}  // namespace
