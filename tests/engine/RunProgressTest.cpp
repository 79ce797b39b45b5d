/*
 * Checks the progress figures of a run at three levels: the line of text made from given figures,
 * the figures left by real runs over a tree of known size, and the switch from an expected file
 * total to a walked one. The line cases need no run, since they fill a RunFigures by hand. The run
 * cases build a KnownTree, adjust the options, run a job and compare its figures with what the
 * tree counted while it was being written. An observer follows the same run, so the last figures
 * it saw are checked as well.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "FileCopyFixture.h"
#include "FollowingObserver.h"
#include "engine/RunProgress.h"

namespace {

using namespace filecopytest;

constexpr std::uint64_t GiB = std::uint64_t(1) << 30;

// Rounds to the nearest byte, because a fraction such as 2.1 has no exact binary form: 2.1 GiB is
// 2254857830.4 bytes and gives 2254857830.
std::uint64_t Gib(double gib) { return static_cast<std::uint64_t>(std::llround(gib * double(GiB))); }

struct LineCase {
    const char* name;
    RunFigures figures;
    const char* line;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class RunProgressLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(RunProgressLineTest, ShowsTheFiguresThePersonCanReadNow) {
    EXPECT_EQ(RunProgress::LineText(GetParam().figures), GetParam().line);
}

// The arguments go by position, done before total and files before bytes. A total passed with its
// known flag false is not shown in the line.
RunFigures Figures(std::uint64_t filesDone, std::uint64_t filesTotal, std::uint64_t bytesDone,
                   std::uint64_t bytesTotal, bool filesKnown, bool bytesKnown, double seconds) {
    RunFigures f;
    f.filesDone = filesDone;
    f.filesTotal = filesTotal;
    f.bytesDone = bytesDone;
    f.bytesTotal = bytesTotal;
    f.filesTotalKnown = filesKnown;
    f.bytesTotalKnown = bytesKnown;
    f.seconds = seconds;
    return f;
}

// Time left follows the bytes once their total is known: 2.1 of 8.4 GB in 60 s leaves 6.3 GB, or
// 180 s, shown as 3 minutes. Otherwise it follows the files: 50 of 200 in 30 s leaves 90 s, shown
// as 2 minutes. HoursLeft has 4900 of 5000 MiB to go at 153.06 s per 100, which is 7499.94 s and
// rounds to 2 hours 5 minutes. With no total, or nothing done yet, the speed stands there instead.
// Done and total share the total's unit, hence 0.1 / 4.9 GB.
INSTANTIATE_TEST_SUITE_P(
    Lines, RunProgressLineTest,
    ::testing::Values(
        LineCase{"TotalsKnown", Figures(1234, 5678, Gib(2.1), Gib(8.4), true, true, 60),
                 "1,234 / 5,678 ﾌｧｲﾙ\u30002.1 / 8.4 GB\u3000残り 約3分"},
        LineCase{"WalkStillGoing", Figures(1234, 0, Gib(2.1), 0, false, false, 10),
                 "1,234 ﾌｧｲﾙ\u30002.1 GB\u3000215.0 MB/s"},
        LineCase{"FilesKnownBytesNot", Figures(50, 200, 3000, 0, true, false, 30),
                 "50 / 200 ﾌｧｲﾙ\u30002.9 KB\u3000残り 約2分"},
        LineCase{"NothingDoneYet", Figures(0, 10, 0, 0, true, true, 0), "0 / 10 ﾌｧｲﾙ\u30000 / 0 B\u30000 B/s"},
        LineCase{"HoursLeft", Figures(1, 2, 100 << 20, 5000ull << 20, true, true, 153.06),
                 "1 / 2 ﾌｧｲﾙ\u30000.1 / 4.9 GB\u3000残り 約2時間5分"},
        LineCase{"SecondsLeft", Figures(900, 1000, 900, 1000, true, true, 9), "900 / 1,000 ﾌｧｲﾙ\u3000900 / 1000 B\u3000残り 約1秒"},
        LineCase{"EverythingDone", Figures(7, 7, 0, 0, true, true, 2), "7 / 7 ﾌｧｲﾙ\u30000 / 0 B\u3000残り 約0秒"}),
    [](const auto& info) { return std::string(info.param.name); });

// A small tree whose every figure is known: two folders, an ending the
// filter can leave out, an empty file.
struct KnownTree {
    // Six files with 91,013 bytes in all, 1,003 of them in the two .log files. Changing a size
    // here moves the expected figures along with it.
    explicit KnownTree(const TempDir& temp) {
        Add(temp, "src/a.txt", 10);
        Add(temp, "src/b.log", 1000);
        Add(temp, "src/empty.txt", 0);
        Add(temp, "src/sub/c.txt", 20000);
        Add(temp, "src/sub/d.log", 3);
        Add(temp, "src/sub/deeper/e.txt", 70000);
        temp.MakeDir("dst");
    }
    void Add(const TempDir& temp, const std::string& relative, std::size_t size) {
        temp.WriteFile(relative, std::string(size, 'x'));
        ++files;
        bytes += size;
        // The length test comes first because size() - 4 is unsigned: for a shorter name it would
        // wrap around and substr would throw.
        if (relative.size() > 4 && relative.substr(relative.size() - 4) == ".log") logBytes += size;
    }
    // These are set to zero before the constructor's body runs, although they are declared below
    // it, so Add counts from a defined start.
    std::uint64_t files = 0, bytes = 0, logBytes = 0;
};

struct FiguresCase {
    const char* name;
    std::function<void(RunOptions&)> adjust;
    bool secondRun;  // the same job run again over what the first one copied
    // A function and not a number, since the tree it is worked out from exists only once the test
    // body runs.
    std::function<std::uint64_t(const KnownTree&)> bytes;
};

void PrintTo(const FiguresCase& c, std::ostream* os) { *os << c.name; }

class RunFiguresTest : public ::testing::TestWithParam<FiguresCase> {};

// Every file the walk saw is done, in whatever way the run handled it, and
// the bytes are those the copies wrote; the observer sees the figures move
// and ends with the totals and the time left.
TEST_P(RunFiguresTest, EndWithExactCountsOfAKnownTree) {
    const FiguresCase& c = GetParam();
    TempDir temp;
    const KnownTree tree(temp);
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    c.adjust(options);
    Cls_FileCopy job;
    // The same job object runs twice, so the figures read below must belong to the second run
    // alone; counts carried over from the first would show twelve files instead of six.
    if (c.secondRun) ASSERT_TRUE(RunJob(job, options).succeeded);
    FollowingObserver observer;
    ASSERT_TRUE(RunJob(job, options, {.observer = &observer}).succeeded);

    const RunFigures f = job.Progress().Read();
    EXPECT_TRUE(f.filesTotalKnown);
    EXPECT_TRUE(f.bytesTotalKnown);
    EXPECT_EQ(f.filesDone, tree.files);
    EXPECT_EQ(f.filesTotal, tree.files);
    EXPECT_EQ(f.bytesDone, c.bytes(tree));
    EXPECT_EQ(f.bytesTotal, c.bytes(tree));
    EXPECT_EQ(observer.progress, nullptr) << "the run lets go of its figures when it ends";
    EXPECT_EQ(observer.last.filesDone, tree.files);
    const std::string line = RunProgress::LineText(observer.last);
    // rfind with position 0 looks at the start of the line only, so this is a prefix test.
    EXPECT_EQ(line.rfind(std::to_string(tree.files) + " / " + std::to_string(tree.files) + " ﾌｧｲﾙ\u3000", 0), 0u) << line;
    EXPECT_NE(line.find("\u3000残り 約"), std::string::npos) << line;
}

// The file counts stay at six in each case; only the bytes differ. EndingLeftOut expects 91,013 -
// 1,003 = 90,010, while an unchanged rerun and a dry run write nothing and expect 0 for both done
// and total.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunFiguresTest,
    ::testing::Values(
        FiguresCase{"FirstCopy", [](RunOptions&) {}, false, [](const KnownTree& t) { return t.bytes; }},
        FiguresCase{"OnTheCallersThread", [](RunOptions& o) { o.workerThreads = 1; }, false,
                    [](const KnownTree& t) { return t.bytes; }},
        FiguresCase{"EndingLeftOut",
                    [](RunOptions& o) {
                        o.endings = {".log"};
                        o.excludeEndings = true;
                    },
                    false, [](const KnownTree& t) { return t.bytes - t.logBytes; }},
        FiguresCase{"UnchangedRerun", [](RunOptions& o) { o.newerOnly = true; }, true,
                    [](const KnownTree&) { return std::uint64_t(0); }},
        FiguresCase{"DryRun", [](RunOptions& o) { o.dryRun = true; }, false,
                    [](const KnownTree&) { return std::uint64_t(0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A job with a progress box of its own goes file by file: the same figures.
TEST(RunFiguresTest, FileByFileRunCountsAlike) {
    TempDir temp;
    const KnownTree tree(temp);
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    FakeProgressBox box;
    Cls_FileCopy job;
    ASSERT_TRUE(RunJob(job, options, {.showControl = &box}).succeeded);
    const RunFigures f = job.Progress().Read();
    EXPECT_EQ(f.filesDone, tree.files);
    EXPECT_EQ(f.filesTotal, tree.files);
    EXPECT_EQ(f.bytesDone, tree.bytes);
    EXPECT_TRUE(f.bytesTotalKnown);
}

// A preview's count is the total before the walk has one; the walk's own
// count replaces it once it is through.
TEST(RunFiguresTest, ExpectedFilesAreTheTotalUntilTheWalkEnds) {
    RunProgress progress;
    progress.ExpectFiles(10);
    progress.Start();
    // Three files walked do not displace the expected ten. After six more and EndWalk the total is
    // 3 + 6 = 9, even though it is lower than the expectation. The byte total becomes known only
    // then, as ExpectFiles tells nothing about sizes.
    progress.CountWalked(3);
    progress.CountSettled(3);
    RunFigures f = progress.Read();
    EXPECT_TRUE(f.filesTotalKnown);
    EXPECT_FALSE(f.bytesTotalKnown);
    EXPECT_EQ(f.filesTotal, 10u);
    progress.CountWalked(6);
    progress.CountSettled(6);
    progress.EndWalk();
    f = progress.Read();
    EXPECT_EQ(f.filesTotal, 9u);
    EXPECT_TRUE(f.bytesTotalKnown);
}

}  // namespace
