// Backups onto the drives people carry and the shares they mount: USB drives
// through their FUSE drivers, kernel disks, an sshfs share, with ext4 as the
// reference each of them must match. Every drive is a real mount of a fresh
// image, and the backup goes to its top, as a user picks the drive itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Cls_FileCopy.h"
#include "engine/FileCopyFixture.h"
#include "storage/Cls_MyStatus.h"
#include "support/ExternalCommand.h"
#include "support/FileSystemFixture.h"
#include "support/FuseDrive.h"
#include "support/LoopDrive.h"
#include "support/ScopedDataHome.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/SshfsShare.h"
#include "support/TempDir.h"

using namespace filecopytest;
namespace fs = std::filesystem;

namespace {

enum class Drive { Ext4, ExFat, Ntfs, NtfsWindowsNames, Fat32, Xfs, Btrfs, Sshfs };

struct DriveCase {
    const char* name;
    Drive drive;
};

void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

// One mounted drive of any kind, small enough to fill in a moment.
class TestDrive {
public:
    explicit TestDrive(Drive drive) {
        switch (drive) {
        case Drive::Ext4: Loop(fstest::LoopDrive::Kind::Ext4, 16); break;
        case Drive::Xfs: Loop(fstest::LoopDrive::Kind::Xfs, 300); break;
        // Metadata is kept twice on btrfs: room for a large file and its copy.
        case Drive::Btrfs: Loop(fstest::LoopDrive::Kind::Btrfs, 384); break;
        case Drive::ExFat: Fuse(fstest::FuseDrive::Kind::ExFat, 32); break;
        case Drive::Ntfs: Fuse(fstest::FuseDrive::Kind::Ntfs, 32); break;
        case Drive::NtfsWindowsNames: Fuse(fstest::FuseDrive::Kind::NtfsWindowsNames, 32); break;
        case Drive::Fat32: Fuse(fstest::FuseDrive::Kind::Fat32, 40); break;
        case Drive::Sshfs: Share(); break;
        }
    }

    bool Ok() const { return ok_; }
    const std::string& Missing() const { return missing_; }
    const std::string& Top() const { return top_; }

private:
    void Loop(fstest::LoopDrive::Kind kind, std::uint64_t sizeMiB) {
        loop_ = std::make_unique<fstest::LoopDrive>(kind, sizeMiB);
        Take(loop_->Ok(), loop_->Missing(), loop_->Path());
        // A fresh drive of the other kinds holds nothing at its top; without
        // this the reference would have one more folder to mirror.
        if (ok_ && kind == fstest::LoopDrive::Kind::Ext4) ::rmdir((top_ + "/lost+found").c_str());
    }
    void Fuse(fstest::FuseDrive::Kind kind, int sizeMiB) {
        fuse_ = std::make_unique<fstest::FuseDrive>(kind, sizeMiB);
        Take(fuse_->Ok(), fuse_->Missing(), fuse_->Path());
    }
    // The served folder is a small disk of its own, so the share can fill.
    void Share() {
        remoteDisk_ = std::make_unique<fstest::SmallTmpfs>(remoteFolder_ / "disk", 32 * 1024);
        if (!remoteDisk_->Mounted()) {
            missing_ = "no tmpfs can be mounted here";
            return;
        }
        share_ = std::make_unique<fstest::SshfsShare>(remoteFolder_ / "disk");
        Take(share_->Ok(), share_->Missing(), share_->Path());
    }
    void Take(bool ok, const std::string& missing, const std::string& top) {
        ok_ = ok;
        missing_ = missing;
        top_ = top;
    }

    TempDir remoteFolder_;
    std::unique_ptr<fstest::SmallTmpfs> remoteDisk_;
    std::unique_ptr<fstest::SshfsShare> share_;
    std::unique_ptr<fstest::LoopDrive> loop_;
    std::unique_ptr<fstest::FuseDrive> fuse_;
    bool ok_ = false;
    std::string missing_;
    std::string top_;
};

// A source time with an odd second and a fraction, which no FAT or FUSE
// drive keeps as it is.
constexpr long SourceTime = 1686571201;  // 2023-06-12 12:00:01 UTC
constexpr long SourceNanos = 500000000;

// Bytes that differ from block to block, so no file system keeps them as a hole.
std::string Pattern(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096 + seed) & 0xff);
    return bytes;
}

struct RunOutcome {
    bool succeeded = false;
    std::string report;
    std::string fileList;
    std::vector<ScriptedMessageBoxBackend::Box> boxes;
};

// One run of the copy job as the main window starts it, sub-folders
// included and removals into the trash.
RunOutcome RunJob(const std::string& source, const std::string& destination, bool synchronize, bool dateCheck) {
    ScriptedMessageBoxBackend boxes;
    // A trash that cannot be used must not turn into deleting for good.
    boxes.QueueAnswer(MsgAnswer::No);
    Cls_FileCopy job;
    job.MsgDisplayFlg_Prop(false);
    job.setProp_PathFrom(source);
    job.setProp_PathTo(destination);
    job.setIsNoAnderTheWorld(false);
    job.setFilter_IsNewDate(dateCheck);
    job.setIsSynchronized(synchronize);
    job.setIsUseTrash(true);
    RunOutcome outcome;
    outcome.succeeded = job.PFncBln_FileCopy_withCreateFolder();
    outcome.report = job.GetStr_Report();
    outcome.fileList = job.getReport_FileList();
    outcome.boxes = boxes.Boxes();
    return outcome;
}

class DriveBackupTest : public ::testing::TestWithParam<DriveCase> {
protected:
    void SetUp() override {
        QV_REQUIRE(fstest::RunningAsRoot(), "root, to mount the drives");
        drive_ = std::make_unique<TestDrive>(GetParam().drive);
        QV_REQUIRE(drive_->Ok(), std::string(GetParam().name) + ": " + drive_->Missing());
        top_ = drive_->Top();
        for (const auto& [name, content] : SourceFiles()) {
            temp_.WriteFile("src/" + name, content);
            fstest::SetMtime(temp_ / ("src/" + name), SourceTime, SourceNanos);
        }
    }

    static std::vector<std::pair<std::string, std::string>> SourceFiles() {
        return {{"readme.txt", "top of the backup"},
                {"docs/letter.txt", "dear drive"},
                {"docs/2023/report.txt", "the year's report"},
                {"photos/picture.jpg", Pattern(64 * 1024, 'p')},
                {"photos/big.bin", Pattern(256 * 1024, 'o')}};
    }
    static std::vector<std::string> SourceTree() {
        return {"docs/", "docs/2023/", "docs/2023/report.txt", "docs/letter.txt", "photos/", "photos/big.bin", "photos/picture.jpg", "readme.txt"};
    }
    int FileCount() const { return static_cast<int>(SourceFiles().size()); }
    std::string Trash() const { return top_ + "/.Trash-" + std::to_string(::getuid()); }

    RunOutcome Run(bool synchronize, bool dateCheck) { return RunJob(temp_ / "src", top_, synchronize, dateCheck); }

    // The first backup onto the empty drive; later steps build on it.
    void FullCopy() {
        const RunOutcome full = Run(false, true);
        ASSERT_TRUE(full.succeeded) << full.report << full.fileList;
        EXPECT_EQ(full.report, CopyReport(FileCount(), FileCount(), FileCount()));
        ASSERT_EQ(TreeOf(top_), SourceTree());
        for (const auto& [name, content] : SourceFiles()) {
            EXPECT_EQ(TempDir::ReadFile(top_ + "/" + name), content) << name;
        }
    }

    TempDir temp_;
    ScopedDataHome dataHome_{temp_.MakeDir("data")};
    std::unique_ptr<TestDrive> drive_;
    std::string top_;
};

TEST_P(DriveBackupTest, CopiesThenCopiesOnlyWhatChanged) {
    ASSERT_NO_FATAL_FAILURE(FullCopy());
    const RunOutcome unchanged = Run(false, true);
    EXPECT_TRUE(unchanged.succeeded) << unchanged.fileList;
    EXPECT_EQ(unchanged.report, CopyReport(FileCount(), 0, FileCount())) << unchanged.fileList;

    temp_.WriteFile("src/docs/letter.txt", "dear drive, again");
    fstest::SetMtime(temp_ / "src/docs/letter.txt", SourceTime + 10, SourceNanos);
    const RunOutcome touched = Run(false, true);
    EXPECT_TRUE(touched.succeeded) << touched.fileList;
    EXPECT_EQ(touched.report, CopyReport(FileCount(), 1, FileCount()));
    EXPECT_EQ(touched.fileList, Lines({temp_ / "src/docs/letter.txt"}));
    EXPECT_EQ(TempDir::ReadFile(top_ + "/docs/letter.txt"), "dear drive, again");
    EXPECT_EQ(TreeOf(top_), SourceTree());
}

TEST_P(DriveBackupTest, SynchronizeMovesRemovalsIntoTheDrivesOwnTrash) {
    ASSERT_NO_FATAL_FAILURE(FullCopy());
    std::ofstream(top_ + "/docs/old.txt") << "only on the drive";
    fs::create_directories(top_ + "/old photos");
    std::ofstream(top_ + "/old photos/gone.jpg") << "an old picture";

    const RunOutcome mirror = Run(true, true);
    if (GetParam().drive == Drive::Fat32) {
        // fusefat empties a folder it renames: no folder goes into the trash
        // there. The run asks once; told no, it keeps the folder and says so.
        ASSERT_EQ(mirror.boxes.size(), 1u);
        EXPECT_EQ(mirror.boxes[0].prompt, "この場所ではごみ箱が使えません。\r\n完全に削除しますか？");
        EXPECT_FALSE(mirror.succeeded);
        EXPECT_NE(mirror.fileList.find("Failed : " + top_ + "/old photos (ごみ箱が使えないため削除しませんでした)"),
                  std::string::npos)
            << mirror.fileList;
        EXPECT_EQ(TempDir::ReadFile(top_ + "/old photos/gone.jpg"), "an old picture");
        EXPECT_EQ(TempDir::ReadFile(Trash() + "/files/old.txt"), "only on the drive");
        return;
    }
    EXPECT_TRUE(mirror.succeeded) << mirror.report << mirror.fileList;
    EXPECT_TRUE(mirror.boxes.empty()) << "asked: " << (mirror.boxes.empty() ? "" : mirror.boxes[0].prompt);
    EXPECT_EQ(mirror.report, SyncReport(FileCount(), 0, FileCount(), 1, 1, 0, 1, RemovedInto::Trash)) << mirror.fileList;
    EXPECT_EQ(TempDir::ReadFile(Trash() + "/files/old.txt"), "only on the drive");
    EXPECT_EQ(TempDir::ReadFile(Trash() + "/files/old photos/gone.jpg"), "an old picture");
    EXPECT_TRUE(fs::exists(Trash() + "/info/old.txt.trashinfo"));
    EXPECT_TRUE(fs::exists(Trash() + "/info/old photos.trashinfo"));
    std::vector<std::string> withTrash = SourceTree();
    withTrash.insert(withTrash.begin(), {".Trash-0/", ".Trash-0/files/", ".Trash-0/files/old photos/",
                                         ".Trash-0/files/old photos/gone.jpg", ".Trash-0/files/old.txt",
                                         ".Trash-0/info/", ".Trash-0/info/old photos.trashinfo",
                                         ".Trash-0/info/old.txt.trashinfo"});
    std::sort(withTrash.begin(), withTrash.end());
    ASSERT_EQ(TreeOf(top_), withTrash);

    // The trash sits in the backup's own folder: later runs leave it alone.
    for (const bool synchronize : {true, false}) {
        const RunOutcome again = Run(synchronize, true);
        EXPECT_TRUE(again.succeeded) << again.fileList;
        EXPECT_EQ(again.report, synchronize ? SyncReport(FileCount(), 0, FileCount(), 0, 0)
                                            : CopyReport(FileCount(), 0, FileCount()));
        EXPECT_EQ(again.fileList.find(".Trash"), std::string::npos) << again.fileList;
        EXPECT_EQ(TreeOf(top_), withTrash);
    }
}

TEST_P(DriveBackupTest, FullDriveKeepsTheOldCopyAndFails) {
    ASSERT_NO_FATAL_FAILURE(FullCopy());
    const std::string oldCopy = Pattern(256 * 1024, 'o');
    const std::string newCopy = Pattern(256 * 1024, 'n');
    temp_.WriteFile("src/photos/big.bin", newCopy);
    fstest::SetMtime(temp_ / "src/photos/big.bin", SourceTime + 10, SourceNanos);
    ASSERT_TRUE(fstest::FillFileSystem(top_, "filler.bin")) << "the drive did not fill";

    const RunOutcome full = Run(false, true);
    EXPECT_FALSE(full.succeeded);
    EXPECT_EQ(full.report, CopyReport(FileCount() - 1, 0, FileCount()) + FailureSection(1, 0, 0, 0));
    EXPECT_EQ(full.fileList, Lines({FailedLine(temp_ / "src/photos/big.bin", "ディスクの空き容量が足りません")}));
    EXPECT_EQ(TempDir::ReadFile(top_ + "/photos/big.bin"), oldCopy);
    std::vector<std::string> withFiller = SourceTree();
    withFiller.push_back("filler.bin");
    std::sort(withFiller.begin(), withFiller.end());
    EXPECT_EQ(TreeOf(top_), withFiller) << "a temporary file was left";

#ifdef QUORVEL_PROGRAM
    // The same run from the command line: exit status 1 and the reason.
    const std::string program = temp_.MakeDir("app") + "/quorvel";
    fs::copy_file(QUORVEL_PROGRAM, program);
    Cls_MyStatus status;
    status.SetFilePath(temp_ / "app/ini");
    status.SetItem("USB");
    status.Path元(temp_ / "src");
    status.Path先(top_);
    status.SaveItem();
    status.List("\r\nUSB");
    status.DateCheckCopy(true);
    status.DefaultSubFolder(true);
    ASSERT_TRUE(status.SaveFile());
    std::string output;
    const int exitStatus = fstest::RunProgram(
        {"env", "HOME=" + temp_ / "home", "XDG_CONFIG_HOME=" + temp_ / "config", "XDG_DATA_HOME=" + temp_ / "data",
         program, "--run", "USB", "--file-list"},
        &output);
    EXPECT_EQ(exitStatus, 1) << output;
    EXPECT_NE(output.find("失敗しました。"), std::string::npos) << output;
    EXPECT_NE(output.find(FailedLine(temp_ / "src/photos/big.bin", "ディスクの空き容量が足りません")),
              std::string::npos)
        << output;
    EXPECT_EQ(TempDir::ReadFile(top_ + "/photos/big.bin"), oldCopy);
    EXPECT_EQ(TreeOf(top_), withFiller);
#endif
}

INSTANTIATE_TEST_SUITE_P(Drives, DriveBackupTest,
                         ::testing::Values(DriveCase{"Ext4", Drive::Ext4}, DriveCase{"ExFat", Drive::ExFat},
                                           DriveCase{"Ntfs", Drive::Ntfs},
                                           DriveCase{"NtfsWindowsNames", Drive::NtfsWindowsNames},
                                           DriveCase{"Fat32", Drive::Fat32}, DriveCase{"Xfs", Drive::Xfs},
                                           DriveCase{"Btrfs", Drive::Btrfs}, DriveCase{"Sshfs", Drive::Sshfs}),
                         [](const ::testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

// ---- what only some drives do ----

// Overwrites `size` bytes at `offset` of the file in place, as an editor
// that saves into the same file does.
void WriteInPlace(const std::string& path, off_t offset, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size())) << path;
    EXPECT_EQ(::fsync(fd), 0) << path;
    ::close(fd);
}

class SameDriveCopyTest : public ::testing::TestWithParam<DriveCase> {};

// XFS and btrfs may share a copy's blocks with its source: a change to
// either after the copy must not show in the other.
TEST_P(SameDriveCopyTest, LargeCopyStaysApartFromItsSource) {
    QV_REQUIRE(fstest::RunningAsRoot(), "root, to mount the drives");
    TestDrive drive(GetParam().drive);
    QV_REQUIRE(drive.Ok(), std::string(GetParam().name) + ": " + drive.Missing());
    constexpr std::size_t Size = 64u << 20;
    const std::string original = Pattern(Size, 'l');
    const std::string source = drive.Top() + "/work/large.bin";
    const std::string copy = drive.Top() + "/backup/large.bin";
    fs::create_directories(drive.Top() + "/work");
    std::ofstream(source, std::ios::binary) << original;
    const RunOutcome run = RunJob(drive.Top() + "/work", drive.Top() + "/backup", false, false);
    ASSERT_TRUE(run.succeeded) << run.fileList;
    ASSERT_EQ(TempDir::ReadFile(copy), original);

    const std::string changed = Pattern(1u << 20, 'c');
    WriteInPlace(source, 32 << 20, changed);
    EXPECT_EQ(TempDir::ReadFile(copy), original) << "the change of the source reached the copy";
    WriteInPlace(copy, 8 << 20, changed);
    std::string expectedSource = original;
    expectedSource.replace(32 << 20, changed.size(), changed);
    EXPECT_EQ(TempDir::ReadFile(source), expectedSource) << "the change of the copy reached the source";
}

INSTANTIATE_TEST_SUITE_P(Drives, SameDriveCopyTest,
                         ::testing::Values(DriveCase{"Xfs", Drive::Xfs}, DriveCase{"Btrfs", Drive::Btrfs}),
                         [](const ::testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

// FAT32 holds no file of 4 GiB or more. On a drive of 40 MiB a copy that
// tried would run out of room long before the limit: the size reason shows
// the file was refused before anything was written.
struct FatSizeCase {
    const char* name;
    std::uint64_t bytes;
    const char* reason;
};

void PrintTo(const FatSizeCase& c, std::ostream* os) { *os << c.name; }

class Fat32SizeTest : public ::testing::TestWithParam<FatSizeCase> {};

TEST_P(Fat32SizeTest, FileOverTheLimitFailsAtOnceWithItsReason) {
    const FatSizeCase& c = GetParam();
    QV_REQUIRE(fstest::RunningAsRoot(), "root, to mount the drives");
    TestDrive drive(Drive::Fat32);
    QV_REQUIRE(drive.Ok(), "Fat32: " + drive.Missing());
    TempDir temp;
    temp.WriteFile("src/small.txt", "fits");
    ASSERT_TRUE(fstest::MakeSparseFile(temp / "src/huge.bin", c.bytes));
    const RunOutcome run = RunJob(temp / "src", drive.Top(), false, false);
    EXPECT_FALSE(run.succeeded);
    EXPECT_EQ(run.fileList, Lines({temp / "src/small.txt"}) + "\r\n" + Lines({FailedLine(temp / "src/huge.bin", c.reason)}));
    EXPECT_EQ(TreeOf(drive.Top()), (std::vector<std::string>{"small.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Fat32SizeTest,
    ::testing::Values(FatSizeCase{"FourGiB", 4ull << 30, "コピー先のファイルシステムには大きすぎるファイルです"},
                      // One byte less is within the limit: only the room runs out.
                      FatSizeCase{"FourGiBLessOneByte", (4ull << 30) - 1, "ディスクの空き容量が足りません"}),
    [](const ::testing::TestParamInfo<FatSizeCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// On a drive that ignores letter case, the copy of a file renamed in case
// only ("photo.jpg" to "Photo.JPG") is the same entry there: a synchronize
// run never takes it for an orphan, whatever becomes of the new name.
class CaseBlindDriveTest : public ::testing::TestWithParam<DriveCase> {};

TEST_P(CaseBlindDriveTest, SynchronizeKeepsTheCopyOfAFileRenamedInCase) {
    QV_REQUIRE(fstest::RunningAsRoot(), "root, to mount the drives");
    TestDrive drive(GetParam().drive);
    QV_REQUIRE(drive.Ok(), std::string(GetParam().name) + ": " + drive.Missing());
    TempDir temp;
    temp.WriteFile("src/photo.jpg", "the picture");
    ASSERT_TRUE(RunJob(temp / "src", drive.Top(), true, false).succeeded);
    fs::rename(temp / "src/photo.jpg", temp / "src/Photo.JPG");
    const RunOutcome renamed = RunJob(temp / "src", drive.Top(), true, false);
    EXPECT_EQ(renamed.fileList.find("Remove : "), std::string::npos) << renamed.fileList;
    EXPECT_FALSE(fs::exists(drive.Top() + "/.Trash-0/files")) << renamed.fileList;
    const std::set<std::string> names = fstest::NamesIn(drive.Top());
    ASSERT_EQ(names.size(), 1u) << renamed.fileList;
    EXPECT_EQ(TempDir::ReadFile(drive.Top() + "/" + *names.begin()), "the picture");
}

INSTANTIATE_TEST_SUITE_P(Drives, CaseBlindDriveTest,
                         ::testing::Values(DriveCase{"ExFat", Drive::ExFat}, DriveCase{"Fat32", Drive::Fat32}),
                         [](const ::testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

}  // namespace
