// Removals of a mirroring run go to the desktop trash, where the file
// manager lists and restores them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "FileCopyFixture.h"
#include "app/mdl_ErrorFunction.h"
#include "engine/Cls_FileCopy.h"
#include "support/FileSystemFixture.h"
#include "support/ScopedDataHome.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"

using namespace filecopytest;
namespace fs = std::filesystem;

namespace {

// A mirroring run whose removals go to the trash; `change` sets it up further.
JobResult Mirror(const std::string& src, const std::string& dst, const std::function<void(RunOptions&)>& change = {}) {
    RunOptions options = OptionsFor(src, dst);
    options.topFolderOnly = false;
    options.mirror = true;
    options.useTrash = true;
    if (change) change(options);
    return RunJob(options);
}

void MakeOrphans(const TempDir& temp, const std::string& dst) {
    temp.WriteFile("src/keep", "k");
    temp.WriteFile(dst + "/gone.txt", "an orphan file");
    temp.WriteFile(dst + "/old/inside", "an orphan folder");
}

TEST(FileCopyTrashTest, OrphansOnTheHomeFileSystemGoToTheHomeTrash) {
    TempDir temp;
    ScopedDataHome dataHome(temp.MakeDir("data"));
    MakeOrphans(temp, "dst");
    const JobResult run = Mirror(temp / "src", temp / "dst");
    ASSERT_TRUE(run.succeeded);
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(TempDir::ReadFile(temp / "data/Trash/files/gone.txt"), "an orphan file");
    EXPECT_EQ(TempDir::ReadFile(temp / "data/Trash/files/old/inside"), "an orphan folder");
    const std::string info = TempDir::ReadFile(temp / "data/Trash/info/gone.txt.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + temp / "dst/gone.txt" + "\nDeletionDate=", 0), 0u) << info;
    // The report reads as for a deletion.
    EXPECT_EQ(run.report, SyncReport(1, 1, 1, 1, 1, 0, 1, RemovedInto::Trash));
}

TEST(FileCopyTrashTest, OrphansOnAnotherFileSystemGoToItsOwnTrash) {
    TempDir temp;
    ScopedDataHome dataHome(temp.MakeDir("data"));
    fstest::SmallTmpfs disk(temp / "dst", 1024);
    QV_REQUIRE(disk.Mounted(), "no tmpfs can be mounted here");
    MakeOrphans(temp, "dst");
    ASSERT_TRUE(Mirror(temp / "src", temp / "dst").succeeded);
    const std::string trash = temp / ("dst/.Trash-" + std::to_string(::getuid()));
    EXPECT_EQ(TempDir::ReadFile(trash + "/files/gone.txt"), "an orphan file");
    EXPECT_TRUE(fs::exists(trash + "/info/old.trashinfo"));
    EXPECT_FALSE(fs::exists(temp / "data/Trash/files/gone.txt"));
    // The next mirror leaves that disk's trash alone.
    const JobResult again = Mirror(temp / "src", temp / "dst");
    ASSERT_TRUE(again.succeeded);
    EXPECT_EQ(again.report, SyncReport(1, 1, 1, 0, 0));
    EXPECT_TRUE(fs::exists(trash + "/files/gone.txt"));
}

// No trash can be made (where the home trash goes stands a file): the run asks once, and
// No keeps every orphan, each reported as not removed.
TEST(FileCopyTrashTest, UnusableTrashAsksOnceBeforeDeletingForGood) {
    for (const int answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        TempDir temp;
        ScopedDataHome dataHome(temp.MakeDir("data"));
        temp.WriteFile("data/Trash", "not a folder");
        MakeOrphans(temp, "dst");
        ScriptedMessageBoxBackend boxes;
        boxes.QueueAnswer(answer);
        const JobResult run = Mirror(temp / "src", temp / "dst");
        const bool result = run.succeeded;
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].title, "削除確認");
        EXPECT_EQ(boxes.Boxes()[0].prompt, "この場所ではごみ箱が使えません。\r\n完全に削除しますか？");
        if (answer == MsgAnswer::Yes) {
            EXPECT_TRUE(result);
            EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"keep"}));
            continue;
        }
        EXPECT_FALSE(result);
        EXPECT_TRUE(temp.Exists("dst/gone.txt"));
        EXPECT_TRUE(temp.Exists("dst/old/inside"));
        const std::string reason = "ごみ箱が使えないため削除しませんでした";
        EXPECT_EQ(run.report, SyncReport(1, 1, 1, 0, 0) + FailureSection(0, 0, 0, 2));
        EXPECT_EQ(run.fileList, Lines({temp / "src/keep"}) + "\r\n" +
                                    Lines({FailedLine(temp / "dst/gone.txt", reason),
                                           FailedLine(temp / "dst/old", reason)}));
    }
}

}  // namespace

// ---- a folder that holds another file system ----

namespace {

// A destination-only folder "orphan" with another file system mounted at
// orphan/mnt: neither the trash nor a removal for good may take the other
// disk's files, so the whole folder stays and is reported as not removed.
struct MountedOrphanCase {
    const char* name;
    bool destinationOnOwnDisk;  // else on the disk of the home trash
    bool bindMount;             // the mount is a second view of this same file system, else a tmpfs
    bool useTrash;
};

void PrintTo(const MountedOrphanCase& c, std::ostream* os) { *os << c.name; }

class FileCopyMountedOrphanTest : public ::testing::TestWithParam<MountedOrphanCase> {};

TEST_P(FileCopyMountedOrphanTest, FolderHoldingAMountStaysWholeAndIsReported) {
    const MountedOrphanCase& c = GetParam();
    TempDir temp;
    ScopedDataHome dataHome(temp.MakeDir("data"));
    std::unique_ptr<fstest::SmallTmpfs> ownDisk;
    if (c.destinationOnOwnDisk) {
        ownDisk = std::make_unique<fstest::SmallTmpfs>(temp / "dst", 1024);
        QV_REQUIRE(ownDisk->Mounted(), "no tmpfs can be mounted here");
    }
    temp.WriteFile("src/keep", "k");
    temp.WriteFile("dst/gone.txt", "an orphan file");
    // Several names, so that some come before the mount in the listing.
    const std::vector<std::string> own = {"a.txt", "m/deeper.txt", "own.txt", "z.txt"};
    for (const std::string& name : own) temp.WriteFile("dst/orphan/" + name, "the orphan's own file");
    std::unique_ptr<fstest::SmallTmpfs> otherDisk;
    std::unique_ptr<fstest::BindMount> view;
    if (c.bindMount) {
        temp.WriteFile("elsewhere/other-disk.txt", "not the backup's");
        view = std::make_unique<fstest::BindMount>(temp / "elsewhere", temp / "dst/orphan/mnt");
        QV_REQUIRE(view->Mounted(), "no bind mount can be made here");
    } else {
        otherDisk = std::make_unique<fstest::SmallTmpfs>(temp / "dst/orphan/mnt", 256);
        QV_REQUIRE(otherDisk->Mounted(), "no tmpfs can be mounted here");
        temp.WriteFile("dst/orphan/mnt/other-disk.txt", "not the backup's");
    }
    const std::string orphan = temp / "dst/orphan";

    // The preview's walk shows the folder as one that stays.
    const JobResult plan = Mirror(temp / "src", temp / "dst", [](RunOptions& o) { o.dryRun = true; });
    EXPECT_FALSE(plan.succeeded);
    EXPECT_EQ(plan.plannedFileRemovals, std::vector<std::string>{temp / "dst/gone.txt"});
    EXPECT_EQ(plan.plannedFolderRemovals, std::vector<std::string>{});
    EXPECT_EQ(plan.keptFolders, std::vector<std::string>{orphan});

    const JobResult run = Mirror(temp / "src", temp / "dst", [&](RunOptions& o) { o.useTrash = c.useTrash; });
    EXPECT_FALSE(run.succeeded);
    EXPECT_EQ(TempDir::ReadFile(orphan + "/mnt/other-disk.txt"), "not the backup's");
    for (const std::string& name : own) {
        EXPECT_EQ(TempDir::ReadFile(orphan + "/" + name), "the orphan's own file") << "nothing of the folder goes";
    }
    EXPECT_FALSE(fs::exists(temp / "dst/gone.txt"));
    EXPECT_EQ(run.report, SyncReport(1, 1, 1, 0, 1, 0, 0, c.useTrash ? RemovedInto::Trash : RemovedInto::ForGood) +
                              FailureSection(0, 0, 0, 1));
    const std::string list = run.fileList;
    EXPECT_NE(list.find(FailedLine(orphan, "別のファイルシステムがマウントされています")), std::string::npos) << list;
    EXPECT_EQ(run.keptFolders, std::vector<std::string>{orphan});
    for (const std::string& trash : {temp / "data/Trash", temp / ("dst/.Trash-" + std::to_string(::getuid()))}) {
        EXPECT_FALSE(fs::exists(trash + "/files/orphan")) << trash;
        EXPECT_FALSE(fs::exists(trash + "/info/orphan.trashinfo")) << trash;
    }
    if (c.useTrash) {
        const std::string trash =
            c.destinationOnOwnDisk ? temp / ("dst/.Trash-" + std::to_string(::getuid())) : temp / "data/Trash";
        EXPECT_EQ(TempDir::ReadFile(trash + "/files/gone.txt"), "an orphan file");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileCopyMountedOrphanTest,
    ::testing::Values(MountedOrphanCase{"TrashOfTheDestinationsDisk", true, false, true},
                      MountedOrphanCase{"HomeTrash", false, false, true},
                      MountedOrphanCase{"HomeTrashWithABindMount", false, true, true},
                      MountedOrphanCase{"ForGoodWithATmpfs", false, false, false},
                      MountedOrphanCase{"ForGoodWithABindMount", false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
