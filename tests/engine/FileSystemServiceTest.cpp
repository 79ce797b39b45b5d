/*
 * Runs Cls_FileSystem against real files in a temporary directory: deleting, copying, moving,
 * creating, listing and measuring them, and switching their write permission. Tables of cases
 * drive the parameterized tests, and the remaining tests walk through one scenario step by step.
 * The service object keeps an error number and detail between calls, so the order of calls
 * matters: an earlier failure is left standing to show whether the next call clears, keeps or
 * replaces it. Expectations look at both the returned values and what is left on disk, and a
 * scripted backend records the message boxes shown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/RuntimeError.h"
#include "engine/Cls_FileSystem.h"
#include "support/FileSystemFixture.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"

using namespace fstest;

namespace {

using Names = std::vector<std::string>;

// ---- deletion ----

struct DeleteCase {
    const char* name;
    // Builds the starting state inside the fresh directory before the service is called; an empty
    // function means the path never existed.
    std::function<void(const TempDir&)> make;
    bool folder;  // PFncBln_DeleteFolder, else PFncBln_DeleteFile
    const char* path;
    bool force;
    bool result;
    // Zero also demands an empty error detail, since the test ties the two together.
    int errorNo;
    // Kept apart from the result because a deletion can report success while the path stays, as
    // when DeleteFile is given a folder.
    bool gone;
};

class FileSystemDeleteTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(FileSystemDeleteTest, ResultErrorFieldsAndWhatIsLeft) {
    const DeleteCase& c = GetParam();
    TempDir dir;
    c.make(dir);
    Cls_FileSystem fs;
    fs.PFncBln_MoveFile(dir / "no-such", dir / "x");  // leaves an error the deletion must reset
    // Without a nonzero error in place here, a zero after the deletion would not prove that the
    // deletion reset it.
    ASSERT_NE(fs.GetLng_ErrorNo(), 0);

    EXPECT_EQ(c.folder ? fs.PFncBln_DeleteFolder(dir / c.path, c.force) : fs.PFncBln_DeleteFile(dir / c.path, c.force),
              c.result);
    EXPECT_EQ(fs.GetLng_ErrorNo(), c.errorNo);
    EXPECT_EQ(fs.GetStr_ErrorDetail().empty(), c.errorNo == 0);
    EXPECT_EQ(!dir.Exists(c.path), c.gone);
}

// On POSIX, removing a file depends on the permissions of its directory, not on the mode of the
// file. The refusal expected for 0444 is therefore a rule of the service, which the force flag
// lifts.
void ReadOnlyFile(const TempDir& d) { SetMode(d.WriteFile("f", "x"), 0444); }
// The read-only file sits below a subfolder, so the refusal depends on what lies deep in the tree,
// not on the mode of the top folder.
void ReadOnlyInTree(const TempDir& d) { SetMode(d.WriteFile("tree/sub/f", "x"), 0444); }

// The refused rows expect 70 with the entry still present, and their forced twins expect 0 with it
// gone. Missing paths count as done, even when the parent folder is missing too.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileSystemDeleteTest,
    ::testing::Values(
        DeleteCase{"MissingFolderIsDone", [](const TempDir&) {}, true, "gone", false, true, 0, true},
        DeleteCase{"MissingFileIsDone", [](const TempDir&) {}, false, "gone", false, true, 0, true},
        DeleteCase{"FileUnderMissingFolderIsDone", [](const TempDir&) {}, false, "a/b/gone", false, true, 0, true},
        DeleteCase{"ReadOnlyFileRefused", ReadOnlyFile, false, "f", false, false, 70, false},
        DeleteCase{"ReadOnlyFileForced", ReadOnlyFile, false, "f", true, true, 0, true},
        DeleteCase{"TreeWithReadOnlyRefused", ReadOnlyInTree, true, "tree", false, false, 70, false},
        DeleteCase{"TreeWithReadOnlyForced", ReadOnlyInTree, true, "tree", true, true, 0, true},
        DeleteCase{"LinkToFolderRemovesTheLink",
                   [](const TempDir& d) {
                       // This row looks only at whether the link is gone; that a link's target
                       // survives is checked by the separate test for linked folders.
                       d.WriteFile("real/keep", "k");
                       MakeLink(d / "real", d / "alias");
                   },
                   true, "alias", false, true, 0, true},
        // DeleteFile on a folder finds no file: counted as done, the folder stays.
        DeleteCase{"FileDeletionOfAFolder", [](const TempDir& d) { d.MakeDir("sub"); }, false, "sub", false, true, 0,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileSystemDeleteLinkTest, DeletingALinkedFolderLeavesItsTargetIntact) {
    TempDir dir;
    dir.WriteFile("outside/keep.txt", "keep");
    dir.WriteFile("dest/sub/f", "f");
    // The link lies inside the tree being deleted, so a recursive deletion that followed it would
    // also remove keep.txt outside.
    MakeLink(dir / "outside", dir / "dest/sub/alias");
    Cls_FileSystem fs;
    EXPECT_TRUE(fs.PFncBln_DeleteFolder(dir / "dest", true));
    EXPECT_FALSE(dir.Exists("dest"));
    EXPECT_EQ(TempDir::ReadFile(dir / "outside/keep.txt"), "keep");
}

// ---- error bookkeeping ----

TEST(FileSystemErrorBookkeepingTest, MovesRecordWithoutResettingOthersReset) {
    TempDir dir;
    const std::string file = dir.WriteFile("f", "x");
    dir.MakeDir("d");
    Cls_FileSystem fs;

    EXPECT_FALSE(fs.PFncBln_MoveFile(dir / "missing", dir / "g"));
    EXPECT_EQ(fs.GetLng_ErrorNo(), RuntimeError::FileNotFound);
    const std::string detail = fs.GetStr_ErrorDetail();
    EXPECT_FALSE(detail.empty());

    // A successful move leaves the old error standing, so after a move callers must go by the
    // returned value, not by the error number.
    EXPECT_TRUE(fs.PFncBln_MoveDirectory(dir / "d", dir / "e"));  // success, no reset
    EXPECT_EQ(fs.GetLng_ErrorNo(), RuntimeError::FileNotFound);
    EXPECT_EQ(fs.GetStr_ErrorDetail(), detail);

    EXPECT_TRUE(fs.PFncBln_CheckFileExists(file));  // does not touch the fields
    EXPECT_FALSE(fs.PFncBln_CheckFolderExists(dir / "missing"));
    EXPECT_EQ(fs.GetLng_ErrorNo(), RuntimeError::FileNotFound);

    // A file handed to MoveDirectory gives PathNotFound. That differs from the FileNotFound still
    // stored, so the change proves the field was overwritten.
    EXPECT_FALSE(fs.PFncBln_MoveDirectory(dir / "f", dir / "z"));  // records its own failure
    EXPECT_EQ(fs.GetLng_ErrorNo(), RuntimeError::PathNotFound);

    EXPECT_TRUE(fs.PFncBln_CopyFile(file, dir / "copy", false));  // resets
    EXPECT_EQ(fs.GetLng_ErrorNo(), 0);
    EXPECT_EQ(fs.GetStr_ErrorDetail(), "");

    // The same call succeeded a moment ago; now the copy it made is in the way and overwriting is
    // off. The resulting error then gives the rename below something to reset.
    EXPECT_FALSE(fs.PFncBln_CopyFile(file, dir / "copy", false));
    EXPECT_EQ(fs.GetLng_ErrorNo(), RuntimeError::FileAlreadyExists);
    EXPECT_TRUE(fs.PFncBln_ChangeFileName(dir / "copy", dir / "renamed"));
    EXPECT_EQ(fs.GetLng_ErrorNo(), 0);
}

// ---- creation ----

TEST(FileSystemCreateFolderTest, CreatesEveryMissingLevelAndRefusesAFile) {
    TempDir dir;
    Cls_FileSystem fs;
    EXPECT_TRUE(fs.PFncBln_CreateFolder(dir / "a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    // Creating a folder that already exists is a success, so callers need no check beforehand.
    EXPECT_TRUE(fs.PFncBln_CreateFolder(dir / "a/b/c"));
    EXPECT_EQ(fs.GetLng_ErrorNo(), 0);

    dir.WriteFile("file", "x");
    EXPECT_FALSE(fs.PFncBln_CreateFolder(dir / "file"));
    EXPECT_EQ(fs.GetLng_ErrorNo(), RuntimeError::FileAlreadyExists);
    // A file stands where a parent folder would be needed. Just a nonzero error is required here,
    // not a particular number.
    EXPECT_FALSE(fs.PFncBln_CreateFolder(dir / "file/below"));
    EXPECT_NE(fs.GetLng_ErrorNo(), 0);
    EXPECT_EQ(TempDir::ReadFile(dir / "file"), "x");
}

// ---- existence and listings ----

// A folder of every kind of entry the listings must tell apart.
void MakeMixedFolder(const TempDir& d) {
    // The names mislead on purpose: sub.txt is a folder and pipe.txt a FIFO, yet both match *.txt.
    // The link's target sits outside m, so it cannot show up in the listings itself.
    d.WriteFile("m/a.txt", "a");
    d.WriteFile("m/b.log", "b");
    d.WriteFile("m/.hidden.txt", "h");
    d.MakeDir("m/sub.txt");
    d.MakeDir("m/.hiddendir");
    d.WriteFile("target.txt", "t");
    MakeLink(d / "target.txt", d / "m/link.txt");
    MakeLink(d / "m/sub.txt", d / "m/linkdir");
    MakeFifo(d / "m/pipe.txt");
}

struct ExistsCase {
    const char* path;
    bool file;
    bool folder;
};

class FileSystemExistsTest : public ::testing::TestWithParam<ExistsCase> {};

TEST_P(FileSystemExistsTest, FileAndFolderChecks) {
    TempDir dir;
    MakeMixedFolder(dir);
    Cls_FileSystem fs;
    EXPECT_EQ(fs.PFncBln_CheckFileExists(dir / GetParam().path), GetParam().file) << GetParam().path;
    EXPECT_EQ(fs.PFncBln_CheckFolderExists(dir / GetParam().path), GetParam().folder) << GetParam().path;
}

// Patterns succeed as soon as one ordinary entry matches: m/?.log finds b.log. A hidden folder is
// found by its exact name, but m/.hidden* finds nothing. A trailing slash rules out a file, so
// m/a.txt/ fails both checks, while m/ passes both.
INSTANTIATE_TEST_SUITE_P(Cases, FileSystemExistsTest,
                         ::testing::Values(ExistsCase{"m/a.txt", true, true},  // the folder check accepts a file
                                           ExistsCase{"m/.hidden.txt", false, false},
                                           ExistsCase{"m/sub.txt", false, true},
                                           ExistsCase{"m/.hiddendir", false, true},
                                           ExistsCase{"m/link.txt", true, true},
                                           ExistsCase{"m/linkdir", false, true},
                                           ExistsCase{"m/pipe.txt", false, false},
                                           ExistsCase{"m/missing", false, false},
                                           ExistsCase{"m/*.txt", true, true}, ExistsCase{"m/?.log", true, true},
                                           ExistsCase{"m/*.zip", false, false}, ExistsCase{"m/", true, true},
                                           ExistsCase{"m/sub.txt/", false, true},
                                           ExistsCase{"m/.hidden*", false, false},
                                           ExistsCase{"m/a.txt/", false, false}),
                         [](const auto& info) { return CaseName(info.param.path, info.index); });

TEST(FileSystemEnumFileListTest, ListsOrdinaryFilesOnlyAndMatchesPatterns) {
    TempDir dir;
    MakeMixedFolder(dir);
    Cls_FileSystem fs;
    // Results are bare names without the folder, and the comparison is order-sensitive, so
    // alphabetical order is part of the expectation. A link to a file is listed; hidden files,
    // folders, the link to a folder and the FIFO are not.
    EXPECT_EQ(fs.PFncCol_EnumFileList(dir / "m/*"), (Names{"a.txt", "b.log", "link.txt"}));
    EXPECT_EQ(fs.GetCol_EnumFileList(dir / "m/*.*"), (Names{"a.txt", "b.log", "link.txt"}));
    EXPECT_EQ(fs.GetCol_EnumFileList(dir / "m/*.txt"), (Names{"a.txt", "link.txt"}));
    // One character must stand before the dot, which drops link.txt but keeps a.txt and b.log.
    EXPECT_EQ(fs.GetCol_EnumFileList(dir / "m/?.*"), (Names{"a.txt", "b.log"}));
    EXPECT_EQ(fs.GetCol_EnumFileList(dir / "m/a.txt"), (Names{"a.txt"}));
    // An empty folder and a missing one both give an empty list, so the list alone cannot tell
    // them apart.
    EXPECT_EQ(fs.GetCol_EnumFileList(dir / "m/sub.txt/*"), Names{});
    EXPECT_EQ(fs.GetCol_EnumFileList(dir / "missing/*"), Names{});
}

TEST(FileSystemEnumSubDirListTest, RealFoldersHiddenIncludedLinksNot) {
    TempDir dir;
    MakeMixedFolder(dir);
    ScriptedMessageBoxBackend boxes;
    Cls_FileSystem fs;
    // Hidden entries are included here, unlike in the file listing, and linkdir is left out
    // although it points to a folder.
    EXPECT_EQ(fs.GetCol_EnumSubDirList(dir / "m"), (Names{".hiddendir", "sub.txt"}));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(FileSystemEnumSubDirListTest, AFailureIsShownWhateverTheSwitchSays) {
    TempDir dir;
    ScriptedMessageBoxBackend boxes;
    Cls_FileSystem fs;
    // The display switch must be off for this test to mean anything; the box has to appear
    // regardless.
    ASSERT_FALSE(fs.MsgDisplayFlg_Prop);
    EXPECT_EQ(fs.GetCol_EnumSubDirList(dir / "missing"), Names{});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].style, 16);
    // The trailing space ends the number, so a longer one such as 761 would not match.
    EXPECT_NE(boxes.Boxes()[0].prompt.find("76 "), std::string::npos);
}

// ---- read-only ----

TEST(FileSystemReadOnlyAttrTest, WholeTreeOnAndOffLinksUntouched) {
    TempDir dir;
    dir.WriteFile("t/f", "f");
    dir.WriteFile("t/.h", "h");
    dir.WriteFile("t/a/b/g", "g");
    const std::string outside = dir.WriteFile("outside", "o");
    // The mode is set explicitly because the one a new file gets depends on the umask, and the
    // later checks compare against exactly 0666.
    SetMode(outside, 0666);
    MakeLink(outside, dir / "t/a/link");
    Cls_FileSystem fs;

    EXPECT_TRUE(fs.ChangeBln_ReadOnlyAttr(dir / "t", true));
    // The mask 0222 covers the write bits of owner, group and others; a result of zero means none
    // of them is left, on folders as well as files.
    for (const char* path : {"t", "t/f", "t/.h", "t/a", "t/a/b", "t/a/b/g"}) EXPECT_EQ(ModeOf(dir / path) & 0222, 0u);
    EXPECT_EQ(ModeOf(outside), 0666u);
    // Read-only now holds for root too.
    EXPECT_FALSE(fs.PFncBln_CopyFile(outside, dir / "t/f", true));
    EXPECT_EQ(fs.GetLng_ErrorNo(), RuntimeError::PermissionDenied);
    EXPECT_EQ(TempDir::ReadFile(dir / "t/f"), "f");

    EXPECT_TRUE(fs.ChangeBln_ReadOnlyAttr(dir / "t", false));
    // Only the owner's write bit, 0200, has to come back; nothing is required of group and others.
    for (const char* path : {"t", "t/f", "t/.h", "t/a", "t/a/b", "t/a/b/g"}) EXPECT_NE(ModeOf(dir / path) & 0200, 0u);
    // Naming the link directly reports success too, yet the mode of its target stays as it was.
    EXPECT_TRUE(fs.ChangeBln_ReadOnlyAttr(dir / "t/a/link", true));
    EXPECT_EQ(ModeOf(outside), 0666u);
    // A missing path counts as success with no error, whereas the malformed paths in the bad-input
    // test make the same call fail.
    EXPECT_TRUE(fs.ChangeBln_ReadOnlyAttr(dir / "missing", true));
    EXPECT_EQ(fs.GetLng_ErrorNo(), 0);
}

// Folder B fails (a file "nobody" may not change), folder C after it still
// gets its attribute: a failure ends that folder only.
TEST(FileSystemReadOnlyAttrTest, AFailureEndsOnlyThatFolder) {
    QV_REQUIRE(RunningAsRoot(), "needs root to switch to an unprivileged user");
    TempDir dir;
    const std::string top = MakeTreeWithForeignFile(dir);
    const int outcome = RunAsNobody([&] {
        Cls_FileSystem fs;
        const bool result = fs.ChangeBln_ReadOnlyAttr(top, true);
        // Packs two facts into the single integer that comes back: 1 for a true result, 2 for a
        // PermissionDenied error. The expected 3 means both at once: the call returns true
        // although one folder failed, and the error number is what reveals it.
        return (result ? 1 : 0) + (fs.GetLng_ErrorNo() == RuntimeError::PermissionDenied ? 2 : 0);
    });
    ASSERT_NE(outcome, -1);
    EXPECT_EQ(outcome, 3);
    EXPECT_EQ(ModeOf(dir / "t/c/mine") & 0222, 0u);
    // The foreign file keeps a write bit, which proves that the failure really happened and folder
    // c was not reached by a run without errors.
    EXPECT_NE(ModeOf(dir / "t/b/rootsfile") & 0222, 0u);
}

// ---- names and paths ----

struct NameCase {
    std::string path;
    bool valid;
};

class FileSystemFolderNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileSystemFolderNameTest, IsFolderNameValid) {
    TempDir dir;
    dir.WriteFile("existing.txt", "x");
    // A leading @ places the rest under the temporary directory, so "@a//b" becomes a//b below it;
    // other paths are passed as they stand. The emptiness test must come first, because front() on
    // an empty string is undefined.
    const std::string path = !GetParam().path.empty() && GetParam().path.front() == '@' ? dir / GetParam().path.substr(1) : GetParam().path;
    EXPECT_EQ(Cls_FileSystem().ChkBln_IsFolderNameValid(path), GetParam().valid) << path;
}

INSTANTIATE_TEST_SUITE_P(Cases, FileSystemFolderNameTest,
                         ::testing::Values(NameCase{"@data/new folder", true}, NameCase{"@data/new folder/", true},
                                           NameCase{"relative/path", false}, NameCase{"", false},
                                           NameCase{"@" + std::string(256, 'n'), false},
                                           NameCase{"@a/../b", false}, NameCase{"@a/./b", false},
                                           NameCase{"@a//b", false}, NameCase{"@my,folder", false},
                                           NameCase{"@it's", false}, NameCase{"@a:b", false},
                                           NameCase{"@x*y", false}, NameCase{"@back\\slash", false},
                                           NameCase{"@existing.txt", false}, NameCase{"@existing.txt/", false},
                                           NameCase{"@日本語のフォルダ", true}),
                         [](const auto& info) { return CaseName(info.param.path.substr(0, 20), info.index); });

TEST(FileSystemPathTextTest, DriveAndParent) {
    Cls_FileSystem fs;
    EXPECT_EQ(fs.PFncStr_GetDriveName("/home/user"), "/");
    EXPECT_EQ(fs.PFncStr_GetDriveName("home/user"), "");
    // Only the root of the path is judged: the place itself does not exist, but its drive "/"
    // does. A relative path has no drive and fails.
    EXPECT_TRUE(fs.PFncBln_CheckDriveExists("/no/such/place"));
    EXPECT_FALSE(fs.PFncBln_CheckDriveExists("relative"));
    EXPECT_EQ(fs.GetStr_ParentFolderPath("/a/b/c"), "/a/b");
    // The trailing slash does not count as a level, so the parent is /a and not /a/b.
    EXPECT_EQ(fs.GetStr_ParentFolderPath("/a/b/"), "/a");
    EXPECT_EQ(fs.GetStr_ParentFolderPath("/a"), "/");
    EXPECT_EQ(fs.GetStr_ParentFolderPath("/"), "");
    EXPECT_EQ(fs.GetStr_ParentFolderPath("name"), "");
}

// ---- sizes ----

TEST(FileSystemCurrencyTest, KilobytesToFourPlacesRoundedHalfToEven) {
    EXPECT_EQ(Currency::FromBytes(0).tenThousandths, 0);
    EXPECT_EQ(Currency::FromBytes(1024).tenThousandths, 10000);
    EXPECT_EQ(Currency::FromBytes(1536).tenThousandths, 15000);
    EXPECT_EQ(Currency::FromBytes(1).tenThousandths, 10);    // 9.765625
    // The value is bytes * 10000 / 1024. Here 320000 / 1024 = 312.5 goes down to 312, where
    // rounding half up would give 313; the 96-byte case goes up from 937.5 to 938, where
    // truncating would give 937.
    EXPECT_EQ(Currency::FromBytes(32).tenThousandths, 312);  // 312.5 -> even
    EXPECT_EQ(Currency::FromBytes(96).tenThousandths, 938);  // 937.5 -> even
    EXPECT_DOUBLE_EQ(Currency::FromBytes(2048).Value(), 2.0);
}

TEST(FileSystemSizeTest, FolderSizeAndFreeSpace) {
    TempDir dir;
    dir.WriteFile("t/a", std::string(1024, 'a'));
    dir.WriteFile("t/s/b", std::string(512, 'b'));
    Cls_FileSystem fs;
    // 1024 bytes at the top and 512 in the subfolder make 1536 bytes, or 1.5 KB, stored as 15000.
    EXPECT_EQ(fs.PFncCur_GetFolderSize(dir / "t").tenThousandths, 15000);
    EXPECT_EQ(fs.PFncCur_GetFolderSize(dir / "missing").tenThousandths, 0);
    // The size of a missing folder is 0, the same as for an empty one; the error number tells them
    // apart.
    EXPECT_EQ(fs.GetLng_ErrorNo(), RuntimeError::PathNotFound);

    Currency space{-1};
    EXPECT_TRUE(fs.PFncBln_GetDriveFreeSpace(dir / "t", space));
    EXPECT_GT(space.tenThousandths, 0);
    EXPECT_EQ(fs.GetLng_ErrorNo(), 0);
    Currency kept{-1};
    // The explicit length 4 keeps the embedded NUL; without it the string would end at "/a". On
    // failure the output argument must keep its old value, hence the -1 set beforehand.
    EXPECT_FALSE(fs.PFncBln_GetDriveFreeSpace(std::string("/a\0b", 4), kept));
    EXPECT_EQ(kept.tenThousandths, -1);
}

// ---- folders copied and moved ----

TEST(FileSystemCopyFolderTest, CopiesTreeRespectsOverwriteAndRefusesItself) {
    TempDir dir;
    dir.WriteFile("src/a", "a");
    dir.WriteFile("src/.h", "h");
    dir.WriteFile("src/sub/b", "b");
    MakeLink(dir / "src/sub", dir / "src/alias");
    MakeFifo(dir / "src/pipe");
    Cls_FileSystem fs;

    EXPECT_TRUE(fs.PFncBln_CopyFolder(dir / "src", dir / "dst", false));
    // The linked folder and the FIFO are left out of the copy without making it fail, while the
    // hidden file is carried over.
    EXPECT_EQ(NamesIn(dir / "dst"), (std::set<std::string>{"a", ".h", "sub"}));
    EXPECT_EQ(TempDir::ReadFile(dir / "dst/sub/b"), "b");

    EXPECT_FALSE(fs.PFncBln_CopyFolder(dir / "src", dir / "dst", false));
    EXPECT_EQ(fs.GetLng_ErrorNo(), RuntimeError::FileAlreadyExists);
    EXPECT_TRUE(fs.PFncBln_CopyFolder(dir / "src", dir / "dst", true));

    // The destination lies inside the source, where a naive copy could keep descending into its
    // own output. It is refused even with overwriting on, and before the inner folder is created.
    EXPECT_FALSE(fs.PFncBln_CopyFolder(dir / "src", dir / "src/sub/inner", true));
    EXPECT_FALSE(dir.Exists("src/sub/inner"));
}

// ---- bad input ----

struct BadInputCase {
    const char* name;
    std::string path;
};

class FileSystemBadInputTest : public ::testing::TestWithParam<BadInputCase> {};

// Every operation gives its failure value and touches nothing.
TEST_P(FileSystemBadInputTest, EveryOperationFailsQuietly) {
    TempDir dir;
    const std::string file = dir.WriteFile("f", "x");
    // Snapshot of the top-level names, compared at the end to show that no call added, removed or
    // renamed anything there.
    const auto before = NamesIn(dir.Path());
    const std::string bad = !GetParam().path.empty() && GetParam().path.front() == '@' ? dir / GetParam().path.substr(1) : GetParam().path;
    ScriptedMessageBoxBackend boxes;
    Cls_FileSystem fs;
    Currency space{-1};

    EXPECT_FALSE(fs.PFncBln_GetDriveFreeSpace(bad, space));
    EXPECT_EQ(space.tenThousandths, -1);
    EXPECT_FALSE(fs.PFncBln_CopyFolder(bad, dir / "c", true));
    EXPECT_FALSE(fs.PFncBln_CreateFolder(bad));
    EXPECT_FALSE(fs.PFncBln_CopyFile(file, bad, true));
    EXPECT_FALSE(fs.PFncBln_CopyFile(bad, dir / "c", true));
    EXPECT_FALSE(fs.PFncBln_CheckFolderExists(bad));
    EXPECT_FALSE(fs.PFncBln_CheckFileExists(bad));
    EXPECT_EQ(fs.PFncCur_GetFolderSize(bad).tenThousandths, 0);
    EXPECT_TRUE(fs.GetCol_EnumSubDirList(bad).empty());
    EXPECT_TRUE(fs.GetCol_EnumFileList(bad).empty());
    EXPECT_TRUE(fs.PFncCol_EnumFileList(bad).empty());
    EXPECT_FALSE(fs.ChkBln_IsFolderNameValid(bad));
    EXPECT_FALSE(fs.PFncBln_ChangeFileName(file, bad));
    EXPECT_FALSE(fs.PFncBln_MoveDirectory(bad, dir / "c"));
    EXPECT_FALSE(fs.PFncBln_MoveFile(file, bad));
    EXPECT_FALSE(fs.ChangeBln_ReadOnlyAttr(bad, true));
    EXPECT_NE(fs.GetLng_ErrorNo(), 0);
    // A deletion that cannot even look at the path reports a failure, not "already gone".
    EXPECT_FALSE(fs.PFncBln_DeleteFolder(bad, true));
    EXPECT_FALSE(fs.PFncBln_DeleteFile(bad, true));
    // Read after the last deletion. A merely missing path would have given success and 0, as the
    // deletion cases show.
    EXPECT_EQ(fs.GetLng_ErrorNo(), RuntimeError::InvalidArgument);

    EXPECT_EQ(NamesIn(dir.Path()), before);
    EXPECT_EQ(TempDir::ReadFile(file), "x");
}

// The NUL case has length 5 so that it keeps its tail: cut at the NUL, it would name the existing
// file f and calls could succeed. The bytes ff and fe cannot occur in UTF-8, and 300 characters
// exceed the 255 bytes that common Linux file systems allow for one name.
INSTANTIATE_TEST_SUITE_P(Cases, FileSystemBadInputTest,
                         ::testing::Values(BadInputCase{"Empty", ""}, BadInputCase{"Nul", std::string("@f\0/x", 5)},
                                           BadInputCase{"InvalidUtf8", "@\xff\xfe"},
                                           BadInputCase{"NameTooLong", "@" + std::string(300, 'n') + "/x"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A "?" stands for one character, however many bytes it takes.
TEST(FileSystemWildcardTest, QuestionMarkIsOneCharacterOfAJapaneseName) {
    TempDir temp;
    temp.WriteFile("日本.txt", "x");
    Cls_FileSystem service;
    EXPECT_TRUE(service.PFncBln_CheckFileExists(temp / "日?.txt"));
    // The second character takes three bytes in UTF-8, so matching byte by byte would accept three
    // question marks here and reject the single one above.
    EXPECT_FALSE(service.PFncBln_CheckFileExists(temp / "日???.txt"));
    EXPECT_EQ(service.PFncCol_EnumFileList(temp / "??.txt"), std::vector<std::string>{"日本.txt"});
}

}  // namespace
