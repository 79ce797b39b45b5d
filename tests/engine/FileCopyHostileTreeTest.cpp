// Trees that try to break the run: odd names, depths past the path limit,
// folders swapped for links while runs go on, killed runs, sparse files, and
// each kind of failure a run must report instead of hiding.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FileCopyFixture.h"
#include "app/FolderHandle.h"
#include "app/mdlFileControl.h"
#include "engine/Cls_FileCopy.h"
#include "support/FileSystemFixture.h"
#include "support/TempDir.h"

using namespace filecopytest;
namespace fs = std::filesystem;

namespace {

// A run of src into dst, sub-folders included; `change` sets it up further.
JobResult RunCopy(const TempDir& temp, bool mirror, const std::function<void(RunOptions&)>& change = {}) {
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    options.mirror = mirror;
    if (change) change(options);
    return RunJob(options);
}

// ---- names ----

struct NameCase {
    const char* label;
    std::string name;
    std::string shown;  // as reports show it
};

class FileCopyNameTest : public ::testing::TestWithParam<NameCase> {};

// The name is the bytes on disk: copied as a file and as a folder, and its
// orphan removed by a mirroring run, whatever the bytes; reports escape it.
TEST_P(FileCopyNameTest, IsCopiedComparedAndRemovedWhateverItsBytes) {
    const NameCase& c = GetParam();
    TempDir temp;
    temp.WriteFile("src/" + c.name, "as a file");
    temp.WriteFile("src/folder/" + c.name + "/inside", "in a folder of that name");
    temp.WriteFile("dst/orphans/" + c.name, "orphan file");
    temp.WriteFile("dst/orphans/" + c.name + "-dir/x", "orphan folder");
    temp.MakeDir("src/orphans");
    // Links of that name whose targets hold it, copied and removed as links.
    temp.MakeDir("src/links");
    fs::create_symlink("../" + c.name, temp / ("src/links/" + c.name));
    fs::create_symlink(c.name, temp / ("dst/orphans/" + c.name + "-link"));

    const JobResult run = RunCopy(temp, true);
    ASSERT_TRUE(run.succeeded) << run.fileList;
    EXPECT_EQ(TempDir::ReadFile(temp / ("dst/" + c.name)), "as a file");
    EXPECT_EQ(fs::read_symlink(temp / ("dst/links/" + c.name)).string(), "../" + c.name);
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / ("dst/orphans/" + c.name + "-link"))));
    EXPECT_EQ(TempDir::ReadFile(temp / ("dst/folder/" + c.name + "/inside")), "in a folder of that name");
    EXPECT_FALSE(fs::exists(temp / ("dst/orphans/" + c.name)));
    EXPECT_FALSE(fs::exists(temp / ("dst/orphans/" + c.name + "-dir")));
    const std::string src = ShownText(temp / "src");
    const std::string dst = ShownText(temp / "dst");
    EXPECT_EQ(run.fileList,
              Lines({src + "/" + c.shown, src + "/folder/" + c.shown + "/inside", src + "/links/" + c.shown}) +
                  "\r\n" +
                  Lines({"Remove : " + dst + "/orphans/" + c.shown,
                         "Remove : " + dst + "/orphans/" + c.shown + "-link"}) +
                  "\r\n" +
                  Lines({"RemDir : " + dst + "/orphans/" + c.shown + "-dir"}));

    // A second run finds the copies equal: nothing is copied again.
    const JobResult again = RunCopy(temp, true, [](RunOptions& o) { o.newerOnly = true; });
    ASSERT_TRUE(again.succeeded);
    EXPECT_EQ(again.report, SyncReport(3, 0, 3, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileCopyNameTest,
    ::testing::Values(NameCase{"InvalidUtf8", "caf\xe9", "caf\\xE9"}, NameCase{"LineFeed", "new\nline", "new\\x0Aline"},
                      NameCase{"Tab", "tab\there", "tab\\x09here"}, NameCase{"LeadingDash", "-rf", "-rf"},
                      NameCase{"Backslash", "back\\slash", "back\\\\slash"},
                      NameCase{"Japanese", "日本語", "日本語"},
                      NameCase{"LongestName", std::string(250, 'n'), std::string(250, 'n')}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- depth ----

// Creates `depth` nested folders "ddd" below `root` through handles (paths
// that deep are longer than the path limit) and writes `leaf` at the bottom.
void MakeDeepTree(const std::string& root, int depth, const std::string& leaf) {
    FolderHandle folder;
    ASSERT_EQ(FolderHandle::OpenPath(root, folder), 0);
    for (int level = 0; level < depth; ++level) {
        FolderHandle child;
        ASSERT_EQ(folder.MakeChild("ddd", child), 0) << level;
        folder = std::move(child);
    }
    const int fd = ::openat(folder.Fd(), "leaf", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, leaf.data(), leaf.size()), static_cast<ssize_t>(leaf.size()));
    ::close(fd);
}

// The folder `depth` levels of "ddd" below `root`, or an unopened handle.
FolderHandle OpenDeep(const std::string& root, int depth) {
    FolderHandle folder;
    if (FolderHandle::OpenPath(root, folder) != 0) return {};
    for (int level = 0; level < depth; ++level) {
        FolderHandle child;
        if (folder.OpenChild("ddd", child) != 0) return {};
        folder = std::move(child);
    }
    return folder;
}

std::string ReadAt(const FolderHandle& folder, const char* name) {
    const int fd = ::openat(folder.Fd(), name, O_RDONLY);
    if (fd < 0) return "<missing>";
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
}

TEST(FileCopyDepthTest, TreeDeeperThanThePathLimitIsCopiedAndCleaned) {
    TempDir temp;
    const int depth = 1500;  // 6,000 bytes of path below the roots
    temp.MakeDir("src");
    temp.MakeDir("dst");
    MakeDeepTree(temp / "src", depth, "bottom");
    MakeDeepTree(temp / "dst", depth, "orphan");

    const JobResult run = RunCopy(temp, true);
    ASSERT_TRUE(run.succeeded) << run.fileList.substr(0, 300);
    const FolderHandle bottom = OpenDeep(temp / "dst", depth);
    ASSERT_TRUE(bottom.IsOpen());
    EXPECT_EQ(ReadAt(bottom, "leaf"), "bottom");
    EXPECT_EQ(run.report, SyncReport(1, 1, 1, 0, 0));
    std::string deepest = temp / "src";
    for (int level = 0; level < depth; ++level) deepest += "/ddd";
    EXPECT_EQ(run.fileList, Lines({deepest + "/leaf"}));

    // The source loses its deep part: the mirror removes it at any depth.
    const FolderHandle shallow = OpenDeep(temp / "src", 10);
    ASSERT_EQ(shallow.RemoveTree("ddd"), 0);
    const JobResult mirror = RunCopy(temp, true);
    ASSERT_TRUE(mirror.succeeded);
    EXPECT_FALSE(OpenDeep(temp / "dst", 11).IsOpen());
    EXPECT_TRUE(OpenDeep(temp / "dst", 10).IsOpen());
    // The removed folder held the rest of the chain and the leaf.
    EXPECT_EQ(mirror.report, SyncReport(0, 0, 0, 1, 0, depth - 11, 1));
    // Paths this deep are past what a whole-path removal reaches.
    EXPECT_EQ(OpenDeep(temp / "dst", 0).RemoveTree("ddd"), 0);
    EXPECT_EQ(OpenDeep(temp / "src", 0).RemoveTree("ddd"), 0);
}

// ---- folders swapped for links while runs go on ----

TEST(FileCopyRaceTest, FolderSwappedForALinkNeverLeadsOutsideTheDestination) {
    TempDir temp;
    for (int i = 0; i < 30; ++i) temp.WriteFile("src/sub/f" + std::to_string(i), "new");
    temp.WriteFile("src/sub/deeper/g", "g");
    for (int i = 0; i < 30; ++i) temp.WriteFile("outside/f" + std::to_string(i), "outside");
    temp.WriteFile("outside/deeper/g", "outside");
    temp.WriteFile("outside/only-outside", "outside");
    const auto before = TreeOf(temp / "outside");
    temp.MakeDir("dst/sub");

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string sub = temp / "dst/sub";
        const std::string parked = temp / "parked";
        while (!stop) {
            std::error_code ignored;
            fs::rename(sub, parked, ignored);
            fs::create_directory_symlink(temp / "outside", sub, ignored);
            std::this_thread::yield();
            fs::remove(sub, ignored);  // the link (or what a run made)
            fs::remove_all(sub, ignored);
            fs::rename(parked, sub, ignored);
        }
    });
    for (int run = 0; run < 40; ++run) RunCopy(temp, run % 2 == 1);
    stop = true;
    swapper.join();

    EXPECT_EQ(TreeOf(temp / "outside"), before);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(TempDir::ReadFile(temp / ("outside/f" + std::to_string(i))), "outside");
    EXPECT_EQ(TempDir::ReadFile(temp / "outside/only-outside"), "outside");
}

// A destination file where the source has a folder of that name: the file
// goes first, so the folder's files are all copied, every time.
TEST(FileCopyRaceTest, FileReplacedByAFolderGivesTheSerialOutcomeEveryTime) {
    for (int round = 0; round < 30; ++round) {
        TempDir temp;
        for (int i = 0; i < 20; ++i) temp.WriteFile("src/" + std::to_string(100 + i), "top");
        for (int i = 0; i < 5; ++i) temp.WriteFile("src/x/" + std::to_string(i), "in x");
        temp.WriteFile("dst/x", "a file in the way");
        const JobResult run = RunCopy(temp, true);
        ASSERT_TRUE(run.succeeded) << run.fileList;
        ASSERT_EQ(run.report, SyncReport(25, 25, 25, 0, 1)) << round;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(TempDir::ReadFile(temp / ("dst/x/" + std::to_string(i))), "in x");
    }
}

// ---- interrupted runs ----

TEST(FileCopyInterruptedTest, TemporariesOfAKilledRunAreRemovedByTheNextRun) {
    TempDir temp;
    const std::string big(8 << 20, 'b');
    for (int i = 0; i < 20; ++i) temp.WriteFile("src/f" + std::to_string(i), big);
    for (int i = 0; i < 20; ++i) temp.WriteFile("dst/f" + std::to_string(i), "old");
    // Left by an earlier crash, whatever happens to the kill below: in the
    // top folder, which the walk lists itself, and in a sub-folder, which a
    // worker lists ahead of the walk.
    temp.WriteFile("dst/.f3.qvtmp-AbC123", "partial");
    temp.WriteFile("src/sub/g", "in sub");
    temp.WriteFile("dst/sub/.g.qvtmp-XyZ789", "partial");
    temp.WriteFile("src/.keep.qvtmp-notmine", "a user's hidden file, not ours");

    const pid_t child = ::fork();
    if (child == 0) {
        RunJob(OptionsFor(temp / "src", temp / "dst"));
        ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    const JobResult run = RunCopy(temp, false);
    ASSERT_TRUE(run.succeeded);
    for (const std::string& entry : TreeOf(temp / "dst")) {
        EXPECT_EQ(entry.find(".qvtmp"), std::string::npos) << entry;
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(TempDir::ReadFile(temp / ("dst/f" + std::to_string(i))), big);
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/sub/g"), "in sub");
    EXPECT_EQ(run.report, CopyReport(21, 21, 21));
}

// ---- holes ----

TEST(FileCopySparseTest, SparseFileKeepsItsHoles) {
    TempDir temp;
    const std::string source = temp / "src/sparse";
    temp.MakeDir("src");
    temp.MakeDir("dst");
    const off_t size = off_t{1} << 30;
    const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string data(8192, 'd');
    ASSERT_EQ(::pwrite(fd, data.data(), data.size(), 4096 * 1000), static_cast<ssize_t>(data.size()));
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    struct stat in {};
    ASSERT_EQ(::stat(source.c_str(), &in), 0);
    if (in.st_blocks * 512 >= size) GTEST_SKIP() << "this file system does not keep holes";

    ASSERT_TRUE(RunCopy(temp, false).succeeded);
    struct stat out {};
    ASSERT_EQ(::stat((temp / "dst/sparse").c_str(), &out), 0);
    EXPECT_EQ(out.st_size, size);
    EXPECT_LE(out.st_blocks, in.st_blocks + 64) << "the copy filled its holes";
    const int copy = ::open((temp / "dst/sparse").c_str(), O_RDONLY);
    std::string back(data.size(), '\0');
    ASSERT_EQ(::pread(copy, back.data(), back.size(), 4096 * 1000), static_cast<ssize_t>(back.size()));
    EXPECT_EQ(back, data);
    char tail = 'x';
    ASSERT_EQ(::pread(copy, &tail, 1, size - 1), 1);
    EXPECT_EQ(tail, '\0');
    ::close(copy);
}

// ---- failures a run reports ----

TEST(FileCopyFailureTest, FullDiskKeepsTheOldCopiesAndReportsEachFile) {
    TempDir temp;
    fstest::SmallTmpfs disk(temp / "dst", 512);
    QV_REQUIRE(disk.Mounted(), "no tmpfs can be mounted here");
    temp.WriteFile("dst/a", "old a");
    temp.WriteFile("dst/b", "old b");
    temp.WriteFile("src/a", std::string(400 * 1024, 'a'));
    temp.WriteFile("src/b", std::string(400 * 1024, 'b'));
    temp.WriteFile("src/c", "small");

    const JobResult run = RunCopy(temp, false);
    EXPECT_FALSE(run.succeeded);
    // a fits; b does not, so its old copy stays whole; c still goes.
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/a"), std::string(400 * 1024, 'a'));
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/b"), "old b");
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/c"), "small");
    EXPECT_EQ(run.report, CopyReport(2, 2, 3) + FailureSection(1, 0, 0, 0));
    EXPECT_EQ(run.fileList, Lines({temp / "src/a", temp / "src/c"}) + "\r\n" +
                                Lines({FailedLine(temp / "src/b", "ディスクの空き容量が足りません")}));
    for (const std::string& entry : TreeOf(temp / "dst")) EXPECT_EQ(entry.find(".qvtmp"), std::string::npos) << entry;
}

TEST(FileCopyFailureTest, FolderBlockedByAFileFailsItsFilesAndTheFolder) {
    TempDir temp;
    temp.WriteFile("src/sub/a", "a");
    temp.WriteFile("src/sub/deeper/b", "b");
    temp.WriteFile("dst/sub", "a file where the folder goes");
    const JobResult run = RunCopy(temp, false);
    EXPECT_FALSE(run.succeeded);
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/sub"), "a file where the folder goes");
    const std::string reason = "同じ名前のファイルまたはリンクがあります";
    EXPECT_EQ(run.report, CopyReport(0, 0, 2) + FailureSection(2, 1, 0, 0));
    EXPECT_EQ(run.fileList,
              Lines({FailedLine(temp / "dst/sub", reason), FailedLine(temp / "src/sub/a", reason),
                     FailedLine(temp / "src/sub/deeper/b", reason)}));
}

// Permission bits stop only an unprivileged user: these runs are made as
// "nobody" in a child process, which reports what its run said.
struct PermissionCase {
    const char* label;
    std::function<void(const TempDir&)> restrict;  // after the tree was handed to nobody
    std::string expectedList;                      // with "@" for the temporary folder
    std::string expectedFailures;
};

class FileCopyPermissionTest : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(FileCopyPermissionTest, IsReportedAsAFailure) {
    QV_REQUIRE(RunningAsRoot(), "needs root to act as nobody");
    const PermissionCase& c = GetParam();
    TempDir temp;
    temp.WriteFile("src/a", "a");
    temp.WriteFile("src/sub/b", "b");
    temp.WriteFile("dst/sub/orphan", "o");
    temp.WriteFile("dst/old/x", "x");
    GiveTreeToNobody(temp);
    c.restrict(temp);
    std::string expected = c.expectedList;
    for (std::size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@', at)) {
        expected.replace(at, 1, temp.Path());
    }
    const int status = RunAsNobody([&] {
        const JobResult run = RunCopy(temp, true);
        if (run.succeeded) return 1;
        if (!run.report.ends_with(c.expectedFailures)) return 2;
        return run.fileList == expected ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileCopyPermissionTest,
    ::testing::Values(
        // Folders of another user, so nobody cannot give them the source's bits either.
        PermissionCase{"ReadOnlyDestinationFolder",
                       [](const TempDir& t) {
                           SetMode(t / "dst/sub", 0555);
                           ASSERT_EQ(::chown((t / "dst/sub").c_str(), 0, 0), 0);
                       },
                       Lines({"@/src/a"}) + "\r\n" + Lines({"RemDir : @/dst/old"}) + "\r\n" +
                           Lines({FailedLine("@/dst/sub", "アクセスが拒否されました"),
                                  FailedLine("@/src/sub/b", "アクセスが拒否されました"),
                                  FailedLine("@/dst/sub/orphan", "アクセスが拒否されました")}),
                       FailureSection(1, 1, 0, 1)},
        PermissionCase{"UnreadableSourceFile", [](const TempDir& t) { SetMode(t / "src/a", 0000); },
                       Lines({"@/src/sub/b"}) + "\r\n" + Lines({"Remove : @/dst/sub/orphan"}) + "\r\n" +
                           Lines({"RemDir : @/dst/old"}) + "\r\n" +
                           Lines({FailedLine("@/src/a", "アクセスが拒否されました")}),
                       FailureSection(1, 0, 0, 0)},
        PermissionCase{"UnreadableSourceFolderRemovesNothingBelowIt",
                       [](const TempDir& t) { SetMode(t / "src/sub", 0000); },
                       Lines({"@/src/a"}) + "\r\n" + Lines({"RemDir : @/dst/old"}) + "\r\n" +
                           Lines({FailedLine("@/src/sub", "アクセスが拒否されました")}),
                       FailureSection(0, 0, 1, 0)},
        PermissionCase{"DestinationFolderCannotBeCreated",
                       [](const TempDir& t) {
                           fs::remove_all(t / "dst/sub");
                           SetMode(t / "dst", 0555);
                           ASSERT_EQ(::chown((t / "dst").c_str(), 0, 0), 0);
                       },
                       Lines({FailedLine("@/dst", "アクセスが拒否されました"),
                              FailedLine("@/src/a", "アクセスが拒否されました"),
                              FailedLine("@/dst/old", "アクセスが拒否されました"),
                              FailedLine("@/dst/sub", "アクセスが拒否されました"),
                              FailedLine("@/src/sub/b", "アクセスが拒否されました")}),
                       FailureSection(2, 2, 0, 1)}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
