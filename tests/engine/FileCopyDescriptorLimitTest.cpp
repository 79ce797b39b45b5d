// Runs under a low limit of open descriptors: a run must copy and mirror
// every file of a wide or a deep tree whatever the limit, with few threads or
// many, and a descriptor it cannot have is a reported failure, never a file
// left out in silence. Each run goes in a child process whose limit is set
// there, so the test's own limit stays as it is.

#include <fstream>
#include <sstream>

#include <sys/resource.h>

#include "FileCopyFixture.h"
#include "app/FolderHandle.h"

namespace {

using namespace filecopytest;

struct BuiltTree {
    std::vector<std::string> folders;  // every folder below the root, relative, in making order
    int files = 0;
};

void MakeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

void PutFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// `fanout` folders in every folder, `levels` deep, one file in each folder
// (its content names its place, so a copy in the wrong place shows).
BuiltTree MakeWideTree(const std::string& root, int levels, int fanout) {
    BuiltTree tree;
    MakeFolder(root);
    std::vector<std::string> level{""};
    for (int depth = 0; depth < levels; ++depth) {
        std::vector<std::string> next;
        for (const std::string& parent : level) {
            for (int i = 0; i < fanout; ++i) {
                const std::string folder = parent + "/d" + std::to_string(i);
                MakeFolder(root + folder);
                PutFile(root + folder + "/file", folder);
                tree.folders.push_back(folder);
                next.push_back(folder);
                ++tree.files;
            }
        }
        level.swap(next);
    }
    return tree;
}

// One chain `levels` deep with a file at every level, and beside every
// third level a short branch of its own, so the walk comes back up to
// folders it left far above.
BuiltTree MakeDeepTree(const std::string& root, int levels) {
    BuiltTree tree;
    MakeFolder(root);
    std::string folder;
    for (int depth = 0; depth < levels; ++depth) {
        if (depth % 3 == 0) {
            const std::string branch = folder + "/side" + std::to_string(depth);
            MakeFolder(root + branch);
            MakeFolder(root + branch + "/inner");
            PutFile(root + branch + "/inner/file", branch);
            tree.folders.push_back(branch);
            tree.folders.push_back(branch + "/inner");
            ++tree.files;
        }
        folder += "/level" + std::to_string(depth);
        MakeFolder(root + folder);
        PutFile(root + folder + "/file", folder);
        tree.folders.push_back(folder);
        ++tree.files;
    }
    return tree;
}

// The first difference between two trees, names and file contents; empty
// when they are the same.
std::string DifferenceOf(const std::string& a, const std::string& b) {
    const std::vector<std::string> left = TreeOf(a);
    const std::vector<std::string> right = TreeOf(b);
    if (left != right) {
        std::ostringstream text;
        text << left.size() << " entries against " << right.size();
        for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
            if (left[i] != right[i]) {
                text << ", first apart: " << left[i] << " / " << right[i];
                break;
            }
        }
        return text.str();
    }
    for (const std::string& entry : left) {
        if (entry.back() == '/') continue;
        if (TempDir::ReadFile(a + "/" + entry) != TempDir::ReadFile(b + "/" + entry)) return "content of " + entry;
    }
    return {};
}

// Runs `body` in a child whose soft and hard limits of open descriptors are
// `limit` (RLIM_INFINITY: `body` sets them); what `body` returns (empty: all
// well) comes back as the result.
std::string RunUnderLimit(const TempDir& temp, rlim_t limit, const std::function<std::string()>& body) {
    const std::string outcome = temp / "outcome.txt";
    const int status = RunInChild(
        [&] {
            const struct rlimit low {limit, limit};
            if (limit != RLIM_INFINITY && ::setrlimit(RLIMIT_NOFILE, &low) != 0) return 3;
            const std::string problem = body();
            std::ofstream(outcome) << problem;
            return problem.empty() ? 0 : 1;
        });
    if (status == 0) return {};
    if (status == 1) return TempDir::ReadFile(outcome);
    return "the child ended with status " + std::to_string(status);
}

enum class Shape { Wide, Deep };

struct LimitCase {
    const char* label;
    Shape shape;
    rlim_t limit;
    unsigned threads;
    bool synchronize;
};

class FileCopyDescriptorLimitTest : public ::testing::TestWithParam<LimitCase> {};

// Orphans of a mirroring run: a file in every 40th folder, a folder with a
// tree of its own in every 150th; returns their counts (files, folders).
std::pair<int, int> AddOrphans(const std::string& dst, const BuiltTree& tree) {
    int files = 0, folders = 0;
    for (std::size_t i = 0; i < tree.folders.size(); ++i) {
        if (i % 40 == 7) {
            PutFile(dst + tree.folders[i] + "/orphan.txt", "orphan");
            ++files;
        }
        if (i % 150 == 11) {
            MakeFolder(dst + tree.folders[i] + "/gone");
            MakeFolder(dst + tree.folders[i] + "/gone/inner");
            PutFile(dst + tree.folders[i] + "/gone/inner/x", "orphan");
            ++folders;
        }
    }
    return {files, folders};
}

TEST_P(FileCopyDescriptorLimitTest, CopiesEveryFileAndReportsNoFailure) {
    const LimitCase& c = GetParam();
    TempDir temp;
    const std::string src = temp / "src";
    const std::string dst = temp / "dst";
    const BuiltTree tree = c.shape == Shape::Wide ? MakeWideTree(src, 4, 7) : MakeDeepTree(src, 60);
    std::pair<int, int> orphans{0, 0};
    if (c.synchronize) {
        // An older copy of every file, and entries the source does not have.
        fs::copy(src, dst, fs::copy_options::recursive);
        for (const std::string& folder : tree.folders) {
            if (fs::exists(dst + folder + "/file")) PutFile(dst + folder + "/file", "stale");
        }
        orphans = AddOrphans(dst, tree);
    }
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);

    const std::string problem = RunUnderLimit(temp, c.limit, [&]() -> std::string {
        RunOptions options = OptionsFor(src, dst);
        options.topFolderOnly = false;
        options.mirror = c.synchronize;
        options.workerThreads = c.threads;
        const JobResult run = RunJob(options);
        const std::string expected = c.synchronize
                                         ? SyncReport(tree.files, tree.files, tree.files, orphans.second, orphans.first,
                                                      orphans.second, orphans.second)  // each "gone" holds inner/x
                                         : CopyReport(tree.files, tree.files, tree.files);
        if (!run.succeeded || run.report != expected) {
            return "run " + std::string(run.succeeded ? "true" : "false") + ", report:\n" + run.report + "\n" +
                   run.fileList.substr(0, 2000);
        }
        return DifferenceOf(src, dst);
    });
    EXPECT_EQ(problem, "");

    struct rlimit after {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, before.rlim_cur);
    EXPECT_EQ(after.rlim_max, before.rlim_max);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, FileCopyDescriptorLimitTest,
    ::testing::Values(LimitCase{"Wide64OneThread", Shape::Wide, 64, 1, false},
                      LimitCase{"Wide64ManyThreads", Shape::Wide, 64, 16, false},
                      LimitCase{"Wide32DefaultThreads", Shape::Wide, 32, 0, false},
                      LimitCase{"Deep64OneThread", Shape::Deep, 64, 1, false},
                      LimitCase{"Deep64ManyThreads", Shape::Deep, 64, 16, false},
                      LimitCase{"Deep32OneThread", Shape::Deep, 32, 1, false},
                      LimitCase{"Deep32ManyThreads", Shape::Deep, 32, 16, false},
                      LimitCase{"SyncWide64ManyThreads", Shape::Wide, 64, 16, true},
                      LimitCase{"SyncWide32OneThread", Shape::Wide, 32, 1, true},
                      LimitCase{"SyncDeep64OneThread", Shape::Deep, 64, 1, true},
                      LimitCase{"SyncDeep64ManyThreads", Shape::Deep, 64, 16, true},
                      LimitCase{"SyncDeep32ManyThreads", Shape::Deep, 32, 16, true}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.label); });

// The paths of the file list's failure lines.
std::vector<std::string> FailedPaths(const std::string& fileList) {
    std::vector<std::string> paths;
    std::istringstream lines(fileList);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Failed : ", 0) != 0) continue;
        const std::size_t reason = line.rfind(" (");
        paths.push_back(line.substr(9, reason - 9));
    }
    return paths;
}

// Whether `path` or a folder above it is among `failed` (source or
// destination side).
bool IsAccountedFor(const std::string& relative, const std::vector<std::string>& failed, const std::string& src,
                    const std::string& dst) {
    for (std::string at = relative; !at.empty(); at = at.substr(0, at.rfind('/'))) {
        for (const std::string& path : failed) {
            if (path == src + at || path == dst + at) return true;
        }
        if (at.find('/') == std::string::npos) break;
    }
    return false;
}

// So few descriptors that not every folder can be open when the walk needs
// it: the run fails, and every file that did not arrive has itself or a
// folder above it in the failure list, for the reason that it could not be
// opened; the counts name only what happened.
TEST(FileCopyDescriptorShortageTest, EveryFileNotCopiedIsAReportedFailure) {
    TempDir temp;
    const std::string src = temp / "src";
    const std::string dst = temp / "dst";
    const BuiltTree tree = MakeWideTree(src, 3, 6);
    for (unsigned threads : {1u, 16u}) {
        for (std::size_t spare : {2u, 4u, 6u}) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", spare " + std::to_string(spare));
            fs::remove_all(dst);
            const std::string problem = RunUnderLimit(temp, RLIM_INFINITY, [&]() -> std::string {
                // The limit is set here, from what this child holds; the hard
                // one too, or the run would raise the soft one to it.
                const struct rlimit low {FolderHandle::OpenDescriptorCount() + spare,
                                         FolderHandle::OpenDescriptorCount() + spare};
                if (::setrlimit(RLIMIT_NOFILE, &low) != 0) return "setrlimit";
                RunOptions options = OptionsFor(src, dst);
                options.topFolderOnly = false;
                options.workerThreads = threads;
                const JobResult run = RunJob(options);
                const bool ran = run.succeeded;
                const std::string& list = run.fileList;
                int arrived = 0;
                for (const std::string& folder : tree.folders) {
                    if (fs::exists(dst + folder + "/file")) {
                        ++arrived;
                    } else if (!IsAccountedFor(folder + "/file", FailedPaths(list), src, dst)) {
                        return "not copied and not reported: " + folder + "/file\n" + list.substr(0, 2000);
                    }
                }
                if (ran != (arrived == tree.files) || run.hasFailures == (arrived == tree.files)) {
                    return "run " + std::string(ran ? "true" : "false") + " with " + std::to_string(arrived) +
                           " files copied";
                }
                const std::string counted = "コピーしたファイルの数　：【 " + std::to_string(arrived) + " 】";
                if (run.report.find(counted) == std::string::npos) return "count:\n" + run.report;
                if (arrived < tree.files && list.find("開いているファイルが多すぎます") == std::string::npos) {
                    return "no reason given:\n" + list.substr(0, 2000);
                }
                return {};
            });
            EXPECT_EQ(problem, "");
        }
    }
}

// A folder far above the walk, whose handles the walk let go, is replaced by
// another of the same name while the walk is deep below it: the walk does
// not go on in the new one, and says so.
TEST(FileCopyDescriptorShortageTest, AFolderReplacedWhileLetGoIsAFailureNotFollowed) {
    TempDir temp;
    const std::string src = temp / "src";
    const std::string dst = temp / "dst";
    MakeDeepTree(src, 12);
    const std::string swapped = src + "/level0/level1/level2";
    MakeFolder(swapped + "/z_after");
    PutFile(swapped + "/z_after/file", "after");
    const std::string problem = RunUnderLimit(temp, 64, [&]() -> std::string {
        FakeProgressBox box;
        bool done = false;
        box.onPump = [&](const std::string& shown) {
            if (done || shown.size() < 7 || shown.compare(shown.size() - 7, 7, "/level9") != 0) return;
            done = true;
            fs::rename(swapped, swapped + ".old");
            MakeFolder(swapped);
            MakeFolder(swapped + "/z_intruder");
            PutFile(swapped + "/z_intruder/file", "intruder");
        };
        RunOptions options = OptionsFor(src, dst);
        options.topFolderOnly = false;
        options.workerThreads = 4;
        const JobResult run = RunJob(options, {.showControl = &box});
        if (!done) return "the walk never showed level9";
        if (run.succeeded || !run.hasFailures) return "the run did not fail";
        if (fs::exists(dst + "/level0/level1/level2/z_intruder")) return "walked into the new folder";
        const std::string line = FailedLine(swapped, "同じ名前のものがあります");
        if (run.fileList.find(line) == std::string::npos) return "no failure line:\n" + run.fileList;
        if (!fs::exists(dst + "/level0/level1/level2/level3/level4/level5/level6/level7/level8/level9/file")) {
            return "the deep files were not copied";
        }
        return {};
    });
    EXPECT_EQ(problem, "");
}

}  // namespace
