#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/RunOptions.h"
#include "support/FileSystemFixture.h"
#include "support/JobRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The places a desktop mounts drives on, each with a mount folder of this
// test's own that it removes again.
struct DrivePlace {
    const char* name;
    std::string mountFolder;  // where the drive is mounted
    std::string below;        // the backup folder on the drive
};

void PrintTo(const DrivePlace& c, std::ostream* os) { *os << c.name; }

std::string Unique(const std::string& base) { return base + std::to_string(::getpid()); }

class FileCopyDriveFolderTest : public ::testing::TestWithParam<DrivePlace> {
protected:
    void SetUp() override { QV_REQUIRE(fstest::RunningAsRoot(), "root, to make folders in /media and /mnt"); }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(GetParam().mountFolder, ignored);
        // The user's level of /media/USER, when this test made it.
        const fs::path parent = fs::path(GetParam().mountFolder).parent_path();
        if (parent.filename().string().rfind("quorvel-user-", 0) == 0) fs::remove(parent, ignored);
    }

    // A run onto the drive's backup folder, as a dry run or for real.
    bool Run(bool dryRun, std::string& refusal) {
        RunOptions options = jobtest::OptionsFor(temp_ / "src", GetParam().mountFolder + GetParam().below);
        options.topFolderOnly = false;
        options.dryRun = dryRun;
        const jobtest::JobResult result = jobtest::RunJob(options);
        refusal = result.refusal;
        return result.succeeded;
    }

    TempDir temp_;
};

// With the drive unplugged its mount folder is an empty folder of the
// system disk: nothing may land there, and the run says why.
TEST_P(FileCopyDriveFolderTest, RefusesAnUnpluggedDriveAndCopiesOntoAMountedOne) {
    const DrivePlace& place = GetParam();
    temp_.WriteFile("src/docs/a.txt", "a");
    fs::create_directories(place.mountFolder);
    for (const bool dryRun : {true, false}) {
        std::string refusal;
        EXPECT_FALSE(Run(dryRun, refusal));
        EXPECT_EQ(refusal, "ドライブが接続されていません\r\nｺﾋﾟｰ先[" + place.mountFolder + place.below + "]");
        EXPECT_TRUE(fs::is_empty(place.mountFolder)) << "written onto the system disk";
    }
    fstest::SmallTmpfs drive(place.mountFolder, 1024);
    QV_REQUIRE(drive.Mounted(), "a tmpfs at " + place.mountFolder);
    std::string refusal;
    EXPECT_TRUE(Run(false, refusal)) << refusal;
    EXPECT_EQ(TempDir::ReadFile(place.mountFolder + place.below + "/docs/a.txt"), "a");
}

INSTANTIATE_TEST_SUITE_P(
    Places, FileCopyDriveFolderTest,
    ::testing::Values(DrivePlace{"Mnt", Unique("/mnt/quorvel-drive-"), "/backup/2026"},
                      DrivePlace{"Media", "/media/" + Unique("quorvel-user-") + "/USB", "/backup"},
                      DrivePlace{"RunMedia", "/run/media/" + Unique("quorvel-user-") + "/USB", ""}),
    [](const ::testing::TestParamInfo<DrivePlace>& info) { return std::string(info.param.name); });

}  // namespace
