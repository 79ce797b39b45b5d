// The copy job's walk and file selection on real trees: a default run, the
// folder filter, the date window, the extension list, list-only mode and the
// reports.

#include <sys/stat.h>

#include "FileCopyFixture.h"

namespace {

using namespace filecopytest;

// Puts one entry of each kind into the source root: ordinary files, a hidden file, a subfolder, a
// FIFO and a file whose copy is read-only. The options stay as OptionsFor sets them.
TEST(FileCopyRunTest, DefaultJobCopiesOrdinaryRootFilesAndLeavesReadOnlyCopies) {
    TempDir temp;
    const std::string src = temp.MakeDir("src");
    const std::string dst = temp.MakeDir("dst");
    temp.WriteFile("src/a.txt", "alpha");
    temp.WriteFile("src/b.dat", "beta");
    temp.WriteFile("src/.hidden", "h");
    temp.WriteFile("src/sub/c.txt", "c");
    temp.WriteFile("src/x.txt", "new x");
    ASSERT_EQ(::mkfifo((temp / "src/pipe").c_str(), 0644), 0);
    // Nine different digits in the fraction would expose a copy that keeps the time only to the
    // second or the microsecond.
    SetLocalTime(temp / "src/a.txt", 2001, 2, 3, 4, 5, 6, 123456789);
    const std::string lockedCopy = temp.WriteFile("dst/x.txt", "old x");
    // Makes x.txt fail, since the default options do not clear the attribute. The other files must
    // still be copied.
    SetMode(lockedCopy, 0444);

    // The job is created here rather than inside RunJob because the test asks it a question after
    // the run.
    Cls_FileCopy job;
    const JobResult run = RunJob(job, OptionsFor(src, dst));
    // The read-only copy refuses its file: the run says so.
    EXPECT_FALSE(run.succeeded);

    // Neither .hidden nor sub appears: the hidden file is passed over and the run stays in the top
    // folder.
    EXPECT_EQ(TreeOf(dst), (std::vector<std::string>{"a.txt", "b.dat", "pipe", "x.txt"}));
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/a.txt"), "alpha");
    EXPECT_EQ(MtimeOf(temp / "dst/a.txt").tv_nsec, 123456789);
    EXPECT_EQ(MtimeOf(temp / "dst/a.txt").tv_sec, MtimeOf(temp / "src/a.txt").tv_sec);
    EXPECT_EQ(TempDir::ReadFile(lockedCopy), "old x");
    // The read-only copy is seen, not counted as copied and listed as a
    // failure; hidden files are not even seen; the FIFO is made anew.
    EXPECT_EQ(run.report, CopyReport(3, 3, 4) + FailureSection(1, 0, 0, 0));
    // Copied files are listed first in walk order and the failure follows in a part of its own,
    // with its reason.
    EXPECT_EQ(run.fileList, Lines({src + "/a.txt", src + "/b.dat", src + "/pipe"}) + "\r\n" +
                                Lines({FailedLine(src + "/x.txt", "アクセスが拒否されました")}));
    EXPECT_TRUE(run.refusal.empty());
    EXPECT_TRUE(job.PFncBln_FirstInit());
}

// ---- folder filter ----

struct FolderCase {
    const char* name;
    // Names given to AddFolder one by one, including empty and repeated ones on purpose.
    std::vector<std::string> folders;
    bool exclude;
    // Files only, in the order TreeOf gives them. Folders do not count here.
    std::vector<std::string> copied;  // relative destination files
    friend void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }
};

class FileCopyFolderFilterTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FileCopyFolderFilterTest, WalksOnlySelectedFolders) {
    const FolderCase& c = GetParam();
    TempDir temp;
    // The name a occurs at the top, inside itself and inside b, so a rule about names can be told
    // from a rule about paths. Each file holds its own path as its content.
    for (const char* file : {"src/f", "src/a/f", "src/a/a/f", "src/a/c/f", "src/b/f", "src/b/a/f"}) {
        temp.WriteFile(file, file);
    }
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    options.excludeFolders = c.exclude;
    for (const std::string& folder : c.folders) options.AddFolder(folder);
    const JobResult run = RunJob(options);
    ASSERT_TRUE(run.succeeded);

    std::vector<std::string> files;
    for (const std::string& entry : TreeOf(temp / "dst")) {
        // TreeOf marks a folder with a closing slash, and such entries are dropped because this
        // test is about which files came through.
        if (entry.back() != '/') files.push_back(entry);
    }
    EXPECT_EQ(files, c.copied);
    const int n = static_cast<int>(c.copied.size());
    // All three counts equal the number of copied files, so files in a folder left out are not
    // even seen. Excluding a gives 2, 2, 2 although the source holds six files.
    EXPECT_EQ(run.report, CopyReport(n, n, n));
}

// Names are compared without regard to case, and "SRC" shows that exclusion applies to the root
// too. An include list does not need the root: with "A" the file f is copied, and so are a/f and
// a/a/f, but b/a/f is not because b is not listed. With b and c listed, a/c/f is left out for the
// same reason. An empty entry adds no name, and alone it leaves the filter off.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileCopyFolderFilterTest,
    ::testing::Values(
        FolderCase{"ExcludedRootProcessesNothing", {"SRC"}, true, {}},
        FolderCase{"ExcludedNameSkipsEverySubtreeOfThatName", {"a"}, true, {"b/f", "f"}},
        FolderCase{"IncludedNameNeedsAnUnbrokenChain", {"A"}, false, {"a/a/f", "a/f", "f"}},
        FolderCase{"IncludedListWithTwoNames", {"b", "c", "", "B"}, false, {"b/f", "f"}},
        FolderCase{"EmptyEntryLeavesTheFilterOff", {""}, false,
                   {"a/a/f", "a/c/f", "a/f", "b/a/f", "b/f", "f"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- date window ----

struct DateCase {
    const char* name;
    // Calls the setters under test on a job that already has its folders and list-only settings.
    std::function<void(Cls_FileCopy&)> configure;
    // Names of the files expected to pass, in walk order. An empty list means that nothing passes.
    std::vector<std::string> listed;
    friend void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }
};

class FileCopyDateWindowTest : public ::testing::TestWithParam<DateCase> {};

// Driven through the job's date setters on purpose: they fill in the time of
// a date typed alone (the start or the end of that day).
TEST_P(FileCopyDateWindowTest, SelectsFilesAtAndInsideTheBounds) {
    const DateCase& c = GetParam();
    TempDir temp;
    struct Stamp {
        const char* name;
        int h, mi, s;
    };
    // The stamps lie one second before, on and after 9:30:00, plus the last second of the day.
    // Each carries a fraction of 999999999 nanoseconds, so t093000 meets an upper bound of 9:30:00
    // only if whole seconds are compared.
    for (const Stamp& stamp : {Stamp{"t092959", 9, 29, 59}, Stamp{"t093000", 9, 30, 0}, Stamp{"t093001", 9, 30, 1},
                               Stamp{"t235959", 23, 59, 59}}) {
        SetLocalTime(temp.WriteFile(std::string("src/") + stamp.name, "x"), 2000, 1, 1, stamp.h, stamp.mi, stamp.s,
                     999999999);
    }
    Cls_FileCopy job;
    job.setProp_PathFrom(temp / "src");
    job.setProp_PathTo(temp / "dst");
    // Nothing is copied and the list shows bare names, so the list alone tells which files passed.
    job.setIsNoCopy(true);
    job.setIsNoPath(true);
    c.configure(job);
    ASSERT_TRUE(job.PFncBln_FileCopy_withCreateFolder());
    // A run that selects nothing leaves the fixed text instead of an empty list.
    EXPECT_EQ(job.getReport_FileList(), c.listed.empty() ? std::string("なし") : Lines(c.listed));
    const int n = static_cast<int>(c.listed.size());
    // The third number stays 4 in all cases: a file outside the window is still seen, it is just
    // not selected.
    EXPECT_EQ(job.GetStr_Reportリスト作成(), ListReport(n, n, 4));
}

// A time of five digits is read with a leading zero, so "93000" and "093000" are the same moment.
// A date alone means midnight as a lower bound and 23:59:59 as an upper one, and the equality
// setter takes that last second too, which is why "20000101" finds just t235959. "20001345" has no
// such month or day and lets no file through.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileCopyDateWindowTest,
    ::testing::Values(
        DateCase{"LowerBoundIsInclusive",
                 [](Cls_FileCopy& j) { j.setFilter_SetDateIsNewerThanFileDateTime("20000101", "93000"); },
                 {"t093000", "t093001", "t235959"}},
        DateCase{"UpperBoundIsInclusive",
                 [](Cls_FileCopy& j) { j.setFilter_SetDateIsOlderThanFileDateTime("20000101", "093000"); },
                 {"t092959", "t093000"}},
        DateCase{"LowerAndUpperTogether",
                 [](Cls_FileCopy& j) {
                     // Equal bounds leave a window of one second: t092959 is below the lower one,
                     // t093001 above the upper one, and t093000 passes both.
                     j.setFilter_SetDateIsNewerThanFileDateTime("20000101", "093000");
                     j.setFilter_SetDateIsOlderThanFileDateTime("20000101", "093000");
                 },
                 {"t093000"}},
        DateCase{"LowerDateAloneStartsAtMidnight",
                 [](Cls_FileCopy& j) { j.setFilter_SetDateIsNewerThanFileDateTime("20000101", ""); },
                 {"t092959", "t093000", "t093001", "t235959"}},
        DateCase{"UpperDateAloneEndsAtTheLastSecond",
                 [](Cls_FileCopy& j) { j.setFilter_SetDateIsOlderThanFileDate("19991231"); }, {}},
        DateCase{"EqualDateMeansTheLastSecondOfTheDay",
                 [](Cls_FileCopy& j) { j.setFilter_SetDateEqualsFileDate("20000101"); }, {"t235959"}},
        DateCase{"BlanksAroundTheDigitsAreTrimmed",
                 [](Cls_FileCopy& j) { j.setFilter_SetDateIsNewerThanFileDateTime(" 20000101", " 93000 "); },
                 {"t093000", "t093001", "t235959"}},
        DateCase{"EqualDateAndTime",
                 [](Cls_FileCopy& j) { j.setFilter_SetDateEqualsFileDateTime("20000101", "93001"); }, {"t093001"}},
        DateCase{"EmptyDateSwitchesABoundOff",
                 [](Cls_FileCopy& j) {
                     // The first call sets a bound that all four files fail. They can be listed
                     // only if the second call, with empty texts, takes that bound away.
                     j.setFilter_SetDateIsNewerThanFileDate("20991231");
                     j.setFilter_SetDateIsNewerThanFileDateTime("", "");
                 },
                 {"t092959", "t093000", "t093001", "t235959"}},
        DateCase{"ABoundThatIsNoRealDateLetsNothingThrough",
                 [](Cls_FileCopy& j) { j.setFilter_SetDateIsNewerThanFileDate("20001345"); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- extension list ----

struct ExtensionCase {
    const char* name;
    // Patterns in the order they are added, with stars, mixed case, repeats and empty ones as a
    // user might type them.
    std::vector<std::string> entries;
    // True lists the files that match none of the patterns, false those that match at least one.
    bool exclude;
    std::vector<std::string> listed;
    friend void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }
};

class FileCopyExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(FileCopyExtensionTest, MatchesTheEndOfTheNameWithoutRegardToCase) {
    const ExtensionCase& c = GetParam();
    TempDir temp;
    // The names are chosen against the rule: a.txt.bak has .txt in the middle, notatxt ends in txt
    // without a dot, and t is shorter than most patterns.
    for (const char* file : {"B.Txt", "a.txt", "a.txt.bak", "app.log", "notatxt", "t"}) {
        temp.WriteFile(std::string("src/") + file, "x");
    }
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.listOnly = true;
    options.namesOnly = true;
    options.excludeEndings = c.exclude;
    for (const std::string& entry : c.entries) options.AddEnding(entry);
    const JobResult run = RunJob(options);
    ASSERT_TRUE(run.succeeded);
    EXPECT_EQ(run.fileList, c.listed.empty() ? std::string("なし") : Lines(c.listed));
}

// A pattern is compared with the end of the name, so "txt" also meets notatxt while ".TXT" does
// not. Leading stars are dropped: "*.log" works as ".log", and "**" leaves an empty ending that
// fits every name. An entry that was empty from the start is ignored instead, so on its own it
// filters nothing. "xt" must not match t, which is shorter than the pattern.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileCopyExtensionTest,
    ::testing::Values(
        ExtensionCase{"IncludedDotTxt", {".TXT"}, false, {"B.Txt", "a.txt"}},
        ExtensionCase{"ExcludedBareTxtAlsoMatchesNotatxt", {"txt"}, true, {"a.txt.bak", "app.log", "t"}},
        ExtensionCase{"ExcludedStarLog", {"*.log"}, true, {"B.Txt", "a.txt", "a.txt.bak", "notatxt", "t"}},
        ExtensionCase{"PatternLongerThanTheName", {"xt"}, false, {"B.Txt", "a.txt", "notatxt"}},
        ExtensionCase{"OnlyAsterisksMatchEveryNameIncluded", {"**"}, false,
                      {"B.Txt", "a.txt", "a.txt.bak", "app.log", "notatxt", "t"}},
        ExtensionCase{"OnlyAsterisksMatchEveryNameExcluded", {"*"}, true, {}},
        ExtensionCase{"DuplicateAndEmptyEntriesAreDropped", {".txt", ".TXT", "", ".bak"}, false,
                      {"B.Txt", "a.txt", "a.txt.bak"}},
        ExtensionCase{"OnlyAnEmptyEntryLeavesTheFilterOff", {""}, false,
                      {"B.Txt", "a.txt", "a.txt.bak", "app.log", "notatxt", "t"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- list-only mode and list lines ----

TEST(FileCopyListOnlyTest, ListsWithoutCopyingOrCreatingFolders) {
    TempDir temp;
    // The two times show both forms of the date: 9:05:03 is printed with its time, while midnight
    // leaves the date alone.
    SetLocalTime(temp.WriteFile("src/a.txt", "a"), 2000, 1, 1, 9, 5, 3);
    SetLocalTime(temp.WriteFile("src/sub/b.txt", "b"), 2000, 1, 2, 0, 0, 0);
    const std::string locked = temp.WriteFile("dst/a.txt", "old");
    SetMode(locked, 0444);

    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    options.listOnly = true;
    options.namesOnly = true;
    options.listWithDates = true;
    // The clearing of the read-only attribute is switched on to show how far list-only mode goes.
    options.skipReadOnly = false;
    const JobResult run = RunJob(options);
    ASSERT_TRUE(run.succeeded);

    // sub is missing here, so listing b.txt did not create its folder.
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(TempDir::ReadFile(locked), "old");
    EXPECT_EQ(ModeOf(locked) & 0200, 0200u) << "the read-only step still runs";
    // The hour has no leading zero, minutes and seconds do, and b.txt at 0:00:00 has no time at
    // all.
    EXPECT_EQ(run.fileList, Lines({"a.txt 2000/01/01 9:05:03", "b.txt 2000/01/02"}));
    EXPECT_EQ(run.listReport, ListReport(2, 2, 2));
}

TEST(FileCopyListOnlyTest, DateIsAddedOnlyToNameOnlyLines) {
    TempDir temp;
    SetLocalTime(temp.WriteFile("src/a.txt", "a"), 2000, 1, 1, 9, 5, 3);
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.listOnly = true;
    // Dates are asked for but namesOnly stays off. The line then holds the full path and no date,
    // so the option has no effect without the other one.
    options.listWithDates = true;
    const JobResult run = RunJob(options);
    ASSERT_TRUE(run.succeeded);
    EXPECT_EQ(run.fileList, Lines({temp / "src/a.txt"}));
}

TEST(FileCopyRunTest, SecondRunAddsToCountsAndList) {
    TempDir temp;
    temp.WriteFile("src/a", "1");
    temp.WriteFile("src/b", "2");
    temp.MakeDir("dst");
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.newerOnly = true;
    // The same job serves both runs, because the counts and the list are kept in the job and not
    // in the options.
    Cls_FileCopy job;
    ASSERT_TRUE(RunJob(job, options).succeeded);
    temp.WriteFile("src/c", "3");
    const JobResult second = RunJob(job, options);
    ASSERT_TRUE(second.succeeded);
    // Second run: a and b are not newer, c is new.
    EXPECT_EQ(second.report, CopyReport(5, 3, 5));
    // a and b stand here once, from the first run. Being found not newer in the second run adds no
    // line.
    EXPECT_EQ(second.fileList, Lines({temp / "src/a", temp / "src/b", temp / "src/c"}));
}

TEST(FileCopyRunTest, NothingDoneGivesNashi) {
    TempDir temp;
    temp.MakeDir("src");
    // An empty source is a success and not a refusal, unlike a source folder that is missing in a
    // mirroring run.
    const JobResult run = RunJob(OptionsFor(temp / "src", temp / "dst"));
    ASSERT_TRUE(run.succeeded);
    EXPECT_EQ(run.fileList, "なし");
    EXPECT_EQ(run.report, CopyReport(0, 0, 0));
    EXPECT_EQ(run.listReport, ListReport(0, 0, 0));
}

TEST(FileCopyRunTest, WithoutSubFoldersAMissingDestinationRootIsCreated) {
    TempDir temp;
    temp.WriteFile("src/a", "1");
    temp.WriteFile("src/sub/b", "2");
    // Neither new nor dst exists, so the run has to create two levels before it can copy a.
    const JobResult run = RunJob(OptionsFor(temp / "src", temp / "new/dst"));
    ASSERT_TRUE(run.succeeded);
    EXPECT_EQ(TreeOf(temp / "new/dst"), (std::vector<std::string>{"a"}));
    // sub/b does not appear in any count, since a folder that is not entered adds nothing.
    EXPECT_EQ(run.report, CopyReport(1, 1, 1));
}

TEST(FileCopyRunTest, WithoutSubFoldersListOnlyCreatesNothing) {
    TempDir temp;
    temp.WriteFile("src/a", "1");
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.listOnly = true;
    const JobResult run = RunJob(options);
    ASSERT_TRUE(run.succeeded);
    // The missing root is left missing in list-only mode, while a is still seen and listed.
    EXPECT_FALSE(temp.Exists("dst"));
    EXPECT_EQ(run.listReport, ListReport(1, 1, 1));
}

// The ending rule picks files, not folders: a folder is there all the same.
TEST(FileCopyRunTest, FolderWhoseFilesAreAllFilteredOutIsThereEmpty) {
    TempDir temp;
    temp.WriteFile("src/keep/a.txt", "1");
    temp.WriteFile("src/skip/b.log", "2");
    temp.MakeDir("src/empty");
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    // The options exclude endings unless told otherwise, so this drops b.log and lets a.txt
    // through.
    options.AddEnding(".log");
    ASSERT_TRUE(RunJob(options).succeeded);
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"empty/", "keep/", "keep/a.txt", "skip/"}));
}

// ---- the date check ----

struct NewerCase {
    const char* name;
    // Puts dst/a into the state the case needs. It is called after dst has been created and before
    // the run.
    std::function<void(const TempDir&)> makeDestination;  // source a is 2010/05/05 12:00:00.5
    bool copied;
    // 1 when the file is passed over for its date. Together with copied being false, a 0 here
    // stands for a failed copy.
    int notNewer;
    friend void PrintTo(const NewerCase& c, std::ostream* os) { *os << c.name; }
};

class FileCopyDateCheckTest : public ::testing::TestWithParam<NewerCase> {};

TEST_P(FileCopyDateCheckTest, CopiesOnlyWhenTheSourceIsNewerToTheSecond) {
    const NewerCase& c = GetParam();
    TempDir temp;
    SetLocalTime(temp.WriteFile("src/a", "new"), 2010, 5, 5, 12, 0, 0, 500000000);
    temp.MakeDir("dst");
    c.makeDestination(temp);
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.newerOnly = true;
    const JobResult run = RunJob(options);
    // Neither copied nor passed over leaves failure as the only outcome, so the cases need no
    // third flag.
    const bool failed = !c.copied && c.notNewer == 0;
    EXPECT_EQ(run.succeeded, !failed);
    const int copied = c.copied ? 1 : 0;
    // The first number takes in files that were already up to date, the second those really
    // copied. CopyNewer gives 1, 0, 1, and the FIFO case gives 0, 0, 1 with one failure after it.
    EXPECT_EQ(run.report,
              CopyReport(copied + c.notNewer, copied, 1) + (failed ? FailureSection(1, 0, 0, 0) : std::string()));
    if (c.copied) {
        EXPECT_EQ(TempDir::ReadFile(temp / "dst/a"), "new");
    }
}

// Fractions are cut off before comparing. A copy at 12:00:00.000000001 is half a second older than
// the source but shares its second, so nothing is copied. One at 11:59:59.9 is just 0.6 seconds
// older, yet its second is lower and the file is copied.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileCopyDateCheckTest,
    ::testing::Values(
        NewerCase{"NoCopyYet", [](const TempDir&) {}, true, 0},
        NewerCase{"SameSecondOtherFraction",
                  [](const TempDir& t) { SetLocalTime(t.WriteFile("dst/a", "old"), 2010, 5, 5, 12, 0, 0, 1); }, false,
                  1},
        NewerCase{"SourceOneSecondNewer",
                  [](const TempDir& t) { SetLocalTime(t.WriteFile("dst/a", "old"), 2010, 5, 5, 11, 59, 59, 900000000); },
                  true, 0},
        NewerCase{"CopyNewer",
                  [](const TempDir& t) { SetLocalTime(t.WriteFile("dst/a", "old"), 2011, 1, 1, 0, 0, 0); }, false, 1},
        // Not an ordinary file: counts as no copy, the copy is attempted and
        // refused, so the file is neither copied nor "not newer" but failed.
        NewerCase{"DestinationIsNoOrdinaryFile",
                  [](const TempDir& t) { ASSERT_EQ(::mkfifo((t / "dst/a").c_str(), 0644), 0); }, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the read-only step ----

TEST(FileCopyReadOnlyTest, ClearedOnlyWhenAskedAndCarriedOverFromTheSource) {
    // Three runs on one pair of files: refused while the copy is read-only, copied once clearing
    // is allowed, and copied again over the read-only copy that the second run left behind.
    TempDir temp;
    const std::string source = temp.WriteFile("src/a", "v1");
    const std::string copy = temp.WriteFile("dst/a", "v0");
    SetMode(copy, 0444);
    SetMode(source, 0444);

    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    const JobResult keep = RunJob(options);
    EXPECT_FALSE(keep.succeeded);
    EXPECT_EQ(TempDir::ReadFile(copy), "v0");
    EXPECT_EQ(keep.fileList, Lines({FailedLine(temp / "src/a", "アクセスが拒否されました")}));

    // False means that a read-only copy is not skipped: its attribute is cleared and the file
    // replaced.
    options.skipReadOnly = false;
    ASSERT_TRUE(RunJob(options).succeeded);
    EXPECT_EQ(TempDir::ReadFile(copy), "v1");
    EXPECT_EQ(ModeOf(copy), 0444u) << "the copy carries the source's read-only attribute";

    // The source was read-only, so it is opened for writing, given new content and closed again to
    // keep the attribute in play for the third run.
    SetMode(source, 0644);
    temp.WriteFile("src/a", "v2");
    SetMode(source, 0444);
    const JobResult again = RunJob(options);
    ASSERT_TRUE(again.succeeded);
    EXPECT_EQ(TempDir::ReadFile(copy), "v2");
    // These are the counts of one run, since this form of RunJob was given no job to add to.
    EXPECT_EQ(again.report, CopyReport(1, 1, 1));
}

class FileCopyErrorDisplayTest : public ::testing::TestWithParam<bool> {};

TEST_P(FileCopyErrorDisplayTest, FailedCopyIsShownOnlyWhenMessagesAreOn) {
    TempDir temp;
    temp.WriteFile("src/a", "new");
    temp.WriteFile("src/b", "b");
    SetMode(temp.WriteFile("dst/a", "old"), 0444);
    // Collects message boxes instead of showing them, so the test can count them and does not wait
    // for a click. It has to exist before the run.
    ScriptedMessageBoxBackend boxes;
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.showMessages = GetParam();
    Cls_FileCopy job;
    const JobResult run = RunJob(job, options);
    EXPECT_EQ(job.MsgDisplayFlg_Prop(), GetParam());
    // Recorded and reported whatever the message switch says.
    EXPECT_FALSE(run.succeeded);
    EXPECT_EQ(run.report, CopyReport(1, 1, 2) + FailureSection(1, 0, 0, 0));
    if (!GetParam()) {
        EXPECT_TRUE(boxes.Boxes().empty());
        // With messages off there is no box to look at, and the checks below would index an empty
        // list.
        return;
    }
    // One box for one failure: b is copied without a message. ASSERT is needed because the next
    // lines read the first element.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].style, 16);
    EXPECT_EQ(boxes.Boxes()[0].prompt.rfind("70 ", 0), 0u) << boxes.Boxes()[0].prompt;
    // Once the error has been shown it must be used up, or later code would take it for a new one.
    EXPECT_FALSE(HasPendingError());
}

INSTANTIATE_TEST_SUITE_P(MessageSwitch, FileCopyErrorDisplayTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// ---- abort ----

TEST(FileCopyAbortTest, AskedOnEnteringEachFolderUntilConfirmed) {
    TempDir temp;
    // Four folders lie beside the root's file, so that two can be entered after a No, one can
    // bring the Yes and one is left over.
    for (const char* file : {"src/f", "src/a/f", "src/b/f", "src/c/f", "src/d/f"}) temp.WriteFile(file, "x");
    ScriptedMessageBoxBackend boxes;
    // The answers are used in order: No on entering a, No on entering b, Yes on entering c.
    boxes.QueueAnswer(MsgAnswer::No);
    boxes.QueueAnswer(MsgAnswer::No);
    boxes.QueueAnswer(MsgAnswer::Yes);
    Cls_FileCopy job;
    FakeProgressBox box;
    // The abort button is clicked while the root's file is shown.
    box.onPump = [&](const std::string& text) {
        // The request comes after the root has been entered, so the root itself brings no
        // question. A No does not stop the next folder from asking again.
        if (text == temp / "src/f") job.setIsAbort(true);
    };
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    EXPECT_FALSE(RunJob(job, options, {.showControl = &box}).succeeded);

    // d brings no fourth question, because the Yes at c has already ended the walk.
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    for (const auto& shown : boxes.Boxes()) {
        EXPECT_EQ(shown.style, 36);
        EXPECT_EQ(shown.prompt, "処理を中断しますか？");
        EXPECT_EQ(shown.title, "中断確認");
    }
    // What was copied before the Yes stays in place, and the folder c is not created.
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"a/", "a/f", "b/", "b/f", "f"}));
    EXPECT_EQ(box.texts.front(), temp / "src");
    // The box is given one chance to handle clicks per text shown, which is what lets an abort
    // click take effect during the run.
    EXPECT_EQ(box.pumps, static_cast<int>(box.texts.size()));
}

// The line is made in reused buffers: a short path after a long one, and
// names that must be escaped, show exactly their own text.
TEST(FileCopyProgressTest, ShowsEveryFolderAndFileInWalkOrderAsAPersonReadsIt) {
    TempDir temp;
    // The long name comes right before z, so text left over in a reused buffer would show behind
    // z. The other two names hold a backslash and a byte that is not valid UTF-8 on its own.
    for (const char* file : {"src/a-rather-long-file-name.txt", "src/z", "src/sub/b\\c", "src/sub/caf\xe9"}) {
        temp.WriteFile(file, "x");
    }
    FakeProgressBox box;
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    ASSERT_TRUE(RunJob(options, {.showControl = &box}).succeeded);

    const std::string src = temp / "src";
    // The backslash is shown doubled and the byte E9 as a backslash, an x and two capital hex
    // digits, so an escape cannot be mistaken for a name that really contains those characters.
    // The root's files come before the subfolder.
    EXPECT_EQ(box.texts, (std::vector<std::string>{src, src + "/a-rather-long-file-name.txt", src + "/z", src + "/sub",
                                                   src + "/sub/b\\\\c", src + "/sub/caf\\xE9"}));
}

TEST(FileCopyAbortTest, JobWithoutProgressBoxNeverYields) {
    TempDir temp;
    for (const char* file : {"src/f", "src/a/f"}) temp.WriteFile(file, "x");
    // No answer is queued, so the empty list below shows that entering the subfolder asked
    // nothing.
    ScriptedMessageBoxBackend boxes;
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    const JobResult run = RunJob(options);
    EXPECT_TRUE(run.succeeded);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(run.report, CopyReport(2, 2, 2));
}

}  // namespace
