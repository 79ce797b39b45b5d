// Mirroring runs of the copy job: what is removed from the destination, what
// stays, and how the removals are reported.

#include <algorithm>

#include "FileCopyFixture.h"

namespace {

using namespace filecopytest;

// A mirroring run of src into dst, sub-folders included; `change` sets it up further.
JobResult RunMirror(const TempDir& temp, const std::function<void(RunOptions&)>& change = {}) {
    // The order of steps counts: `change` runs after the mirroring defaults are in place, so a
    // test can override them, as the root-only test does with topFolderOnly. The check before the
    // call is needed because calling an empty std::function throws.
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.mirror = true;
    options.topFolderOnly = false;
    if (change) change(options);
    return RunJob(options);
}

// Puts the ways a destination entry can be kept or removed into one tree, so that the counts in
// the report can be told apart. The run as a whole fails because of the one refused copy, yet the
// other copies and the removals must still be carried out.
TEST(FileCopySyncTest, RemovesWhatOnlyTheDestinationHoldsAndReportsIt) {
    TempDir temp;
    temp.WriteFile("src/a.txt", "new a");
    temp.WriteFile("src/keep.tmp", "k");
    temp.WriteFile("src/old", "a file where the copy has a folder");
    temp.WriteFile("src/sub/s.txt", "s");
    temp.WriteFile("dst/a.txt", "old a");
    temp.WriteFile("dst/keep.tmp", "stays: its source exists although it is filtered out");
    // The ".tmp" filter holds back copying only. This file has no source of the same name, so it
    // goes, while keep.tmp stays.
    temp.WriteFile("dst/b.tmp", "removed although filtered");
    temp.WriteFile("dst/gone.txt", "removed");
    SetMode(temp.WriteFile("dst/ro.txt", "read-only, removed"), 0444);
    temp.WriteFile("dst/.hidden", "never listed, never removed");
    temp.WriteFile("dst/old/inside", "stays: the source has a file of that name");
    temp.WriteFile("dst/olddir/x", "x");
    // A folder inside a removed folder: it is counted in the report but gets no line of its own in
    // the list.
    temp.WriteFile("dst/olddir/deeper/y", "y");
    temp.WriteFile("dst/sub/extra.txt", "removed");
    temp.WriteFile("dst/sub/deep/z", "removed with its folder");

    // The folder where the copy of the file "old" would go refuses that copy.
    const JobResult run = RunMirror(temp, [](RunOptions& o) { o.AddEnding(".tmp"); });
    EXPECT_FALSE(run.succeeded);

    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{".hidden", "a.txt", "keep.tmp", "old/", "old/inside",
                                                               "sub/", "sub/s.txt"}));
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/a.txt"), "new a");
    // The 2, 2 match the copied a.txt and sub/s.txt, and 4 the files in src, the filtered and the
    // refused one included. Then come 2 removed folders (olddir, sub/deep) and 4 files removed
    // singly, and last what went with the folders: 1 sub-folder (deeper) and 3 files (x, y, z).
    EXPECT_EQ(run.report, SyncReport(2, 2, 4, 2, 4, 1, 3) + FailureSection(1, 0, 0, 0));
    const std::string dst = temp / "dst";
    // The groups come in a fixed order with an empty line between them: copies, removed files,
    // removed folders, failures. What lay inside a removed folder is not listed.
    EXPECT_EQ(run.fileList,
              Lines({temp / "src/a.txt", temp / "src/sub/s.txt"}) + "\r\n" +
                  Lines({"Remove : " + dst + "/b.tmp", "Remove : " + dst + "/gone.txt", "Remove : " + dst + "/ro.txt",
                         "Remove : " + dst + "/sub/extra.txt"}) +
                  "\r\n" + Lines({"RemDir : " + dst + "/olddir", "RemDir : " + dst + "/sub/deep"}) + "\r\n" +
                  Lines({FailedLine(temp / "src/old", "同じ名前のフォルダがあります")}));
}

// Enough copies for the run to take more threads part way through (the
// default pool grows after 1,024 copies): what it copies, replaces and
// removes after that is still complete and reported in full.
TEST(FileCopySyncTest, RunThatGrowsItsPoolStillCopiesAndRemovesEverything) {
    TempDir temp;
    std::vector<std::string> expected;
    // 12 folders of 100 files make 1,200 copies, past the 1,024 at which the pool grows. Starting
    // the numbers at 10 and 100 keeps them equally wide, so the names sort in number order.
    for (int d = 0; d < 12; ++d) {
        const std::string folder = "d" + std::to_string(10 + d);
        expected.push_back(folder + "/");
        for (int f = 0; f < 100; ++f) {
            const std::string rel = folder + "/f" + std::to_string(100 + f);
            temp.WriteFile("src/" + rel, "new " + rel);
            expected.push_back(rel);
            // Every fourth file has an old copy, 25 in each folder, so the run mixes 300
            // replacements with 900 new files.
            if (f % 4 == 0) temp.WriteFile("dst/" + rel, "old");
        }
        temp.WriteFile("dst/" + folder + "/orphan", "removed");
        // Makes a sibling such as "d10x" that src lacks, so a whole folder is removed next to each
        // one that is kept.
        temp.WriteFile("dst/" + folder + "x/inside", "removed with its folder");
    }
    std::sort(expected.begin(), expected.end());

    const JobResult run = RunMirror(temp);
    ASSERT_TRUE(run.succeeded);

    EXPECT_EQ(TreeOf(temp / "dst"), expected);
    // f100 is one of the files with an old copy, and d21 is the last folder, so this checks a
    // replacement's content and not just its name.
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/d21/f100"), "new d21/f100");
    EXPECT_EQ(run.report, SyncReport(1200, 1200, 1200, 12, 12, 0, 12));
}

// Removals alone grow the default pool too (after 1,024 started): every
// destination-only file still goes, and each is reported once.
TEST(FileCopySyncTest, RunThatGrowsItsPoolOnRemovalsAloneRemovesEverything) {
    TempDir temp;
    std::vector<std::string> expected, removed;
    // 11 folders of 100 orphans give 1,100 removals against 11 copies, so the removals alone have
    // to pass the 1,024.
    for (int d = 0; d < 11; ++d) {
        const std::string folder = "d" + std::to_string(10 + d);
        temp.WriteFile("src/" + folder + "/kept", "same");
        expected.insert(expected.end(), {folder + "/", folder + "/kept"});
        for (int f = 0; f < 100; ++f) {
            const std::string rel = folder + "/orphan" + std::to_string(100 + f);
            temp.WriteFile("dst/" + rel, "removed");
            removed.push_back("Remove : " + (temp / ("dst/" + rel)));
        }
    }
    const JobResult run = RunMirror(temp);
    ASSERT_TRUE(run.succeeded);

    EXPECT_EQ(TreeOf(temp / "dst"), expected);
    EXPECT_EQ(run.report, SyncReport(11, 11, 11, 0, 1100));
    const std::string list = run.fileList;
    std::vector<std::string> listed;
    // Cuts out each removal line without its line end. The next search starts one character
    // further on, or it would find the same line again.
    for (std::size_t at = list.find("Remove : "); at != std::string::npos; at = list.find("Remove : ", at + 1)) {
        listed.push_back(list.substr(at, list.find("\r\n", at) - at));
    }
    // Both sides are sorted because the order of the removal lines is not what is tested. Repeats
    // survive sorting, so a file reported twice would still make the lists differ.
    std::sort(listed.begin(), listed.end());
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(listed, removed);
}

TEST(FileCopySyncTest, NothingRemovedStillReportsTheRemovalSection) {
    TempDir temp;
    temp.WriteFile("src/a", "1");
    temp.WriteFile("dst/a", "0");
    const JobResult run = RunMirror(temp);
    ASSERT_TRUE(run.succeeded);
    EXPECT_EQ(run.report, SyncReport(1, 1, 1, 0, 0));
    EXPECT_EQ(run.listReport, ListReport(1, 1, 1)) << "the list report has no removal section";
}

TEST(FileCopySyncTest, OnlyRemovedFilesStartTheListDirectly) {
    TempDir temp;
    temp.MakeDir("src");
    temp.WriteFile("dst/gone", "x");
    const JobResult run = RunMirror(temp, [](RunOptions& o) { o.listOnly = true; });
    ASSERT_TRUE(run.succeeded);
    // With no copied files before it, the removal group must not begin with the empty line that
    // otherwise separates the groups.
    EXPECT_EQ(run.fileList, Lines({"Remove : " + (temp / "dst/gone")}));
    EXPECT_FALSE(temp.Exists("dst/gone")) << "list-only mode still removes";
}

TEST(FileCopySyncTest, CopiedFilesAndRemovedFoldersAreSeparatedByOneEmptyLine) {
    TempDir temp;
    temp.WriteFile("src/a", "1");
    temp.WriteFile("dst/olddir/x", "x");
    const JobResult run = RunMirror(temp);
    ASSERT_TRUE(run.succeeded);
    // The group of singly removed files is empty here and must not leave a second empty line
    // behind. The file x shows up only as the last 1 in the report below.
    EXPECT_EQ(run.fileList,
              Lines({temp / "src/a"}) + "\r\n" + Lines({"RemDir : " + (temp / "dst/olddir")}));
    EXPECT_EQ(run.report, SyncReport(1, 1, 1, 1, 0, 0, 1));
}

TEST(FileCopySyncTest, FoldersTheFilterSkipsKeepTheirDestinationContents) {
    TempDir temp;
    temp.WriteFile("src/a/f", "1");
    temp.WriteFile("src/b/f", "2");
    temp.WriteFile("dst/b/extra", "stays: b is not walked");
    temp.WriteFile("dst/rootextra", "removed");
    const JobResult run = RunMirror(temp, [](RunOptions& o) {
        // Turns the folder list from one of folders to skip into one of folders to walk, so only
        // "a" is entered. The root itself is still walked, which is why rootextra goes. "b" exists
        // in src, so it is no orphan and is left as it is, without a copy of b/f.
        o.excludeFolders = false;
        o.AddFolder("a");
    });
    ASSERT_TRUE(run.succeeded);
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"a/", "a/f", "b/", "b/extra"}));
}

TEST(FileCopySyncTest, RootOnlyRunStillRemovesTheRootsOrphanFolders) {
    TempDir temp;
    temp.WriteFile("src/sub/f", "1");
    temp.WriteFile("dst/sub/x", "stays: sub is not walked");
    temp.WriteFile("dst/gone/y", "removed");
    const JobResult run = RunMirror(temp, [](RunOptions& o) { o.topFolderOnly = true; });
    ASSERT_TRUE(run.succeeded);
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"sub/", "sub/x"}));
    // The zeros show that sub/f is not even counted, as its folder is not entered. The removal of
    // "gone" counts as 1 folder, with the 1 file inside it at the end.
    EXPECT_EQ(run.report, SyncReport(0, 0, 0, 1, 0, 0, 1));
}

}  // namespace
