// A run that wrote to the destination flushes its file system once, after
// the last copy and before the result; a run that wrote nothing does not,
// and a flush that fails fails the run.

#include <cerrno>
#include <vector>

#include <sys/stat.h>

#include "FileCopyFixture.h"
#include "app/FileSystemFlush.h"
#include "support/SuiteFlush.h"

namespace {

using namespace filecopytest;

// A source of three folders of twenty files and a destination holding an
// old copy of one of them and a file only it has.
void MakeTrees(const TempDir& temp) {
    for (const char* folder : {"one", "two", "three"}) {
        for (int i = 0; i < 20; ++i) temp.WriteFile(std::string("src/") + folder + "/f" + std::to_string(i), "new");
    }
    SetLocalTime(temp.WriteFile("dst/one/f0", "old"), 2000, 1, 1, 0, 0, 0);
    temp.WriteFile("dst/orphan", "only here");
}

// The whole tree of src into dst, removals deleted for good.
RunOptions TreeOptions(const TempDir& temp, bool mirror) {
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    options.mirror = mirror;
    options.useTrash = false;
    return options;
}

// Copies the source over once more, so a later run finds nothing to do.
void Mirror(const TempDir& temp) { ASSERT_TRUE(RunJob(TreeOptions(temp, true)).succeeded); }

struct FlushCase {
    const char* name;
    bool mirroredBefore;  // the destination is already a copy of the source
    bool newOrphan;       // ... but for one file only it has
    bool sync, dateCheck, dryRun, listOnly;
    unsigned threads;
    std::uint64_t flushes;      // of the destination's file system
    std::uint64_t dataFlushes;  // of replacing copies, before their renames
};

class FileCopyFlushCountTest : public ::testing::TestWithParam<FlushCase> {};

// Counted with the real flushes: the file system once, and only the copy
// that replaces an old one on its own.
TEST_P(FileCopyFlushCountTest, OncePerRunThatWrote) {
    const FlushCase& c = GetParam();
    TempDir temp;
    MakeTrees(temp);
    if (c.mirroredBefore) Mirror(temp);
    if (c.newOrphan) temp.WriteFile("dst/two/orphan", "only here");
    const fstest::ScopedFlushCall realFlush({});
    RunOptions options = TreeOptions(temp, c.sync);
    options.newerOnly = c.dateCheck;
    options.dryRun = c.dryRun;
    options.listOnly = c.listOnly;
    options.workerThreads = c.threads;
    using Kind = FileSystemFlush::Kind;
    const std::uint64_t before = FileSystemFlush::Count(Kind::FileSystem);
    const std::uint64_t dataBefore = FileSystemFlush::Count(Kind::FileData);
    const JobResult run = RunJob(options);
    EXPECT_TRUE(run.succeeded) << run.fileList;
    EXPECT_EQ(FileSystemFlush::Count(Kind::FileSystem) - before, c.flushes);
    EXPECT_EQ(FileSystemFlush::Count(Kind::FileData) - dataBefore, c.dataFlushes);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FileCopyFlushCountTest,
    ::testing::Values(FlushCase{"FullCopy", false, false, false, false, false, false, 0, 1, 1},
                      FlushCase{"FullCopyOnOneThread", false, false, false, false, false, false, 1, 1, 1},
                      FlushCase{"Synchronize", false, false, true, true, false, false, 0, 1, 1},
                      // The removal is what such a run reports: it is flushed too.
                      FlushCase{"OnlyARemoval", true, true, true, true, false, false, 0, 1, 0},
                      FlushCase{"UnchangedMirror", true, false, true, true, false, false, 0, 0, 0},
                      FlushCase{"UnchangedRerun", true, false, false, true, false, false, 0, 0, 0},
                      FlushCase{"DryRun", false, false, true, false, true, false, 0, 0, 0},
                      FlushCase{"ListOnly", false, false, false, false, false, true, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// What the flush sees: every copy complete on the destination's own file
// system, a destination the run itself created included.
TEST(FileCopyFlushTest, ComesAfterTheLastCopyOnTheDestination) {
    TempDir temp;
    MakeTrees(temp);
    const std::string destination = temp / "made/by/the/run";
    std::vector<std::string> treeAtFlush;
    struct stat flushed {};
    int calls = 0;
    const fstest::ScopedFlushCall seeing([&](FileSystemFlush::Kind kind, int fd) {
        if (kind != FileSystemFlush::Kind::FileSystem) return 0;
        ++calls;
        ::fstat(fd, &flushed);
        treeAtFlush = TreeOf(destination);
        for (const std::string& entry : treeAtFlush) {
            if (entry.back() != '/' && TempDir::ReadFile(destination + "/" + entry) != "new") return EIO;
        }
        return 0;
    });
    RunOptions options = OptionsFor(temp / "src", destination);
    options.topFolderOnly = false;
    const JobResult run = RunJob(options);
    EXPECT_TRUE(run.succeeded) << run.fileList;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(treeAtFlush, TreeOf(temp / "src"));
    struct stat made {};
    ASSERT_EQ(::stat(destination.c_str(), &made), 0);
    EXPECT_EQ(flushed.st_dev, made.st_dev);
    EXPECT_EQ(flushed.st_ino, made.st_ino);
}

struct FailedFlushCase {
    const char* name;
    int error;
    const char* reason;
};

class FileCopyFailedFlushTest : public ::testing::TestWithParam<FailedFlushCase> {};

TEST_P(FileCopyFailedFlushTest, FailsTheRunWithItsReason) {
    TempDir temp;
    temp.WriteFile("src/a", "a");
    temp.WriteFile("src/b", "b");
    const int error = GetParam().error;
    const fstest::ScopedFlushCall failing([error](FileSystemFlush::Kind kind, int) {
        return kind == FileSystemFlush::Kind::FileSystem ? error : 0;
    });
    const JobResult run = RunJob(OptionsFor(temp / "src", temp / "dst"));
    EXPECT_FALSE(run.succeeded);
    EXPECT_TRUE(run.hasFailures);
    EXPECT_EQ(run.report, CopyReport(2, 2, 2) + FailureSection(0, 0, 0, 0) +
                              "ディスクへの書き込みを終えられなかったコピー先の数：【 1 】\r\n");
    EXPECT_EQ(run.fileList, Lines({temp / "src/a", temp / "src/b"}) + "\r\n" +
                                Lines({FailedLine(temp / "dst", GetParam().reason)}));
}

INSTANTIATE_TEST_SUITE_P(Errors, FileCopyFailedFlushTest,
                         ::testing::Values(FailedFlushCase{"InputOutput", EIO, "入出力エラーが発生しました"},
                                           FailedFlushCase{"DiskFull", ENOSPC, "ディスクの空き容量が足りません"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With messages on, the failed flush is shown like any other failure.
TEST(FileCopyFailedFlushTest, IsShownWhenMessagesAreOn) {
    TempDir temp;
    temp.WriteFile("src/a", "a");
    ScriptedMessageBoxBackend boxes;
    const fstest::ScopedFlushCall failing([](FileSystemFlush::Kind, int) { return EIO; });
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.showMessages = true;
    EXPECT_FALSE(RunJob(options).succeeded);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].prompt.find(temp / "dst"), std::string::npos) << boxes.Boxes()[0].prompt;
}

struct ReplacedCase {
    const char* name;
    bool oldIsLink;  // the old copy is a link (replaced by a file, its target untouched)
    int flushError;
};

class FileCopyReplacedDataTest : public ::testing::TestWithParam<ReplacedCase> {};

// The data of a copy that replaces an old one is on the disk before the old
// copy's name goes to it: at the flush the old copy still stands and the
// temporary holds the whole new content. A failed flush keeps the old copy.
TEST_P(FileCopyReplacedDataTest, IsFlushedBeforeTheOldCopyIsReplaced) {
    const ReplacedCase& c = GetParam();
    TempDir temp;
    const std::string content(1 << 20, 'n');
    temp.WriteFile("src/f", content);
    temp.WriteFile("elsewhere", "target");
    temp.MakeDir("dst");
    if (c.oldIsLink) {
        fs::create_symlink(temp / "elsewhere", temp / "dst/f");
    } else {
        SetLocalTime(temp.WriteFile("dst/f", "old"), 2000, 1, 1, 0, 0, 0);
    }
    int dataFlushes = 0;
    std::string flushedContent, oldCopyAtFlush;
    const fstest::ScopedFlushCall seeing([&](FileSystemFlush::Kind kind, int fd) {
        if (kind != FileSystemFlush::Kind::FileData) return 0;
        ++dataFlushes;
        // The temporary is open for writing only: read through its own link.
        flushedContent = TempDir::ReadFile("/proc/self/fd/" + std::to_string(fd));
        oldCopyAtFlush = c.oldIsLink ? fs::read_symlink(temp / "dst/f").string() : TempDir::ReadFile(temp / "dst/f");
        return c.flushError;
    });
    const JobResult run = RunJob(OptionsFor(temp / "src", temp / "dst"));
    EXPECT_EQ(run.succeeded, c.flushError == 0);
    EXPECT_EQ(dataFlushes, 1);
    EXPECT_TRUE(flushedContent == content);
    EXPECT_EQ(oldCopyAtFlush, c.oldIsLink ? temp / "elsewhere" : "old");
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{c.oldIsLink && c.flushError ? "f@" : "f"}));
    EXPECT_EQ(TempDir::ReadFile(temp / "elsewhere"), "target");
    if (c.flushError == 0) {
        EXPECT_TRUE(TempDir::ReadFile(temp / "dst/f") == content);
    } else {
        EXPECT_EQ(run.fileList, Lines({FailedLine(temp / "src/f", "入出力エラーが発生しました")}));
        if (!c.oldIsLink) {
            EXPECT_EQ(TempDir::ReadFile(temp / "dst/f"), "old");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OldCopies, FileCopyReplacedDataTest,
                         ::testing::Values(ReplacedCase{"File", false, 0}, ReplacedCase{"Link", true, 0},
                                           ReplacedCase{"FileFlushFails", false, EIO},
                                           ReplacedCase{"LinkFlushFails", true, EIO}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
