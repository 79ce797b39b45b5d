// The check of a backup: every file a run would copy compared by content
// with its copy, on real trees, and nothing on either side changed by it.
#include <functional>
#include <string>
#include <vector>

#include "FileCopyFixture.h"
#include "engine/RunSetting.h"
#include "storage/Cls_LimitItem.h"

namespace {

using namespace filecopytest;

// What a check's report must read, byte for byte.
std::string CheckReport(int compared, int differs, int missing, int all, int extra = -1) {
    std::string report = "照合を終えました。\r\n"
                         "-------------------------------------------------\r\n"
                         "照合したファイルの数：【 " + std::to_string(compared) + " 】\r\n"
                         "内容が違うファイルの数：【 " + std::to_string(differs) + " 】\r\n"
                         "コピー先に無いファイルの数：【 " + std::to_string(missing) + " 】\r\n";
    if (extra >= 0) report += "コピー先だけにあるファイルの数：【 " + std::to_string(extra) + " 】\r\n";
    return report + "\r\n指定ディレクトリ配下の全ファイル数：【 " + std::to_string(all) + " 】\r\n";
}

std::string CheckFailures(int files, int folders) {
    return "\r\n\r\n"
           "照合できなかったファイルとディレクトリがあります。\r\n"
           "-------------------------------------------------\r\n"
           "照合できなかったファイルの数：【 " + std::to_string(files) + " 】\r\n"
           "読み取れなかったディレクトリの数：【 " + std::to_string(folders) + " 】\r\n";
}

struct CheckResult {
    bool succeeded = false;
    bool differences = false;
    std::string report;
    std::string list;
    std::string refusal;
};

// The three ways a run goes through a folder's files: all on the walk's
// thread, whole folders handed to the workers, and file by file into the
// workers' batches (a progress box shows every path).
enum class Way { WalkThread, PlannedFolders, EachPath };

CheckResult Check(RunOptions options, Way way = Way::PlannedFolders) {
    options.topFolderOnly = false;
    options = RunSetting::CheckFor(options);
    options.workerThreads = way == Way::WalkThread ? 1 : 4;
    Cls_FileCopy job;
    FakeProgressBox box;
    RunHooks hooks;
    if (way == Way::EachPath) hooks.showControl = &box;
    const JobResult run = RunJob(job, options, hooks);
    return {run.succeeded, job.HasDifferences(), job.GetStr_CheckReport(), job.getReport_CheckList(), run.refusal};
}

// What a tree holds, each file with its content, mode and time, so that a
// check can be shown to change nothing.
std::vector<std::string> StateOf(const std::string& root) {
    std::vector<std::string> state;
    for (const std::string& entry : TreeOf(root)) {
        const std::string path = root + "/" + entry;
        std::string line = entry + " " + std::to_string(ModeOf(path));
        if (!entry.ends_with("/") && !entry.ends_with("@")) {
            const timespec time = MtimeOf(path);
            line += " " + std::to_string(time.tv_sec) + "." + std::to_string(time.tv_nsec) + " " +
                    TempDir::ReadFile(path);
        }
        state.push_back(line);
    }
    return state;
}

struct DifferenceCase {
    const char* name;
    // Changes the destination (or the source) after both were made equal.
    std::function<void(const TempDir&)> change;
    bool mirror;
    // Relative to the temporary folder: "src/..." lines name the source's
    // file, "dst/..." lines the destination's entry.
    std::vector<std::string> lines;
    int compared, differs, missing, extra;
};

void PrintTo(const DifferenceCase& c, std::ostream* os) { *os << c.name; }

const std::string Large(3 * 1024 * 1024 + 17, 'L');

// Both sides equal: two files at the top, one below, one large.
void MakeEqualTrees(const TempDir& temp) {
    for (const char* side : {"src", "dst"}) {
        const std::string root(side);
        temp.WriteFile(root + "/a.txt", "alpha");
        temp.WriteFile(root + "/b.txt", "beta");
        temp.WriteFile(root + "/sub/c.txt", "gamma");
        temp.WriteFile(root + "/large.bin", Large);
    }
}

class CheckDifferenceTest : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(CheckDifferenceTest, ListsEachDifferenceAndChangesNothing) {
    const DifferenceCase& c = GetParam();
    for (const Way way : {Way::WalkThread, Way::PlannedFolders, Way::EachPath}) {
        SCOPED_TRACE(static_cast<int>(way));
        TempDir temp;
        MakeEqualTrees(temp);
        c.change(temp);
        const std::vector<std::string> source = StateOf(temp / "src");
        const std::vector<std::string> destination = StateOf(temp / "dst");
        RunOptions options = OptionsFor(temp / "src", temp / "dst");
        options.mirror = c.mirror;

        const CheckResult check = Check(options, way);

        EXPECT_TRUE(check.succeeded);
        std::vector<std::string> lines;
        for (const std::string& line : c.lines) {
            const std::size_t space = line.find(' ');
            lines.push_back(line.substr(0, space + 3) + (temp / line.substr(space + 3)));
        }
        EXPECT_EQ(check.list, Lines(lines));
        EXPECT_EQ(check.differences, !c.lines.empty());
        EXPECT_EQ(check.report, CheckReport(c.compared, c.differs, c.missing, 4, c.mirror ? c.extra : -1));
        EXPECT_EQ(StateOf(temp / "src"), source);
        EXPECT_EQ(StateOf(temp / "dst"), destination);
    }
}

const DifferenceCase DifferenceCases[] = {
    {"AllEqual", [](const TempDir&) {}, true, {}, 4, 0, 0, 0},
    {"SameLengthOtherBytes", [](const TempDir& t) { t.WriteFile("dst/b.txt", "BETA"); }, false,
     {"Differs : src/b.txt"}, 4, 1, 0, 0},
    {"OtherLength", [](const TempDir& t) { t.WriteFile("dst/sub/c.txt", "gamma, longer"); }, false,
     {"Differs : src/sub/c.txt"}, 4, 1, 0, 0},
    // One byte in the last of the large file's blocks.
    {"OneByteLateInALargeFile",
     [](const TempDir& t) {
         std::string changed = Large;
         changed[changed.size() - 5] = 'x';
         t.WriteFile("dst/large.bin", changed);
     },
     false, {"Differs : src/large.bin"}, 4, 1, 0, 0},
    {"EmptyCopyOfAFile", [](const TempDir& t) { t.WriteFile("dst/a.txt", ""); }, false,
     {"Differs : src/a.txt"}, 4, 1, 0, 0},
    {"CopyMissing", [](const TempDir& t) { fs::remove(t / "dst/a.txt"); }, false, {"Missing : src/a.txt"}, 4, 0, 1, 0},
    {"CopyFolderMissing", [](const TempDir& t) { fs::remove_all(t / "dst/sub"); }, false,
     {"Missing : src/sub/c.txt"}, 4, 0, 1, 0},
    {"FileWhereTheCopyFolderBelongs",
     [](const TempDir& t) {
         fs::remove_all(t / "dst/sub");
         t.WriteFile("dst/sub", "a file");
     },
     true, {"Extra : dst/sub", "Missing : src/sub/c.txt"}, 4, 0, 1, 1},
    {"FolderWhereTheCopyBelongs",
     [](const TempDir& t) {
         fs::remove(t / "dst/a.txt");
         t.MakeDir("dst/a.txt");
     },
     false, {"Differs : src/a.txt"}, 4, 1, 0, 0},
    // A link is no copy, even to an equal file.
    {"LinkWhereTheCopyBelongs",
     [](const TempDir& t) {
         fs::remove(t / "dst/a.txt");
         MakeLink(t / "src/a.txt", t / "dst/a.txt");
     },
     false, {"Differs : src/a.txt"}, 4, 1, 0, 0},
    // A run copies a source link by content.
    {"SourceLinkAgainstItsContent",
     [](const TempDir& t) {
         fs::remove(t / "src/a.txt");
         t.WriteFile("elsewhere.txt", "alpha");
         MakeLink(t / "elsewhere.txt", t / "src/a.txt");
     },
     false, {}, 4, 0, 0, 0},
    {"DestinationOnlyEntriesSynchronizing",
     [](const TempDir& t) {
         t.WriteFile("dst/old.txt", "o");
         t.WriteFile("dst/oldfolder/x.txt", "x");
     },
     true, {"Extra : dst/old.txt", "Extra : dst/oldfolder"}, 4, 0, 0, 2},
    {"DestinationOnlyEntriesNotLookedForWithoutSynchronizing",
     [](const TempDir& t) {
         t.WriteFile("dst/old.txt", "o");
         t.WriteFile("dst/oldfolder/x.txt", "x");
     },
     false, {}, 4, 0, 0, 0},
    {"EveryKindInWalkOrder",
     [](const TempDir& t) {
         t.WriteFile("dst/a.txt", "ALPHA");
         fs::remove(t / "dst/b.txt");
         t.WriteFile("dst/zz.txt", "z");
         t.WriteFile("dst/sub/c.txt", "");
     },
     true, {"Differs : src/a.txt", "Missing : src/b.txt", "Extra : dst/zz.txt", "Differs : src/sub/c.txt"}, 4, 2, 1,
     1},
};

INSTANTIATE_TEST_SUITE_P(Kinds, CheckDifferenceTest, ::testing::ValuesIn(DifferenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What cannot be read is a failure with its reason, never "equal": a file
// of the source, a copy, a folder of the destination.
TEST(CheckTest, WhatCannotBeReadIsAFailureWithItsReason) {
    TempDir temp;
    MakeEqualTrees(temp);
    temp.WriteFile("src/locked/f.txt", "f");
    temp.WriteFile("dst/locked/f.txt", "f");
    GiveTreeToNobody(temp);
    SetMode(temp / "src/a.txt", 0000);
    SetMode(temp / "dst/b.txt", 0000);
    SetMode(temp / "dst/locked", 0000);
    const std::string src = temp / "src";
    const std::string dst = temp / "dst";
    for (const Way way : {Way::WalkThread, Way::PlannedFolders}) {
        SCOPED_TRACE(static_cast<int>(way));
        const int status = RunAsNobody([&] {
            RunOptions options = OptionsFor(src, dst);
            options.mirror = true;
            const CheckResult check = Check(options, way);
            if (check.succeeded) return 1;
            const std::string denied = "アクセスが拒否されました";
            const std::string expected =
                Lines({FailedLine(src + "/a.txt", denied), FailedLine(src + "/b.txt", "コピー先: " + denied),
                       FailedLine(dst + "/locked", denied), FailedLine(src + "/locked/f.txt", denied)});
            if (check.list != expected) return 2;
            if (check.report != CheckReport(2, 0, 0, 5, 0) + CheckFailures(3, 1)) return 3;
            return 0;
        });
        EXPECT_EQ(status, 0);
    }
}

// The same selection as the run of the setting: the filter's folder names,
// endings, date window and sub-folder switch; the date check does not hide
// a copy that is newer than its source but differs from it.
TEST(CheckTest, TakesTheFilterOfTheSettingAndIgnoresTheDateCheck) {
    TempDir temp;
    for (const char* side : {"src", "dst"}) {
        const std::string root(side);
        temp.WriteFile(root + "/keep.txt", "k");
        temp.WriteFile(root + "/skip.log", "s");
        temp.WriteFile(root + "/old.txt", "o");
        temp.WriteFile(root + "/cache/c.txt", "c");
        temp.WriteFile(root + "/sub/d.txt", "d");
    }
    // Differences in everything the filter leaves out, and in one file it takes.
    temp.WriteFile("dst/skip.log", "S");
    temp.WriteFile("dst/old.txt", "O");
    temp.WriteFile("dst/cache/c.txt", "C");
    temp.WriteFile("dst/keep.txt", "K");
    SetLocalTime(temp / "src/old.txt", 2001, 1, 1, 12, 0, 0);
    SetLocalTime(temp / "src/keep.txt", 2024, 5, 1, 12, 0, 0);
    SetLocalTime(temp / "dst/keep.txt", 2024, 6, 1, 12, 0, 0);  // newer than its source
    temp.WriteFile("dst/cache/orphan/x", "x");  // below a folder left out: not looked at

    Cls_LimitItem filter;
    filter.SetIsSubDir(true);
    filter.SetIsSync(true);
    filter.SetIsLimitDir(true);
    std::string folder = "cache";
    filter.AddDirectory(folder);
    filter.SetIsLimitExt(true);
    std::string ending = ".log";
    filter.AddExtention(ending);
    filter.SetIsDate(true);
    filter.SetStartDate("20100101");
    filter.SetLimitDate("20991231");
    const RunOptions run = RunSetting::OptionsFor(temp / "src", temp / "dst", true, true, filter);
    const RunOptions options = RunSetting::CheckFor(run);
    EXPECT_TRUE(options.check && options.dryRun && !options.newerOnly && !options.useTrash);

    Cls_FileCopy job;
    const JobResult result = RunJob(job, options);

    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(job.getReport_CheckList(), Lines({"Differs : " + (temp / "src/keep.txt")}));
    EXPECT_EQ(job.GetStr_CheckReport(), CheckReport(2, 1, 0, 4, 0));

    // Without sub-folders only the top is compared.
    filter.SetIsSubDir(false);
    temp.WriteFile("dst/sub/d.txt", "D");
    Cls_FileCopy top;
    RunJob(top, RunSetting::CheckFor(RunSetting::OptionsFor(temp / "src", temp / "dst", false, false, filter)));
    EXPECT_EQ(top.getReport_CheckList(), Lines({"Differs : " + (temp / "src/keep.txt")}));
}

TEST(CheckTest, MissingSourceIsRefusedNotFoundEqual) {
    TempDir temp;
    temp.WriteFile("dst/a.txt", "a");
    const CheckResult check = Check(OptionsFor(temp / "absent", temp / "dst"));
    EXPECT_FALSE(check.succeeded);
    EXPECT_EQ(check.refusal, "コピー元のフォルダが見つからないため、照合を行いませんでした。");
    EXPECT_TRUE(temp.Exists("dst/a.txt"));
}

TEST(CheckTest, MissingDestinationListsEveryFileAsMissingAndMakesNothing) {
    TempDir temp;
    temp.WriteFile("src/a.txt", "a");
    temp.WriteFile("src/sub/b.txt", "b");
    const CheckResult check = Check(OptionsFor(temp / "src", temp / "dst"));
    EXPECT_TRUE(check.succeeded);
    EXPECT_TRUE(check.differences);
    EXPECT_EQ(check.list, Lines({"Missing : " + (temp / "src/a.txt"), "Missing : " + (temp / "src/sub/b.txt")}));
    EXPECT_FALSE(temp.Exists("dst"));
}

}  // namespace
