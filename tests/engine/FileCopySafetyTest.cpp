// The copy job's safety rules on real trees: root spellings, a destination
// inside the source, refused mirroring runs, links on either side, failed
// copies and unreadable source folders.

#include <csignal>

#include "FileCopyFixture.h"
#include "support/FileSystemFixture.h"

namespace {

using namespace filecopytest;

// Leaves an absolute spelling as it is and puts a relative one under the temporary folder, dots
// and doubled slashes included. The spelling must not be empty, because front() on an empty string
// is undefined.
std::string Spell(const TempDir& temp, const std::string& spelling) {
    return spelling.front() == '/' ? spelling : temp / spelling;
}

// ---- root spellings ----

class FileCopyRootSpellingTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

// Runs one mirrored tree once per pair of spellings and expects the same result from each, so
// differences in slashes and dots must have no effect on what is copied, removed or listed.
TEST_P(FileCopyRootSpellingTest, EveryPathMapsOntoItsCounterpart) {
    TempDir temp;
    temp.WriteFile("src/a", "a");
    temp.WriteFile("src/sub/b", "b");
    // x has to exist because x/.. is resolved by the file system one component at a time, and a
    // missing x would make the whole path unreachable.
    temp.MakeDir("x");
    // One orphan lies in the root and one in a folder that both sides have. A destination root
    // joined wrongly to a relative path would miss at least one of them.
    temp.WriteFile("dst/gone", "removed");
    temp.WriteFile("dst/sub/gone", "removed");
    RunOptions options = OptionsFor(Spell(temp, GetParam().first), Spell(temp, GetParam().second));
    options.topFolderOnly = false;
    options.mirror = true;
    const JobResult run = RunJob(options);
    ASSERT_TRUE(run.succeeded) << run.refusal;
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"a", "sub/", "sub/b"}));
    EXPECT_EQ(TreeOf(temp / "src"), (std::vector<std::string>{"a", "sub/", "sub/b"}));
    const std::string dst = temp / "dst";
    // The list gives the copied source files first and then the removals, all under the plain
    // roots. With "x/..//src//" as the source the first line still reads temp/src/a, without x,
    // dots or doubled slashes.
    EXPECT_EQ(run.fileList, Lines({temp / "src/a", temp / "src/sub/b"}) + "\r\n" +
                                Lines({"Remove : " + dst + "/gone", "Remove : " + dst + "/sub/gone"}));
}

// The pairs go from plain names through trailing slashes and a closing "/." to a detour over x
// combined with doubled slashes, on both roots.
INSTANTIATE_TEST_SUITE_P(Spellings, FileCopyRootSpellingTest,
                         ::testing::Values(std::make_pair("src", "dst"), std::make_pair("src/", "dst//"),
                                           std::make_pair("x/../src", "./dst/."),
                                           std::make_pair("x/..//src//", "x/../dst/")));

TEST(FileCopyRootSpellingTest, RelativeRootsFollowTheCurrentFolder) {
    TempDir temp;
    temp.WriteFile("src/a", "a");
    temp.MakeDir("dst");
    // The current folder belongs to the whole process, so it is put back right after the run and
    // before the first ASSERT, which would leave the function and let later tests start in the
    // wrong place.
    const std::string before = fs::current_path().string();
    fs::current_path(temp.Path());
    const JobResult run = RunJob(OptionsFor("src", "dst/"));
    fs::current_path(before);
    ASSERT_TRUE(run.succeeded);
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"a"}));
    // The root was given as "src", yet the list names the file by its absolute path.
    EXPECT_EQ(run.fileList, Lines({temp / "src/a"}));
}

TEST(FileCopyRootSpellingTest, NamesEndingInBlanksKeepTheirBlanks) {
    TempDir temp;
    // "dir " and "dir" are two different folders here. Trimming blanks anywhere on the way would
    // merge them and put "a " and b into the same place.
    temp.WriteFile("src/dir /a ", "a");
    temp.WriteFile("src/dir/b", "b");
    RunOptions options = OptionsFor(temp / "src", temp / "dst ");
    options.topFolderOnly = false;
    ASSERT_TRUE(RunJob(options).succeeded);
    // "dir /" comes before "dir/" because a blank sorts below a slash in byte order.
    EXPECT_EQ(TreeOf(temp / "dst "), (std::vector<std::string>{"dir /", "dir /a ", "dir/", "dir/b"}));
    // A trimmed destination root would show up as a second folder without the blank.
    EXPECT_FALSE(temp.Exists("dst"));
}

// ---- a destination inside the source ----

class FileCopyDestinationInsideTest : public ::testing::TestWithParam<const char*> {};

// With the destination below the source, a plain walk would reach its own output and copy backup
// into backup. The test reaches the same folder by five spellings and expects one result.
TEST_P(FileCopyDestinationInsideTest, IsNeverWalked) {
    TempDir temp;
    temp.WriteFile("src/f", "f");
    temp.WriteFile("src/sub/g", "g");
    temp.MakeDir("src/backup");
    // Both links lie beside src, so the walk does not meet them. alias leads straight to the
    // destination, srclink/backup passes through a linked parent, and in neither case does the
    // text of the path begin with the source root.
    fs::create_directory_symlink(temp / "src/backup", temp / "alias");
    fs::create_directory_symlink(temp / "src", temp / "srclink");
    RunOptions options = OptionsFor(temp / "src", temp / GetParam());
    options.topFolderOnly = false;
    options.mirror = true;
    const JobResult run = RunJob(options);
    ASSERT_TRUE(run.succeeded) << run.refusal;
    // There is no "backup/" entry inside backup, and f and sub/g are not removed again as orphans
    // although the run mirrors.
    EXPECT_EQ(TreeOf(temp / "src/backup"), (std::vector<std::string>{"f", "sub/", "sub/g"}));
    // Two files are seen and two are copied, f and sub/g. Copies met again inside backup would
    // raise these counts.
    EXPECT_EQ(run.report, SyncReport(2, 2, 2, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Spellings, FileCopyDestinationInsideTest,
                         ::testing::Values("src/backup", "src/backup/", "src/sub/../backup", "alias",
                                           "srclink/backup"));

// Here the destination does not exist when the run starts and appears below deep while the tree is
// walked, so it cannot be recognised by looking at the folders that are there beforehand.
TEST(FileCopyDestinationInsideTest, CreatedByTheRunItselfIsNotWalkedEither) {
    TempDir temp;
    temp.WriteFile("src/f", "f");
    temp.WriteFile("src/deep/g", "g");
    RunOptions options = OptionsFor(temp / "src", temp / "src/deep/backup");
    options.topFolderOnly = false;
    ASSERT_TRUE(RunJob(options).succeeded);
    // deep arrives with g but without a backup folder of its own, which shows that the new
    // destination was skipped when the walk came to deep.
    EXPECT_EQ(TreeOf(temp / "src/deep/backup"), (std::vector<std::string>{"deep/", "deep/g", "f"}));
}

// ---- refused runs ----

struct RefusalCase {
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters and digits.
    const char* name;
    // Goes into options.mirror: true asks for a mirroring run, false for a plain copy.
    bool synchronized;
    const char* source;
    const char* destination;
    // The complete text when no folders are shown, otherwise its first line, to which the test
    // adds the two folder lines.
    const char* reason;
    // The two folders the reason names, as the run spells them (none: the reason stands alone).
    const char* shownSource = nullptr;
    // Must be set whenever shownSource is, because the test looks at shownSource alone before it
    // uses both.
    const char* shownDestination = nullptr;
    // Makes GoogleTest print the case by name instead of dumping the bytes of the struct.
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class FileCopyRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(FileCopyRefusalTest, TouchesNothingAndSaysWhy) {
    const RefusalCase& c = GetParam();
    TempDir temp;
    temp.WriteFile("dst/only-here", "must stay");
    temp.WriteFile("dst/inner/a", "a");
    temp.WriteFile("dst/inner/sub/b", "b");
    temp.WriteFile("dst/inner/orphan", "must stay");
    // innerlink gives the source a second name and dstlink the destination, so a case can hide the
    // nesting on either side.
    fs::create_directory_symlink(temp / "dst/inner", temp / "innerlink");
    fs::create_directory_symlink(temp / "dst", temp / "dstlink");
    // The snapshot covers the whole temporary folder, links included, so a folder or file created
    // outside dst would be noticed as well.
    const auto before = TreeOf(temp.Path());
    RunOptions options = OptionsFor(temp / c.source, temp / c.destination);
    options.mirror = c.synchronized;
    options.topFolderOnly = false;
    const JobResult run = RunJob(options);
    EXPECT_FALSE(run.succeeded);
    std::string reason = c.reason;
    // For SourceInsideSpelledWithDots the source dst/inner/sub/.. is expected as temp/dst/inner
    // and the destination dst/inner/sub/../.. as temp/dst. The dots are worked out, while a link
    // such as innerlink/sub keeps the name it was given.
    if (c.shownSource) {
        reason += "\r\nｺﾋﾟｰ元[" + temp / c.shownSource + "]\r\nｺﾋﾟｰ先[" + temp / c.shownDestination + "]";
    }
    EXPECT_EQ(run.refusal, reason);
    EXPECT_EQ(TreeOf(temp.Path()), before);
    EXPECT_EQ(run.fileList, "なし");
}

// One text serves both kinds of run, while a source inside the destination has a text for
// mirroring and another for copying.
const char* const SameFolder = "コピー元とコピー先が同じフォルダです。";
const char* const SourceInside = "コピー元がコピー先のフォルダの中にあるため、同期を行いませんでした。";
const char* const SourceInsideCopied = "コピー元がコピー先のフォルダの中にあるため、コピーを行いませんでした。";

// The cases cover equal folders, a source below the destination and a missing source, spelled
// plainly, with dots and through links on either side. A missing source must not pass for an empty
// one: mirroring an empty folder removes everything from the destination.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileCopyRefusalTest,
    ::testing::Values(
        RefusalCase{"SameFolderMirrored", true, "dst/inner", "dst/inner/", SameFolder},
        RefusalCase{"SameFolderThroughALinkCopied", false, "innerlink", "dst/inner", SameFolder},
        RefusalCase{"SourceInsideTheDestination", true, "dst/inner", "dst", SourceInside, "dst/inner", "dst"},
        RefusalCase{"SourceInsideSpelledWithDots", true, "dst/inner/sub/..", "dst/inner/sub/../..", SourceInside,
                    "dst/inner", "dst"},
        RefusalCase{"SourceInsideThroughASourceLink", true, "innerlink/sub", "dst", SourceInside, "innerlink/sub",
                    "dst"},
        RefusalCase{"SourceInsideThroughADestinationLink", true, "dst/inner", "dstlink", SourceInside, "dst/inner",
                    "dstlink"},
        RefusalCase{"SourceInsideCopied", false, "dst/inner", "dst", SourceInsideCopied, "dst/inner", "dst"},
        RefusalCase{"SourceDeepInsideCopied", false, "dst/inner/sub", "dst/", SourceInsideCopied, "dst/inner/sub",
                    "dst"},
        RefusalCase{"SourceInsideThroughALinkCopied", false, "innerlink/sub", "dstlink", SourceInsideCopied,
                    "innerlink/sub", "dstlink"},
        RefusalCase{"MissingSourceMirrored", true, "nowhere", "dst",
                    "コピー元のフォルダが見つからないため、同期を行いませんでした。"}),
    [](const auto& info) { return std::string(info.param.name); });

// The source inside the destination seen through a bind mount of the
// destination: no text of the two paths shows it.
TEST(FileCopyRefusalTest, SourceInsideThroughABindMountIsRefused) {
    // The source view/a is the folder dst/a under another name. Copying it into dst would send
    // view/a/a/f to dst/a/f and so overwrite the source's own f, which is why plain copying has to
    // be refused too.
    TempDir temp;
    temp.WriteFile("dst/a/f", "the source's own file");
    temp.WriteFile("dst/a/a/f", "would be copied over it");
    fstest::BindMount view(temp / "dst", temp / "view");
    // Without the mount view/a does not lead to dst/a, and the checks below would say nothing
    // about nesting.
    QV_REQUIRE(view.Mounted(), "no bind mount can be made here");
    for (const bool synchronized : {false, true}) {
        RunOptions options = OptionsFor(temp / "view/a", temp / "dst");
        options.topFolderOnly = false;
        options.mirror = synchronized;
        const JobResult run = RunJob(options);
        EXPECT_FALSE(run.succeeded);
        // rfind with position 0 tests for a beginning. The copying and the mirroring reason share
        // this part and differ after it, so one check serves both rounds of the loop.
        EXPECT_EQ(run.refusal.rfind("コピー元がコピー先のフォルダの中にあるため", 0), 0u) << run.refusal;
        EXPECT_EQ(TempDir::ReadFile(temp / "dst/a/f"), "the source's own file");
    }
}

// Uses one job object for both runs, since a reason left over from the first could only show up in
// a second run of the same job.
TEST(FileCopyRefusalTest, ReasonIsClearedByARunThatGoesAhead) {
    TempDir temp;
    temp.WriteFile("src/a", "a");
    Cls_FileCopy job;
    RunOptions options = OptionsFor(temp / "src", temp / "src");
    const JobResult refused = RunJob(job, options);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.refusal, SameFolder);
    options.destination = temp / "dst";
    options.topFolderOnly = false;
    const JobResult ran = RunJob(job, options);
    EXPECT_TRUE(ran.succeeded);
    EXPECT_EQ(ran.refusal, "");
}

// ---- links ----

// An outside tree that no run may change: a folder with a file and a
// read-only file.
struct Outside {
    // Builds the tree first and takes the snapshot last, so that before holds the finished state.
    // Make this object ahead of any link into the tree and ahead of the run.
    explicit Outside(const TempDir& temp) : temp(temp) {
        temp.WriteFile("outside/dir/secret", "secret");
        SetMode(temp.WriteFile("outside/ro.txt", "ro"), 0444);
        before = TreeOf(temp / "outside");
    }
    // Compares names, contents and the mode. The mode matters because a run that clears the
    // read-only attribute through a link would change neither a name nor a byte.
    void ExpectUntouched() const {
        EXPECT_EQ(TreeOf(temp / "outside"), before);
        EXPECT_EQ(TempDir::ReadFile(temp / "outside/dir/secret"), "secret");
        EXPECT_EQ(TempDir::ReadFile(temp / "outside/ro.txt"), "ro");
        EXPECT_EQ(ModeOf(temp / "outside/ro.txt"), 0444u);
    }
    // A reference, so the TempDir must outlive this object. The tests declare temp first, and
    // locals are destroyed in reverse order.
    const TempDir& temp;
    std::vector<std::string> before;
};

TEST(FileCopyLinkTest, DestinationLinksAreRemovedAsLinks) {
    TempDir temp;
    Outside outside(temp);
    // The source is empty, which turns everything in dst into an orphan: a link to a file, a link
    // to a folder, and a real folder holding one link of each kind.
    temp.MakeDir("src");
    temp.MakeDir("dst");
    fs::create_symlink(temp / "outside/ro.txt", temp / "dst/flink");
    fs::create_directory_symlink(temp / "outside/dir", temp / "dst/dlink");
    temp.MakeDir("dst/olddir");
    fs::create_directory_symlink(temp / "outside/dir", temp / "dst/olddir/in");
    fs::create_symlink(temp / "outside/ro.txt", temp / "dst/olddir/ro");
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    // Subfolders are not switched on, yet the mirroring run still removes olddir together with
    // what it holds.
    options.mirror = true;
    const JobResult run = RunJob(options);
    ASSERT_TRUE(run.succeeded);
    EXPECT_EQ(TreeOf(temp / "dst"), std::vector<std::string>{});
    outside.ExpectUntouched();
    // A link goes like a file, whatever it leads to; the two inside olddir too.
    EXPECT_EQ(run.report, SyncReport(0, 0, 0, 1, 2, 0, 2));
}

TEST(FileCopyLinkTest, LinkedSourceFolderIsNotEnteredAndItsCounterpartStays) {
    TempDir temp;
    Outside outside(temp);
    temp.WriteFile("src/f", "f");
    fs::create_directory_symlink(temp / "outside/dir", temp / "src/linked");
    // Both sides have the name "linked", once as a link and once as a real folder. If the skipped
    // link counted as absent, mirroring would delete the folder and kept with it.
    temp.WriteFile("dst/linked/kept", "stays: the source has an entry of that name");
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    options.mirror = true;
    // The link is a file of the source: it cannot take the folder's place.
    EXPECT_FALSE(RunJob(options).succeeded);
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"f", "linked/", "linked/kept"}));
    outside.ExpectUntouched();
}

struct SwapCase {
    const char* name;
    bool sourceSide;  // else the destination counterpart becomes the link
    bool duringRun;   // else the link is there before the run
    // Cases that give just the first two flags are mirroring runs.
    bool synchronize = true;
    friend void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }
};

class FileCopyLinkedFolderTest : public ::testing::TestWithParam<SwapCase> {};

TEST_P(FileCopyLinkedFolderTest, IsNeverFollowed) {
    const SwapCase& c = GetParam();
    TempDir temp;
    Outside outside(temp);
    temp.WriteFile("src/f", "f");
    temp.WriteFile("src/sub/g", "g");
    temp.WriteFile("dst/sub/orphan", "o");
    const std::string swapped = c.sourceSide ? temp / "src/sub" : temp / "dst/sub";
    // Moves the real folder aside and puts a link to the outside folder under its old name. The
    // folder lives on as moved-away, so a handle opened before the swap still leads to it.
    const auto swap = [&] {
        fs::rename(swapped, temp / "moved-away");
        fs::create_directory_symlink(temp / "outside/dir", swapped);
    };
    if (!c.duringRun) swap();
    FakeProgressBox box;
    // The box shows source paths, so src/sub is the signal for a swap on the destination side too.
    // By then the folder has been reached but its files have not been copied.
    box.onPump = [&](const std::string& shown) {
        if (c.duringRun && shown == temp / "src/sub") swap();
    };
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    options.mirror = c.synchronize;
    // Switches on the clearing of read-only attributes, one more step that could reach through the
    // link.
    options.skipReadOnly = false;
    const JobResult run = RunJob(options, {.showControl = &box});
    // A link standing where a destination folder must be is never written
    // through, so the file that belongs there is reported as not copied; a
    // synchronize run removes it as the orphan file it is.
    const bool blocked = !c.sourceSide && !c.duringRun && !c.synchronize;
    // dst/sub ends as a real folder when the source side was swapped, or when mirroring removed a
    // link that stood there beforehand. A destination swapped during the run leaves the link in
    // place, and a plain copy leaves it too but fails.
    const bool walkedAsFolder = c.sourceSide || (!c.duringRun && c.synchronize);
    EXPECT_EQ(run.succeeded, !blocked);
    outside.ExpectUntouched();
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/f"), "f");
    // Nothing came in from the outside folder, nothing left the destination;
    // a folder swapped after it was opened is walked as the folder it was.
    EXPECT_EQ(TreeOf(temp / "dst"), walkedAsFolder ? (std::vector<std::string>{"f", "sub/", "sub/g"})
                                                   : (std::vector<std::string>{"f", "sub@"}));
    if (blocked) {
        // Two failures come from one link: the folder that could not be made, named by its
        // destination path, and the file meant for it, named by its source path.
        EXPECT_EQ(run.fileList,
                  Lines({temp / "src/f"}) + "\r\n" +
                      Lines({FailedLine(temp / "dst/sub", "同じ名前のファイルまたはリンクがあります"),
                             FailedLine(temp / "src/sub/g", "同じ名前のファイルまたはリンクがあります")}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileCopyLinkedFolderTest,
                         ::testing::Values(SwapCase{"SourceFolderSwappedDuringTheRun", true, true},
                                           SwapCase{"DestinationFolderSwappedDuringTheRun", false, true},
                                           SwapCase{"DestinationFolderIsALinkBeforehand", false, false, false},
                                           SwapCase{"DestinationFolderIsALinkBeforehandSynchronized", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class FileCopyDestinationLinkTest : public ::testing::TestWithParam<bool> {};

// dst/a is a link to a read-only file outside. Judging the target instead of the link would either
// refuse the copy or clear the attribute outside, so both settings of skipReadOnly must give the
// same result.
TEST_P(FileCopyDestinationLinkTest, IsReplacedByARegularFileNeverWrittenThrough) {
    TempDir temp;
    Outside outside(temp);
    temp.WriteFile("src/a", "new");
    temp.MakeDir("dst");
    fs::create_symlink(temp / "outside/ro.txt", temp / "dst/a");
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.skipReadOnly = GetParam();
    const JobResult run = RunJob(options);
    ASSERT_TRUE(run.succeeded);
    outside.ExpectUntouched();
    EXPECT_FALSE(IsSymlink(temp / "dst/a"));
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/a"), "new");
    EXPECT_EQ(run.report, CopyReport(1, 1, 1));
}

INSTANTIATE_TEST_SUITE_P(ReadOnlyStep, FileCopyDestinationLinkTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Kept" : "Cleared"; });

// ---- failed copies ----

// After a failed copy of a: the old copy is whole, no temporary file is
// left, and b (after a in the walk) was still copied.
void ExpectOldCopyKept(const TempDir& temp) {
    // Expects dst to have held "old a" before the run and src to have held b, so the calling test
    // must set up both.
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/a"), "old a");
    // The comparison is exact, so a leftover temporary file under any name would appear as a third
    // entry.
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/b"), "b");
}

// Runs src into dst while src/a vanishes the moment the walk shows it
// (after its folder was listed); `configure` sets the run up further.
// Expects the run to fail with a reported as not found and b copied.
template <typename Configure>
void ExpectVanishedSourceReported(const TempDir& temp, Configure configure) {
    FakeProgressBox box;
    box.onPump = [&](const std::string& shown) {
        // The shown text is used as the path to delete. That works because this path holds no
        // character that the progress line would escape.
        if (shown == temp / "src/a") fs::remove(shown);
    };
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    // Called after the roots are set, so the caller can change any option but still gets the
    // progress box that deletes a.
    configure(options);
    const JobResult run = RunJob(options, {.showControl = &box});
    EXPECT_FALSE(run.succeeded);
    // Two files were seen and one was copied. The 1 in the failure section is a.
    EXPECT_EQ(run.report, CopyReport(1, 1, 2) + FailureSection(1, 0, 0, 0));
    EXPECT_EQ(run.fileList,
              Lines({temp / "src/b"}) + "\r\n" + Lines({FailedLine(temp / "src/a", "見つかりません")}));
}

TEST(FileCopyFailedCopyTest, VanishedSource) {
    TempDir temp;
    temp.WriteFile("src/a", "new a");
    temp.WriteFile("src/b", "b");
    temp.WriteFile("dst/a", "old a");
    ExpectVanishedSourceReported(temp, [](RunOptions&) {});
    ExpectOldCopyKept(temp);
}

// A file that vanishes before its time is read, with a date window in force,
// is a failure, not a file outside the window.
TEST(FileCopyFailedCopyTest, TimeThatCannotBeReadForTheDateWindow) {
    TempDir temp;
    temp.WriteFile("src/a", "a");
    temp.WriteFile("src/b", "b");
    // Both files were written a moment ago and lie well after the start of 2000, so b passes the
    // window and a would too if its time could be read. There is no old copy here, hence no call
    // to ExpectOldCopyKept.
    ExpectVanishedSourceReported(
        temp, [](RunOptions& options) { options.newerThan = RunOptions::DateBoundText("20000101", "000000"); });
}

// Copies src into dst in a child process after `restrict` has limited it;
// 0 when the run failed and reported b copied and a failed for `reason`.
int CopyInChild(const TempDir& temp, ChildUser user, const std::string& reason, const std::function<void()>& restrict) {
    // Limits and a changed user stay with a process for good, so they are set in a child. Results
    // come back as an exit code, since a failed GoogleTest check in the child would not reach the
    // parent: 1 means the run succeeded, 2 a wrong report, 3 a wrong list.
    return RunInChild(
        [&] {
            // Has to come before the run, which must work under the limit from its first step.
            restrict();
            const JobResult run = RunJob(OptionsFor(temp / "src", temp / "dst"));
            if (run.succeeded) return 1;
            if (run.report != CopyReport(1, 1, 2) + FailureSection(1, 0, 0, 0)) return 2;
            const std::string list = Lines({temp / "src/b"}) + "\r\n" + Lines({FailedLine(temp / "src/a", reason)});
            return run.fileList == list ? 0 : 3;
        },
        user);
}

TEST(FileCopyFailedCopyTest, FullDiskAsAFileSizeLimit) {
    TempDir temp;
    // At 256 KiB the file is four times the 64 KiB limit and fails part of the way through. The
    // limit counts per file, so the single byte of b still fits.
    temp.WriteFile("src/a", std::string(256 * 1024, 'n'));
    temp.WriteFile("src/b", "b");
    temp.WriteFile("dst/a", "old a");
    EXPECT_EQ(CopyInChild(temp, ChildUser::Same, "ファイルが大きすぎます",
                          [] {
                              // The default action of SIGXFSZ ends the process. With the signal
                              // ignored the write fails with an error instead, which the job can
                              // report before it goes on to b.
                              std::signal(SIGXFSZ, SIG_IGN);
                              const struct rlimit limit = {64 * 1024, 64 * 1024};
                              ::setrlimit(RLIMIT_FSIZE, &limit);
                          }),
              0);
    // The write broke off after some data had gone out, so an intact dst/a shows that the new
    // content was not written over the old file.
    ExpectOldCopyKept(temp);
}

TEST(FileCopyFailedCopyTest, UnreadableSource) {
    TempDir temp;
    // Mode 0000 does not stop root, so the run takes place as an unprivileged user. The owner is
    // bound by the mode as well, which lets the whole tree be given to that user.
    SetMode(temp.WriteFile("src/a", "new a"), 0000);
    temp.WriteFile("src/b", "b");
    temp.WriteFile("dst/a", "old a");
    GiveTreeToNobody(temp);
    EXPECT_EQ(CopyInChild(temp, ChildUser::Nobody, "アクセスが拒否されました", [] {}), 0);
    ExpectOldCopyKept(temp);
}

// ---- an error never causes a removal ----

TEST(FileCopyUnreadableSourceTest, DestinationCounterpartsStay) {
    // Mirroring removes what the source lacks, and a folder that cannot be read looks much like an
    // empty one. The test keeps the two apart: unreadable entries keep their counterparts, while
    // dst/orphan still goes.
    TempDir temp;
    temp.WriteFile("src/locked/f", "f");
    temp.WriteFile("src/nosearch/f", "f");
    temp.WriteFile("src/nosearch/sub/g", "g");
    temp.WriteFile("src/gone-file-kept", "x");
    for (const char* file : {"dst/locked/f", "dst/locked/sub/g", "dst/nosearch/f", "dst/nosearch/sub/g",
                             "dst/gone-file-kept", "dst/orphan"}) {
        temp.WriteFile(file, "old");
    }
    SetMode(temp / "src/gone-file-kept", 0000);
    // A link whose target cannot be looked at is copied as the link it is.
    fs::create_symlink(temp / "src/locked/f", temp / "src/blind-link");
    temp.WriteFile("dst/blind-link", "old");
    GiveTreeToNobody(temp);
    // Closed last, once the tree is complete and handed over. Mode 0000 allows neither listing nor
    // entering, while 0444 lets the names in nosearch be read but nothing behind them be opened.
    SetMode(temp / "src/locked", 0000);
    SetMode(temp / "src/nosearch", 0444);
    const int status = RunAsNobody([&] {
        RunOptions options = OptionsFor(temp / "src", temp / "dst");
        options.topFolderOnly = false;
        options.mirror = true;
        // A file could not be read, two folders could not be listed (one
        // without the search bit cannot be looked into at all).
        const JobResult run = RunJob(options);
        if (run.succeeded) return 1;
        const std::string failures = FailureSection(1, 0, 2, 0);
        // Just the end of the report is compared, which leaves the copy and removal counts open.
        // The size check makes sure that something stands before the failure section.
        return run.report.size() > failures.size() && run.report.ends_with(failures) ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    // orphan is missing, so the mirroring did take place. blind-link has turned from an old file
    // into a link, and everything below locked and nosearch is still there.
    EXPECT_EQ(TreeOf(temp / "dst"),
              (std::vector<std::string>{"blind-link@", "gone-file-kept", "locked/", "locked/f", "locked/sub/", "locked/sub/g",
                                        "nosearch/", "nosearch/f", "nosearch/sub/", "nosearch/sub/g"}));
}

}  // namespace
