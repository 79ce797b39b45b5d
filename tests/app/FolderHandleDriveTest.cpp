// The handle-based copy and folder calls on the drives a Linux desktop
// mounts through FUSE: exFAT, NTFS (with and without Windows names) and
// FAT32, each a real mounted image.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "app/DestinationFileSystem.h"
#include "app/FileSystemObject.h"
#include "app/FolderHandle.h"
#include "app/TrashCan.h"
#include "support/FileSystemFixture.h"
#include "support/FuseDrive.h"
#include "support/TempDir.h"

using namespace fstest;
using Kind = FuseDrive::Kind;

namespace {

struct DriveCase {
    Kind kind;
    std::int64_t granularityNs;  // as measured on the driver
    bool windowsNames;           // refuses ":", "?", a trailing dot...
    bool ignoresCase;
};

const DriveCase Drives[] = {
    {Kind::ExFat, 1000000000, true, true},
    {Kind::Ntfs, 100, false, false},
    {Kind::NtfsWindowsNames, 100, true, false},
    {Kind::Fat32, 2000000000, true, true},
};

std::string CaseNameOf(Kind kind) {
    switch (kind) {
    case Kind::ExFat: return "ExFat";
    case Kind::Ntfs: return "Ntfs";
    case Kind::NtfsWindowsNames: return "NtfsWindowsNames";
    case Kind::Fat32: return "Fat32";
    }
    return "Unknown";
}

// Everything on the drive but what the file system keeps for itself.
std::set<std::string> UserNamesIn(const std::string& folder) {
    std::set<std::string> names = NamesIn(folder);
    for (auto it = names.begin(); it != names.end();) it = it->front() == '$' ? names.erase(it) : std::next(it);
    return names;
}

class FolderHandleDriveTest : public ::testing::TestWithParam<DriveCase> {
protected:
    void SetUp() override {
        drive_ = std::make_unique<FuseDrive>(GetParam().kind);
        QV_REQUIRE(drive_->Ok(), drive_->Missing());
        ASSERT_EQ(FolderHandle::OpenPath(local_.Path(), from_), 0);
        ASSERT_EQ(FolderHandle::OpenPath(drive_->Path(), into_), 0);
    }
    void TearDown() override { FolderHandle::SetContentWrittenHook({}); }

    std::string OnDrive(const std::string& name) const { return drive_->Path() + "/" + name; }
    int Copy(const std::string& name) const { return into_.CopyFileFrom(from_, name, name, into_.Status(name)); }

    TempDir local_;  // the source side, a local disk
    std::unique_ptr<FuseDrive> drive_;
    FolderHandle from_, into_;
};

TEST_P(FolderHandleDriveTest, NewCopyLandsWholeWithItsTimeAndNoTemporaryFile) {
    local_.WriteFile("report.txt", std::string(300000, 'r'));
    SetMtime(local_ / "report.txt", 1600000001, 987654321);
    ASSERT_EQ(Copy("report.txt"), 0);
    EXPECT_EQ(TempDir::ReadFile(OnDrive("report.txt")), std::string(300000, 'r'));
    EXPECT_EQ(UserNamesIn(drive_->Path()), std::set<std::string>{"report.txt"});
    const struct timespec copied = MtimeOf(OnDrive("report.txt"));
    const std::int64_t differenceNs =
        (1600000001LL - copied.tv_sec) * 1000000000LL + (987654321LL - copied.tv_nsec);
    EXPECT_GE(differenceNs, -GetParam().granularityNs);
    EXPECT_LT(differenceNs, GetParam().granularityNs);
}

TEST_P(FolderHandleDriveTest, ReplaceKeepsTheOldCopyUntilTheNewOneIsWhole) {
    local_.WriteFile("data.bin", "new content");
    ASSERT_EQ(Copy("data.bin"), 0);
    local_.WriteFile("data.bin", "newer content, longer");
    std::string seenDuringCopy;
    FolderHandle::SetContentWrittenHook([&](const std::string&, int) {
        seenDuringCopy = TempDir::ReadFile(OnDrive("data.bin"));
    });
    ASSERT_EQ(Copy("data.bin"), 0);
    EXPECT_EQ(seenDuringCopy, "new content");
    EXPECT_EQ(TempDir::ReadFile(OnDrive("data.bin")), "newer content, longer");
    EXPECT_EQ(UserNamesIn(drive_->Path()), std::set<std::string>{"data.bin"});
}

// The source written during the copy and again during the copy made once
// more: the old copy stays byte for byte and no temporary is left.
TEST_P(FolderHandleDriveTest, FailedReplaceLeavesTheOldCopyAndNoTemporaryFile) {
    local_.WriteFile("data.bin", "old copy");
    ASSERT_EQ(Copy("data.bin"), 0);
    local_.WriteFile("data.bin", "changing");
    FolderHandle::SetContentWrittenHook([&](const std::string&, int round) {
        local_.WriteFile("data.bin", "changed again " + std::to_string(round));
    });
    EXPECT_EQ(Copy("data.bin"), FolderHandle::SourceChanged);
    EXPECT_EQ(TempDir::ReadFile(OnDrive("data.bin")), "old copy");
    EXPECT_EQ(UserNamesIn(drive_->Path()), std::set<std::string>{"data.bin"});
}

// A new name is never written over what appeared there after the caller
// looked, whichever fallback the drive needs for the no-replace rename.
TEST_P(FolderHandleDriveTest, NewCopyNeverReplacesAFileThatAppearedMeanwhile) {
    local_.WriteFile("late.txt", "from the source");
    const EntryStatus absent = into_.Status("late.txt");
    ASSERT_TRUE(absent.IsAbsent());
    for (int round = 0; round < 2; ++round) {  // the second round takes the remembered fallback
        const std::string name = "late" + std::to_string(round) + ".txt";
        local_.WriteFile(name, "from the source");
        {
            const int fd = ::open(OnDrive(name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "someone else's", 14), 14);
            ::close(fd);
        }
        EXPECT_EQ(into_.CopyFileFrom(from_, name, name, absent), EEXIST) << name;
        EXPECT_EQ(TempDir::ReadFile(OnDrive(name)), "someone else's");
    }
    EXPECT_EQ(UserNamesIn(drive_->Path()), (std::set<std::string>{"late0.txt", "late1.txt"}));
}

// Modes the drive cannot keep (fusefat refuses the call, the others ignore
// it) leave the copy standing, read-only sources and folders included.
TEST_P(FolderHandleDriveTest, ModesTheDriveCannotKeepAreNoFailure) {
    for (const unsigned mode : {0444u, 0755u, 0600u}) {
        const std::string name = "mode" + std::to_string(mode);
        SetMode(local_.WriteFile(name, "m"), mode);
        EXPECT_EQ(Copy(name), 0) << name;
        EXPECT_EQ(TempDir::ReadFile(OnDrive(name)), "m");
        EXPECT_EQ(Copy(name), 0) << name << " replaced";
    }
    FolderHandle made;
    ASSERT_EQ(into_.MakeChild("folder", made, 0750), 0);
    EXPECT_EQ(made.SetPermissions(0700), 0);
    EXPECT_EQ(made.SetPermissions(0555), 0);
    EXPECT_EQ(into_.RemoveTree("folder"), 0);
}

TEST_P(FolderHandleDriveTest, RefusesNamesTheDriveCannotHold) {
    const std::vector<std::string> names = {"a:b", "what?", "star*", "quote\"", "less<", "more>", "pipe|",
                                            "back\\slash", "dot.", "blank ", std::string("bell\a")};
    FolderHandle folders;  // the folders beside the files would clash with them
    ASSERT_EQ(into_.MakeChild("folders", folders), 0);
    for (const std::string& name : names) {
        local_.WriteFile(name, "n");
        const int copied = Copy(name);
        FolderHandle made;
        const int folder = folders.MakeChild(name, made);
        if (GetParam().windowsNames) {
            EXPECT_EQ(copied, FolderHandle::NameRefused) << name;
            EXPECT_EQ(folder, FolderHandle::NameRefused) << name;
        } else {
            EXPECT_EQ(copied, 0) << name;
            EXPECT_EQ(folder, 0) << name;
        }
    }
    if (GetParam().windowsNames) {
        EXPECT_EQ(UserNamesIn(drive_->Path()), std::set<std::string>{"folders"});
        EXPECT_EQ(NamesIn(drive_->Path() + "/folders"), std::set<std::string>{});
    }
    local_.WriteFile("plain name.txt", "p");
    EXPECT_EQ(Copy("plain name.txt"), 0);
}

// Two source files whose names differ only in letter case: on a drive that
// ignores case the second would overwrite the first.
TEST_P(FolderHandleDriveTest, SecondNameDifferingOnlyInCaseIsRefusedWhereCaseIsIgnored) {
    local_.WriteFile("Readme.txt", "first");
    local_.WriteFile("README.txt", "second");
    ASSERT_EQ(Copy("Readme.txt"), 0);
    const int second = Copy("README.txt");
    if (GetParam().ignoresCase) {
        EXPECT_EQ(second, FolderHandle::CaseClash);
        EXPECT_EQ(UserNamesIn(drive_->Path()), std::set<std::string>{"Readme.txt"});
        EXPECT_EQ(TempDir::ReadFile(OnDrive("Readme.txt")), "first");
    } else {
        EXPECT_EQ(second, 0);
        EXPECT_EQ(TempDir::ReadFile(OnDrive("README.txt")), "second");
    }
    local_.WriteFile("Readme.txt", "first, again");
    EXPECT_EQ(Copy("Readme.txt"), 0) << "the same name still replaces";
    EXPECT_EQ(TempDir::ReadFile(OnDrive("Readme.txt")), "first, again");
}

TEST_P(FolderHandleDriveTest, KnowsHowCoarselyTheDriveKeepsTimes) {
    EXPECT_EQ(into_.TimeGranularityNs(), GetParam().granularityNs);
    FolderHandle made;
    ASSERT_EQ(into_.MakeChild("sub", made), 0);
    EXPECT_EQ(made.TimeGranularityNs(), GetParam().granularityNs);
    EXPECT_EQ(UserNamesIn(drive_->Path()), std::set<std::string>{"sub"}) << "the probe leaves nothing behind";
}

// Removing to the trash goes by rename inside the drive, which needs the
// fallback where the no-replace flag is refused.
TEST_P(FolderHandleDriveTest, MovesToTheDrivesOwnTrash) {
    const TrashCan trash(local_ / "home", local_ / "home/.local/share");
    local_.WriteFile("gone.txt", "g");
    ASSERT_EQ(Copy("gone.txt"), 0);
    ASSERT_EQ(trash.MoveToTrash(into_.Fd(), drive_->Path(), "gone.txt"), 0);
    EXPECT_FALSE(into_.Status("gone.txt").IsKnown() && !into_.Status("gone.txt").IsAbsent());
    const std::string folder = trash.TrashFolderFor(drive_->Path());
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(TempDir::ReadFile(folder + "/files/gone.txt"), "g");
    // A second one of the same name gets a numbered name beside it.
    ASSERT_EQ(Copy("gone.txt"), 0);
    ASSERT_EQ(trash.MoveToTrash(into_.Fd(), drive_->Path(), "gone.txt"), 0);
    EXPECT_EQ(TempDir::ReadFile(folder + "/files/gone.2.txt"), "g");
}

// The path-based copy (the file-system service's) lands on the drive too,
// and without overwrite never replaces a file already there.
TEST_P(FolderHandleDriveTest, PathBasedCopyLandsAndKeepsAnExistingFile) {
    const FileSystemObject fso;
    SetMode(local_.WriteFile("paper.txt", "paper"), 0444);
    fso.CopyFile(local_ / "paper.txt", OnDrive("paper.txt"), false);
    EXPECT_EQ(TempDir::ReadFile(OnDrive("paper.txt")), "paper");
    local_.WriteFile("paper.txt", "rewritten");
    try {
        fso.CopyFile(local_ / "paper.txt", OnDrive("paper.txt"), false);
        ADD_FAILURE() << "an existing file was replaced";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.Number(), RuntimeError::FileAlreadyExists);
    }
    EXPECT_EQ(TempDir::ReadFile(OnDrive("paper.txt")), "paper");
    EXPECT_EQ(UserNamesIn(drive_->Path()), std::set<std::string>{"paper.txt"});
}

INSTANTIATE_TEST_SUITE_P(Drives, FolderHandleDriveTest, ::testing::ValuesIn(Drives),
                         [](const auto& info) { return CaseNameOf(info.param.kind); });

// FAT32 holds files up to 4 GiB less one byte: a larger one fails before
// anything is written, not after filling the drive.
TEST(FolderHandleFatTest, FileLargerThanFatHoldsFailsBeforeAnythingIsWritten) {
    FuseDrive drive(Kind::Fat32);
    QV_REQUIRE(drive.Ok(), drive.Missing());
    TempDir local;
    const std::string big = local.WriteFile("big.iso", "");
    ASSERT_EQ(::truncate(big.c_str(), 0x100000000LL), 0);  // sparse: nothing on the disk
    FolderHandle from, into;
    ASSERT_EQ(FolderHandle::OpenPath(local.Path(), from), 0);
    ASSERT_EQ(FolderHandle::OpenPath(drive.Path(), into), 0);
    struct statvfs before {}, after {};
    ASSERT_EQ(::statvfs(drive.Path().c_str(), &before), 0);
    EXPECT_EQ(into.CopyFileFrom(from, "big.iso", "big.iso", into.Status("big.iso")), FolderHandle::TooLarge);
    ASSERT_EQ(::statvfs(drive.Path().c_str(), &after), 0);
    EXPECT_EQ(after.f_bfree, before.f_bfree);
    EXPECT_EQ(NamesIn(drive.Path()), std::set<std::string>{});
    // One byte less is within the limit: it is the drive's room that fails it.
    ASSERT_EQ(::truncate(big.c_str(), 0xFFFFFFFFLL), 0);
    EXPECT_NE(into.CopyFileFrom(from, "big.iso", "big.iso", into.Status("big.iso")), FolderHandle::TooLarge);
    EXPECT_EQ(NamesIn(drive.Path()), std::set<std::string>{});
}

TEST(FolderHandleGranularityTest, LocalDiskKeepsExactTimes) {
    TempDir dir;
    SmallTmpfs disk(dir / "disk", 256);
    QV_REQUIRE(disk.Mounted(), "mounting a tmpfs is refused here");
    FolderHandle folder;
    ASSERT_EQ(FolderHandle::OpenPath(dir / "disk", folder), 0);
    EXPECT_EQ(folder.TimeGranularityNs(), 1);
    EXPECT_EQ(NamesIn(dir / "disk"), std::set<std::string>{}) << "a local disk is not probed";
}

// ---- what the type and the name alone tell ----

TEST(DestinationFileSystemTest, GranularityOfEachType) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"vfat", 2000000000},     {"msdos", 2000000000}, {"fuse.fusefat", 2000000000},
        {"exfat", 1000000000},    {"fuseblk", 1000000000}, {"fuse.sshfs", 1000000000},
        {"cifs", 1000000000},     {"smb3", 1000000000},  {"nfs", 1000000000},
        {"nfs4", 1000000000},     {"ntfs3", 100},        {"ext4", 1},
        {"tmpfs", 1},             {"btrfs", 1},          {"", 1},
    };
    for (const auto& [type, granularity] : cases) {
        EXPECT_EQ(DestinationFileSystem::GranularityOfType(type), granularity) << type;
    }
}

TEST(DestinationFileSystemTest, WindowsNamingRules) {
    const std::pair<std::string, bool> cases[] = {
        {"report.txt", false}, {".hidden", false},   {"日本語の名前", false}, {"a b", false},
        {"a:b", true},         {"a?", true},         {"a*", true},          {"a\"b", true},
        {"<a", true},          {"a>", true},         {"a|b", true},         {"a\\b", true},
        {"end.", true},        {"end ", true},       {"tab\tin", true},     {std::string("\x1f"), true},
        {"...", true},         {"del\x7f", false},
    };
    for (const auto& [name, breaks] : cases) {
        EXPECT_EQ(DestinationFileSystem::BreaksWindowsNames(name), breaks) << name;
    }
}

}  // namespace
