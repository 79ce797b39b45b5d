// Removals of a mirroring run go to the desktop trash, where the file
// manager lists and restores them.
#include <gtest/gtest.h>

#include <filesystem>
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

bool Mirror(const std::string& src, const std::string& dst, Cls_FileCopy& job) {
    job.setProp_PathFrom(src);
    job.setProp_PathTo(dst);
    job.setIsNoAnderTheWorld(false);
    job.setIsSynchronized(true);
    job.setIsUseTrash(true);
    return job.PFncBln_FileCopy_withCreateFolder();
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
    Cls_FileCopy job;
    ASSERT_TRUE(Mirror(temp / "src", temp / "dst", job));
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(TempDir::ReadFile(temp / "data/Trash/files/gone.txt"), "an orphan file");
    EXPECT_EQ(TempDir::ReadFile(temp / "data/Trash/files/old/inside"), "an orphan folder");
    const std::string info = TempDir::ReadFile(temp / "data/Trash/info/gone.txt.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + temp / "dst/gone.txt" + "\nDeletionDate=", 0), 0u) << info;
    // The report reads as for a deletion.
    EXPECT_EQ(job.GetStr_Report(), SyncReport(1, 1, 1, 1, 1));
}

TEST(FileCopyTrashTest, OrphansOnAnotherFileSystemGoToItsOwnTrash) {
    TempDir temp;
    ScopedDataHome dataHome(temp.MakeDir("data"));
    fstest::SmallTmpfs disk(temp / "dst", 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    MakeOrphans(temp, "dst");
    Cls_FileCopy job;
    ASSERT_TRUE(Mirror(temp / "src", temp / "dst", job));
    const std::string trash = temp / ("dst/.Trash-" + std::to_string(::getuid()));
    EXPECT_EQ(TempDir::ReadFile(trash + "/files/gone.txt"), "an orphan file");
    EXPECT_TRUE(fs::exists(trash + "/info/old.trashinfo"));
    EXPECT_FALSE(fs::exists(temp / "data/Trash/files/gone.txt"));
    // The next mirror leaves that disk's trash alone.
    Cls_FileCopy again;
    ASSERT_TRUE(Mirror(temp / "src", temp / "dst", again));
    EXPECT_EQ(again.GetStr_Report(), SyncReport(1, 1, 1, 0, 0));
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
        Cls_FileCopy job;
        const bool result = Mirror(temp / "src", temp / "dst", job);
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
        EXPECT_EQ(job.GetStr_Report(), SyncReport(1, 1, 1, 0, 0) + FailureSection(0, 0, 0, 2));
        EXPECT_EQ(job.getReport_FileList(), Lines({temp / "src/keep"}) + "\r\n" +
                                                Lines({FailedLine(temp / "dst/gone.txt", reason),
                                                       FailedLine(temp / "dst/old", reason)}));
    }
}

}  // namespace
