// A copy that a run writes over goes to the desktop trash first, where the
// file manager lists it and restores it to where it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "FileCopyFixture.h"
#include "app/TrashCan.h"
#include "engine/Cls_FileCopy.h"
#include "support/FileSystemFixture.h"
#include "support/ScopedDataHome.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"

using namespace filecopytest;
namespace fs = std::filesystem;

namespace {

// A date-checked run of the whole tree that keeps what it writes over;
// `change` sets it up further.
JobResult KeepingRun(const TempDir& temp, const std::function<void(RunOptions&)>& change = {}) {
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    options.newerOnly = true;
    options.keepOverwritten = true;
    if (change) change(options);
    return RunJob(options);
}

// An old copy of `name` under dst, then a newer source file of it.
void MakeChanged(const TempDir& temp, const std::string& name, const std::string& oldText,
                 const std::string& newText) {
    temp.WriteFile("dst/" + name, oldText);
    SetLocalTime(temp / ("dst/" + name), 2000, 1, 1, 9, 0, 0);
    temp.WriteFile("src/" + name, newText);
}

std::string InfoPathLine(const std::string& infoFile) {
    const std::string info = TempDir::ReadFile(infoFile);
    const std::size_t start = info.find("\nPath=");
    if (start == std::string::npos) return info;
    return info.substr(start + 1, info.find('\n', start + 1) - start - 1);
}

struct KeepCase {
    const char* name;
    unsigned workers;   // 1: everything on the walk thread; 0: the workers decide and copy
    bool ownDisk;       // the destination is a file system of its own (its trash at its top)
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class FileCopyKeepOverwrittenTest : public ::testing::TestWithParam<KeepCase> {};

// The replaced copy lies in the trash under its own name with the Path= of
// the copy; renaming it back restores the old version. A new file and a
// file that is not newer leave nothing there.
TEST_P(FileCopyKeepOverwrittenTest, ReplacedCopyGoesToTheTrashAndRenamesBack) {
    const KeepCase& c = GetParam();
    TempDir temp;
    ScopedDataHome dataHome(temp.MakeDir("data"));
    std::unique_ptr<fstest::SmallTmpfs> disk;
    if (c.ownDisk) {
        disk = std::make_unique<fstest::SmallTmpfs>(temp / "dst", 1024);
        QV_REQUIRE(disk->Mounted(), "no tmpfs can be mounted here");
    }
    MakeChanged(temp, "sub/report.txt", "version 1", "version 2");
    temp.WriteFile("src/sub/new.txt", "new");
    temp.WriteFile("src/same.txt", "same");
    temp.WriteFile("dst/same.txt", "same");
    SetLocalTime(temp / "src/same.txt", 2000, 1, 1, 9, 0, 0);
    SetLocalTime(temp / "dst/same.txt", 2000, 1, 1, 9, 0, 0);

    const JobResult run = KeepingRun(temp, [&](RunOptions& o) { o.workerThreads = c.workers; });
    ASSERT_TRUE(run.succeeded) << run.report << run.fileList;
    EXPECT_EQ(run.report, CopyReport(3, 2, 3));
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/sub/report.txt"), "version 2");

    const std::string trash = c.ownDisk ? temp / ("dst/.Trash-" + std::to_string(::getuid())) : temp / "data/Trash";
    const std::string kept = trash + "/files/report.txt";
    EXPECT_EQ(TempDir::ReadFile(kept), "version 1");
    // On its own disk the path is relative to the disk's top, so that it restores wherever the disk is mounted.
    EXPECT_EQ(InfoPathLine(trash + "/info/report.txt.trashinfo"),
              "Path=" + (c.ownDisk ? std::string("sub/report.txt") : TrashCan::EncodePath(temp / "dst/sub/report.txt")));
    EXPECT_EQ(TreeOf(trash + "/files"), (std::vector<std::string>{"report.txt"}));
    EXPECT_EQ(TreeOf(temp / "dst/sub"), (std::vector<std::string>{"new.txt", "report.txt"}));

    if (c.ownDisk) {
        // A mirroring run that deletes its removals for good leaves the disk's trash alone all the same.
        const JobResult mirror = KeepingRun(temp, [&](RunOptions& o) {
            o.workerThreads = c.workers;
            o.mirror = true;
            o.useTrash = false;
        });
        ASSERT_TRUE(mirror.succeeded) << mirror.report;
        EXPECT_EQ(TempDir::ReadFile(kept), "version 1");
    }

    // The file manager's restore is a rename back to Path=.
    fs::rename(kept, temp / "dst/sub/report.txt");
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/sub/report.txt"), "version 1");
}

INSTANTIATE_TEST_SUITE_P(, FileCopyKeepOverwrittenTest,
                         ::testing::Values(KeepCase{"OnTheWalkThread", 1, false}, KeepCase{"OnTheWorkers", 0, false},
                                           KeepCase{"OnItsOwnDisk", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each run that replaces one name again keeps one more version, under the
// trash's numbered names, each restoring to the same path.
TEST(FileCopyKeepOverwrittenVersionsTest, ManyVersionsOfOneNameGetNumberedNames) {
    TempDir temp;
    ScopedDataHome dataHome(temp.MakeDir("data"));
    temp.WriteFile("dst/a.txt", "version 1");
    SetLocalTime(temp / "dst/a.txt", 2000, 1, 1, 9, 0, 0);
    for (int version = 2; version <= 4; ++version) {
        temp.WriteFile("src/a.txt", "version " + std::to_string(version));
        SetLocalTime(temp / "src/a.txt", 2001, 1, 1, 9, 0, version);
        ASSERT_TRUE(KeepingRun(temp).succeeded);
    }
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/a.txt"), "version 4");
    const std::string trash = temp / "data/Trash";
    EXPECT_EQ(TreeOf(trash + "/files"), (std::vector<std::string>{"a.2.txt", "a.3.txt", "a.txt"}));
    const struct {
        const char* name;
        const char* content;
    } versions[] = {{"a.txt", "version 1"}, {"a.2.txt", "version 2"}, {"a.3.txt", "version 3"}};
    for (const auto& v : versions) {
        EXPECT_EQ(TempDir::ReadFile(trash + "/files/" + v.name), v.content) << v.name;
        EXPECT_EQ(InfoPathLine(trash + "/info/" + v.name + ".trashinfo"),
                  "Path=" + TrashCan::EncodePath(temp / "dst/a.txt"))
            << v.name;
    }
}

// Without the switch, and in runs that write nothing, the trash stays empty.
TEST(FileCopyKeepOverwrittenVersionsTest, NothingGoesToTheTrashUnlessACopyIsReplacedKeeping) {
    const struct {
        const char* name;
        std::function<void(RunOptions&)> change;
        const char* left;  // the content of dst/a.txt after the run
    } cases[] = {
        {"not kept", [](RunOptions& o) { o.keepOverwritten = false; }, "new"},
        {"dry run", [](RunOptions& o) { o.dryRun = true; }, "old"},
        {"list only", [](RunOptions& o) { o.listOnly = true; }, "old"},
    };
    for (const auto& c : cases) {
        TempDir temp;
        ScopedDataHome dataHome(temp.MakeDir("data"));
        MakeChanged(temp, "a.txt", "old", "new");
        ScriptedMessageBoxBackend boxes;
        ASSERT_TRUE(KeepingRun(temp, c.change).succeeded) << c.name;
        EXPECT_EQ(TempDir::ReadFile(temp / "dst/a.txt"), c.left) << c.name;
        EXPECT_FALSE(temp.Exists("data/Trash/files/a.txt")) << c.name;
        EXPECT_TRUE(boxes.Boxes().empty()) << c.name;
    }
}

// ---- a trash that cannot be used ----

// Where the home trash goes stands a file, so no trash can be made there.
struct NoTrash {
    TempDir temp;
    ScopedDataHome dataHome{temp.MakeDir("data")};
    NoTrash() { temp.WriteFile("data/Trash", "not a folder"); }
};

// The one question of the run comes before the first copy that would be
// replaced: Yes replaces for good, No keeps every old copy and reports each
// file as not copied, with no temporary file left beside it.
TEST(FileCopyKeepOverwrittenNoTrashTest, AsksOnceThenReplacesOrKeepsEveryOldCopy) {
    for (const unsigned workers : {1u, 0u}) {
        for (const int answer : {MsgAnswer::No, MsgAnswer::Yes}) {
            SCOPED_TRACE(std::to_string(workers) + (answer == MsgAnswer::Yes ? " Yes" : " No"));
            NoTrash place;
            const TempDir& temp = place.temp;
            MakeChanged(temp, "a.txt", "old a", "new a");
            MakeChanged(temp, "sub/b.txt", "old b", "new b");
            temp.WriteFile("src/sub/c.txt", "a new file");
            ScriptedMessageBoxBackend boxes;
            boxes.QueueAnswer(answer);
            const JobResult run = KeepingRun(temp, [&](RunOptions& o) { o.workerThreads = workers; });
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].title, "削除確認");
            EXPECT_EQ(boxes.Boxes()[0].prompt, "この場所ではごみ箱が使えません。\r\n完全に削除しますか？");
            EXPECT_EQ(TempDir::ReadFile(temp / "dst/sub/c.txt"), "a new file");
            if (answer == MsgAnswer::Yes) {
                EXPECT_TRUE(run.succeeded);
                EXPECT_EQ(TempDir::ReadFile(temp / "dst/a.txt"), "new a");
                EXPECT_EQ(TempDir::ReadFile(temp / "dst/sub/b.txt"), "new b");
                continue;
            }
            EXPECT_FALSE(run.succeeded);
            EXPECT_EQ(TempDir::ReadFile(temp / "dst/a.txt"), "old a");
            EXPECT_EQ(TempDir::ReadFile(temp / "dst/sub/b.txt"), "old b");
            EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"a.txt", "sub/", "sub/b.txt", "sub/c.txt"}));
            const std::string reason = "ごみ箱が使えないため上書きしませんでした";
            EXPECT_EQ(run.report, CopyReport(1, 1, 3) + FailureSection(2, 0, 0, 0));
            EXPECT_EQ(run.fileList, Lines({temp / "src/sub/c.txt"}) + "\r\n" +
                                        Lines({FailedLine(temp / "src/a.txt", reason),
                                               FailedLine(temp / "src/sub/b.txt", reason)}));
        }
    }
}

// Nothing to replace (new files, copies not older), nothing asked; a
// mirroring run's removals and its replaced copies share the one question.
TEST(FileCopyKeepOverwrittenNoTrashTest, AsksOnlyWhenACopyWouldGoAndOnceForRemovalsToo) {
    {
        NoTrash place;
        const TempDir& temp = place.temp;
        temp.WriteFile("src/new.txt", "new");
        temp.WriteFile("src/same.txt", "same");
        temp.WriteFile("dst/same.txt", "same");
        SetLocalTime(temp / "src/same.txt", 2000, 1, 1, 9, 0, 0);
        SetLocalTime(temp / "dst/same.txt", 2000, 1, 1, 9, 0, 0);
        ScriptedMessageBoxBackend boxes;
        EXPECT_TRUE(KeepingRun(temp).succeeded);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    NoTrash place;
    const TempDir& temp = place.temp;
    MakeChanged(temp, "a.txt", "old a", "new a");
    temp.WriteFile("dst/gone.txt", "an orphan");
    ScriptedMessageBoxBackend boxes;
    boxes.QueueAnswer(MsgAnswer::Yes);
    const JobResult run = KeepingRun(temp, [](RunOptions& o) {
        o.mirror = true;
        o.useTrash = true;
    });
    EXPECT_TRUE(run.succeeded) << run.report;
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/a.txt"), "new a");
}

}  // namespace
