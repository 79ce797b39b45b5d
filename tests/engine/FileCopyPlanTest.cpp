// The dry run decides what the real run does and touches nothing; the real
// run removes only what a preview allowed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "FileCopyFixture.h"
#include "engine/Cls_FileCopy.h"
#include "support/TempDir.h"

using namespace filecopytest;
namespace fs = std::filesystem;

namespace {

// Everything a run could change about a tree: kinds, bytes, modes, times
// (of folders only with `folderTimes`: two runs create folders at other times).
std::map<std::string, std::string> Snapshot(const std::string& root, bool folderTimes = true) {
    std::map<std::string, std::string> state;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        std::string entry = std::to_string(info.st_mode);
        if (folderTimes || !S_ISDIR(info.st_mode)) {
            entry += " " + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        }
        if (S_ISREG(info.st_mode)) entry += " " + TempDir::ReadFile(it->path().string());
        state[fs::relative(it->path(), root).string()] = entry;
    }
    return state;
}

// The source file `rel` (modified on a day of January 2020) and, by `copy`,
// its destination: 0 none, 1 older, 2 newer, 3 older and read-only, 4 a
// folder in its place.
void WriteFilePair(const TempDir& temp, const std::string& rel, int day, int copy) {
    SetLocalTime(temp.WriteFile("src/" + rel, "source " + rel), 2020, 1, day, 0, 0, 0);
    switch (copy) {
    case 0: break;
    case 1: SetLocalTime(temp.WriteFile("dst/" + rel, "older"), 2019, 1, 1, 0, 0, 0); break;
    case 2: SetLocalTime(temp.WriteFile("dst/" + rel, "newer"), 2021, 1, 1, 0, 0, 0); break;
    case 3: {
        const std::string older = temp.WriteFile("dst/" + rel, "read-only older");
        SetLocalTime(older, 2019, 1, 1, 0, 0, 0);
        SetMode(older, 0444);
        break;
    }
    default: temp.MakeDir("dst/" + rel); break;
    }
}

// A tree of folders and files on both sides, from a seed: new, changed and
// unchanged files, orphans of both kinds, read-only copies, a file where the
// source has a folder.
void MakeTree(const TempDir& temp, unsigned seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % n); };
    temp.MakeDir("src");
    temp.MakeDir("dst");
    for (int d = 0; d < 6; ++d) {
        const std::string folder = "d" + std::to_string(d) + (pick(3) == 0 ? "/e" + std::to_string(d) : "");
        for (int f = 0; f < 8; ++f) {
            const std::string rel = folder + "/f" + std::to_string(f) + (pick(2) ? ".txt" : ".log");
            const int day = 1 + pick(20);
            WriteFilePair(temp, rel, day, pick(4));
        }
        if (pick(2)) temp.WriteFile("dst/" + folder + "/orphan" + std::to_string(d), "orphan");
        if (pick(2)) temp.WriteFile("dst/d" + std::to_string(d) + "/gone/inside", "orphan folder");
    }
    SetLocalTime(temp.WriteFile("src/x/inner", "a folder where the destination has a file"), 2020, 2, 1, 0, 0, 0);
    temp.WriteFile("dst/x", "in the way");
}

struct PlanCase {
    const char* label;
    bool dateCheck;
    bool keepReadOnly;
    bool excludeLogs;
};

class FileCopyPlanTest : public ::testing::TestWithParam<PlanCase> {};

RunOptions PlanOptions(const TempDir& temp, const PlanCase& c) {
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    options.mirror = true;
    options.newerOnly = c.dateCheck;
    options.skipReadOnly = c.keepReadOnly;
    if (c.excludeLogs) options.AddEnding(".log");
    return options;
}

TEST_P(FileCopyPlanTest, DryRunChangesNothingAndForetellsTheRealRun) {
    const PlanCase& c = GetParam();
    for (unsigned seed = 1; seed <= 8; ++seed) {
        TempDir temp;
        MakeTree(temp, seed);
        const auto sourceBefore = Snapshot(temp / "src");
        const auto destBefore = Snapshot(temp / "dst");

        RunOptions options = PlanOptions(temp, c);
        options.dryRun = true;
        const JobResult dry = RunJob(options);
        EXPECT_EQ(Snapshot(temp / "dst"), destBefore) << "seed " << seed;
        EXPECT_EQ(Snapshot(temp / "src"), sourceBefore) << "seed " << seed;

        options.dryRun = false;
        options.recordPlan = true;
        const JobResult real = RunJob(options);
        EXPECT_EQ(real.succeeded, dry.succeeded) << "seed " << seed;
        EXPECT_EQ(real.plan, dry.plan) << "seed " << seed;
        EXPECT_EQ(real.report, dry.report) << "seed " << seed;
        EXPECT_EQ(real.fileList, dry.fileList) << "seed " << seed;
        EXPECT_NE(dry.plan.find("Remove : " + temp / "dst/x"), std::string::npos);
        EXPECT_EQ(TempDir::ReadFile(temp / "dst/x/inner"), "a folder where the destination has a file");
    }
}

INSTANTIATE_TEST_SUITE_P(Options, FileCopyPlanTest,
                         ::testing::Values(PlanCase{"Plain", false, false, false}, PlanCase{"DateCheck", true, false, false},
                                           PlanCase{"KeepReadOnly", true, true, false},
                                           PlanCase{"Filtered", true, false, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// The entries in which two snapshots differ, for a readable failure.
std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b) {
    std::vector<std::string> differ;
    for (const auto& [path, state] : a) {
        const auto other = b.find(path);
        if (other == b.end() || other->second != state) differ.push_back(path + ": " + state);
    }
    for (const auto& [path, state] : b) {
        if (a.count(path) == 0) differ.push_back(path + " only in the second: " + state);
    }
    return differ;
}

std::string WithoutRoot(std::string text, const std::string& root) {
    for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) text.replace(at, root.size(), "@");
    return text;
}

// A tree wider than the walk reads ahead at once, and two levels deep:
// folders in a file's way and orphans of both kinds come before and after
// the first few dozen folders, and some folders are left out by name.
void MakeWideTree(const TempDir& temp, unsigned seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % n); };
    temp.MakeDir("src");
    temp.MakeDir("dst");
    for (int d = 0; d < 90; ++d) {
        const std::string folder = "w" + std::to_string(100 + d);
        const bool blocked = d == 50;  // a file stands in its place: nothing of it in dst
        const int extra = blocked ? 5 : pick(6);
        for (const std::string& sub : {std::string(), std::string("/s0"), std::string("/s1")}) {
            for (int f = 0; f < 3; ++f) {
                const std::string rel = folder + sub + "/f" + std::to_string(f) + (pick(2) ? ".txt" : ".log");
                SetLocalTime(temp.WriteFile("src/" + rel, "source " + rel), 2020, 1, 1 + pick(20), 0, 0, 0);
                const bool inTheWay = extra == 3 && sub == "/s0";
                if (pick(2) && !inTheWay && !blocked) SetLocalTime(temp.WriteFile("dst/" + rel, "older"), 2019, 1, 1, 0, 0, 0);
            }
        }
        // Files the runs leave alone keep one time in both trees.
        const auto stale = [&](const std::string& rel, const char* text) {
            SetLocalTime(temp.WriteFile("dst/" + rel, text), 2019, 1, 1, 0, 0, 0);
        };
        switch (extra) {
        case 0: stale(folder + "/orphan", "orphan"); break;
        case 1: stale(folder + "/s1/gone/inside", "orphan folder"); break;
        case 2: stale(folder + "x", "orphan beside"); break;
        case 3: stale(folder + "/s0", "a file in a folder's way"); break;
        default: break;
        }
    }
    temp.WriteFile("dst/w150", "a file where the source has a folder");
}

// One folder of many files, more batches than the workers of one folder run
// at a time, with new, older, newer and read-only copies and failures among
// them (folders where copies should go), and a few sub-folders after them.
void MakeLargeFolder(const TempDir& temp, unsigned seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % n); };
    temp.MakeDir("src");
    temp.MakeDir("dst/big");
    for (int f = 0; f < 1300; ++f) {
        const std::string rel = "big/f" + std::to_string(1000 + f) + (pick(2) ? ".txt" : ".log");
        const int day = 1 + pick(20);
        WriteFilePair(temp, rel, day, pick(5));
    }
    for (int d = 0; d < 3; ++d) {
        SetLocalTime(temp.WriteFile("src/big/sub" + std::to_string(d) + "/f.txt", "below"), 2020, 2, 1, 0, 0, 0);
    }
    temp.WriteFile("dst/big/orphan", "orphan");
}

// Runs the tree that `make` builds once on one thread and once on sixteen,
// and expects the same result, reports, list, plan and destination.
template <typename Make, typename Setup>
void ExpectParallelAsSerial(const PlanCase& c, unsigned seed, Make make, Setup setup) {
    TempDir serialTree, parallelTree;
    make(serialTree, seed);
    make(parallelTree, seed);
    RunOptions serialOptions = PlanOptions(serialTree, c), parallelOptions = PlanOptions(parallelTree, c);
    setup(serialOptions, serialTree);
    setup(parallelOptions, parallelTree);
    for (RunOptions* options : {&serialOptions, &parallelOptions}) options->recordPlan = true;
    serialOptions.workerThreads = 1;
    parallelOptions.workerThreads = 16;
    const JobResult serial = RunJob(serialOptions);
    const JobResult parallel = RunJob(parallelOptions);
    EXPECT_EQ(serial.succeeded, parallel.succeeded);
    const std::string a = serialTree.Path(), b = parallelTree.Path();
    EXPECT_EQ(WithoutRoot(serial.report, a), WithoutRoot(parallel.report, b)) << seed;
    EXPECT_EQ(WithoutRoot(serial.fileList, a), WithoutRoot(parallel.fileList, b)) << seed;
    EXPECT_EQ(WithoutRoot(serial.plan, a), WithoutRoot(parallel.plan, b)) << seed;
    EXPECT_EQ(Differences(Snapshot(serialTree / "dst", false), Snapshot(parallelTree / "dst", false)),
              std::vector<std::string>{})
        << seed;
}

// Workers finish in any order; what the run shows never depends on it.
TEST_P(FileCopyPlanTest, ParallelRunGivesWhatARunOnOneThreadGives) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        // Read-only copies the run may not clear, and a folder in a file's way: failures.
        ExpectParallelAsSerial(GetParam(), seed, MakeTree,
                               [](RunOptions&, const TempDir& tree) { tree.MakeDir("dst/d0/f7.txt"); });
    }
}

TEST_P(FileCopyPlanTest, WideTreeParallelRunGivesWhatARunOnOneThreadGives) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        ExpectParallelAsSerial(GetParam(), seed, MakeWideTree, [](RunOptions& options, const TempDir&) {
            options.AddFolder("w140");
            options.AddFolder("s1");
            options.excludeFolders = true;
        });
    }
}

TEST_P(FileCopyPlanTest, LargeFolderParallelRunGivesWhatARunOnOneThreadGives) {
    for (unsigned seed = 1; seed <= 2; ++seed) {
        ExpectParallelAsSerial(GetParam(), seed, MakeLargeFolder, [](RunOptions&, const TempDir&) {});
    }
}

TEST(FileCopyPlanTest, RealRunRemovesOnlyWhatThePreviewAllowed) {
    TempDir temp;
    temp.WriteFile("src/keep", "k");
    temp.WriteFile("dst/shown-file", "1");
    temp.WriteFile("dst/shown-dir/a", "2");
    temp.WriteFile("dst/came-back", "3");
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.mirror = true;
    options.dryRun = true;
    const JobResult preview = RunJob(options);
    ASSERT_TRUE(preview.succeeded);
    EXPECT_EQ(preview.plannedFileRemovals, (std::vector<std::string>{temp / "dst/came-back", temp / "dst/shown-file"}));
    EXPECT_EQ(preview.plannedFolderRemovals, (std::vector<std::string>{temp / "dst/shown-dir"}));

    // Meanwhile one orphan gets its source back and a new orphan appears.
    temp.WriteFile("src/came-back", "3");
    temp.WriteFile("dst/appeared-since", "4");
    std::vector<std::string> allowed = preview.plannedFileRemovals;
    allowed.insert(allowed.end(), preview.plannedFolderRemovals.begin(), preview.plannedFolderRemovals.end());
    options.dryRun = false;
    options.removalAllowList = allowed;
    const JobResult real = RunJob(options);
    ASSERT_TRUE(real.succeeded);
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"appeared-since", "came-back", "keep"}));
    EXPECT_EQ(real.report, SyncReport(2, 2, 2, 1, 1, 0, 1));
}

}  // namespace
