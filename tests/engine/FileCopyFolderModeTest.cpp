// The permission bits of destination folders: no wider than the source
// folder's while the run fills them and after it, the source's bits in the
// end, and a read-only result that every later run can still fill.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileCopyFixture.h"
#include "engine/Cls_FileCopy.h"
#include "support/FileSystemFixture.h"
#include "support/TempDir.h"

using namespace filecopytest;
namespace fs = std::filesystem;

namespace {

// Whether "nobody" gets into `folder` or reads `file` below it, tried in a child.
bool NobodyCanList(const std::string& folder) {
    const int status = RunAsNobody([&] {
        DIR* listing = ::opendir(folder.c_str());
        if (listing == nullptr) return 0;
        ::closedir(listing);
        return 1;
    });
    return status != 0;
}

bool NobodyCanRead(const std::string& file) {
    const int status = RunAsNobody([&] {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        ::close(fd);
        return 1;
    });
    return status != 0;
}

// A run of the whole tree; `again`: a later run, with the date check, that
// also mirrors removals.
RunOptions TreeOptions(const TempDir& temp, bool again = false) {
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    options.newerOnly = again;
    options.mirror = again;
    return options;
}

// ---- a private folder ----

// The fault users met: a private folder holding a world-readable file came
// out as a folder anyone could enter. Checked at every step of the run (each
// progress update) and after it.
TEST(FileCopyFolderModeTest, PrivateFolderIsNeverOpenToOthersWhileAndAfterTheRunFillsIt) {
    QV_REQUIRE(RunningAsRoot(), "needs root to act as another user");
    TempDir temp;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub/d.txt", "sub/e.txt"}) {
        SetMode(temp.WriteFile(std::string("src/private/") + name, name), 0644);
    }
    SetMode(temp / "src/private/sub", 0755);
    SetMode(temp / "src/private", 0700);
    ::chmod(temp.Path().c_str(), 0755);  // others may walk up to the copy
    const std::string copy = temp / "dst/private";

    FakeProgressBox box;
    int checks = 0;
    std::vector<std::string> openings;
    box.onPump = [&](const std::string& shown) {
        if (!fs::exists(copy)) return;
        ++checks;
        if ((ModeOf(copy) & 0077) != 0 || NobodyCanList(copy)) openings.push_back(shown);
    };
    const JobResult run = RunJob(TreeOptions(temp), {.showControl = &box});
    ASSERT_TRUE(run.succeeded) << run.fileList;

    EXPECT_GE(checks, 3) << "the folder was looked at while it filled";
    EXPECT_EQ(openings, std::vector<std::string>{});
    EXPECT_EQ(ModeOf(copy), 0700u);
    EXPECT_EQ(ModeOf(copy + "/a.txt"), 0644u);
    EXPECT_EQ(ModeOf(copy + "/sub"), 0755u);
    EXPECT_EQ(TempDir::ReadFile(copy + "/sub/e.txt"), "sub/e.txt");
    EXPECT_FALSE(NobodyCanList(copy));
    EXPECT_FALSE(NobodyCanRead(copy + "/a.txt"));
    EXPECT_FALSE(NobodyCanRead(copy + "/sub/d.txt"));
}

// ---- a table of source folder modes ----

struct ModeCase {
    unsigned mode;
    bool atRoot;    // the mode is the source root's own, else that of src/d
    bool existing;  // the destination folders are there before the first run
};

std::string Octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

std::string ModeCaseName(const ::testing::TestParamInfo<ModeCase>& info) {
    return std::string(info.param.atRoot ? "Root" : "Folder") + Octal(info.param.mode) +
           (info.param.existing ? "_Existing" : "_New");
}

// Many files, so the copies into one folder run on several workers while
// the walk goes on past it.
const int FilesPerFolder = 300;

std::string FileName(int index) { return "f" + std::to_string(index); }

void WriteSourceFiles(const TempDir& temp, const std::string& folder, const std::string& content) {
    for (int i = 0; i < FilesPerFolder; ++i) temp.WriteFile(folder + "/" + FileName(i), content);
    temp.WriteFile(folder + "/s/g", content);
}

// The folder and its sub-folder s both carry the mode.
std::string FolderOf(const ModeCase& c, const std::string& side) { return c.atRoot ? side : side + "/d"; }

// What differs from the expectation, as text (empty when all is well).
std::string CheckCopy(const TempDir& temp, const ModeCase& c, const std::string& content) {
    std::string wrong;
    const std::string folder = temp / FolderOf(c, "dst");
    for (const std::string& path : {folder, folder + "/s"}) {
        if (ModeOf(path) != c.mode) wrong += path + " has mode " + Octal(ModeOf(path)) + "; ";
    }
    for (int i = 0; i < FilesPerFolder; i += 37) {
        const std::string file = folder + "/" + FileName(i);
        if (!fs::exists(file) || TempDir::ReadFile(file) != content) wrong += file + " not copied; ";
    }
    if (!fs::exists(folder + "/s/g") || TempDir::ReadFile(folder + "/s/g") != content) wrong += "s/g not copied; ";
    for (const std::string& orphan : {folder + "/orphan", folder + "/s/orphan"}) {
        if (fs::exists(orphan)) wrong += orphan + " not removed; ";
    }
    return wrong;
}

class FileCopyFolderModeTableTest : public ::testing::TestWithParam<ModeCase> {};

// Run as the owner without root's privileges: a folder without its owner's
// write or search bit still takes its files, on the first run and again on
// a mirroring run over the read-only result, which also removes what only
// the copy holds, and ends with the source folder's bits.
TEST_P(FileCopyFolderModeTableTest, DestinationFolderEndsWithTheSourceFoldersBits) {
    QV_REQUIRE(RunningAsRoot(), "needs root to act as another user");
    const ModeCase& c = GetParam();
    TempDir temp;
    const std::string source = FolderOf(c, "src");
    WriteSourceFiles(temp, source, "first");
    temp.WriteFile("src/beside/x", "x");  // a folder walked after it
    if (c.existing) {
        const std::string dest = FolderOf(c, "dst");
        temp.WriteFile(dest + "/" + FileName(0), "old");
        temp.WriteFile(dest + "/s/g", "old");
    }
    GiveTreeToNobody(temp);
    SetMode(temp / (source + "/s"), c.mode);
    SetMode(temp / source, c.mode);
    if (c.existing) {
        // Wider than the source on one level, shut to the owner on the other.
        SetMode(temp / (FolderOf(c, "dst") + "/s"), 0500);
        SetMode(temp / FolderOf(c, "dst"), 0777);
    }

    const auto runAsNobody = [&](bool again) {
        return RunAsNobody([&] { return RunJob(TreeOptions(temp, again)).succeeded ? 0 : 1; });
    };
    ASSERT_EQ(runAsNobody(false), 0);
    EXPECT_EQ(CheckCopy(temp, c, "first"), "");
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/beside/x"), "x");

    // A later run over the result, with changed files to copy into it and
    // orphans to remove from it.
    const std::string copy = FolderOf(c, "dst");
    temp.WriteFile(copy + "/orphan", "o");
    temp.WriteFile(copy + "/s/orphan", "o");
    WriteSourceFiles(temp, source, "second");
    for (int i = 0; i < FilesPerFolder; ++i) SetLocalTime(temp / (source + "/" + FileName(i)), 2037, 1, 1, 0, 0, 0);
    SetLocalTime(temp / (source + "/s/g"), 2037, 1, 1, 0, 0, 0);
    ASSERT_EQ(runAsNobody(true), 0);
    EXPECT_EQ(CheckCopy(temp, c, "second"), "");
}

std::vector<ModeCase> ModeCases() {
    std::vector<ModeCase> cases;
    for (const unsigned mode : {0700u, 0750u, 0755u, 0711u, 0555u, 0550u, 0500u}) {
        for (const bool atRoot : {false, true}) {
            for (const bool existing : {false, true}) cases.push_back(ModeCase{mode, atRoot, existing});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Modes, FileCopyFolderModeTableTest, ::testing::ValuesIn(ModeCases()), ModeCaseName);

// Each read-only folder keeps its descriptor until its final bits are set:
// under a small descriptor limit, a tree of many of them still copies whole
// and ends with every folder's bits.
TEST(FileCopyFolderModeTest, ManyReadOnlyFoldersCopyWholeUnderASmallDescriptorLimit) {
    QV_REQUIRE(RunningAsRoot(), "needs root to act as another user");
    TempDir temp;
    const int folders = 80;
    std::vector<std::string> made;
    for (int i = 0; i < folders; ++i) {
        const std::string folder = "src/r/" + std::to_string(i);
        for (const char* name : {"a", "b", "inner/c"}) temp.WriteFile(folder + "/" + name, folder);
        made.push_back(folder + "/inner");
        made.push_back(folder);
    }
    made.push_back("src/r");
    GiveTreeToNobody(temp);
    for (const std::string& folder : made) SetMode(temp / folder, 0555);

    const int status = RunAsNobody([&] {
        const struct rlimit small {128, 128};
        if (::setrlimit(RLIMIT_NOFILE, &small) != 0) return 2;
        return RunJob(TreeOptions(temp)).succeeded ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    for (const std::string& folder : made) {
        const std::string copy = temp / ("dst" + folder.substr(3));
        EXPECT_EQ(ModeOf(copy), 0555u) << copy;
    }
    for (int i = 0; i < folders; ++i) {
        const std::string folder = "r/" + std::to_string(i);
        EXPECT_EQ(TempDir::ReadFile(temp / ("dst/" + folder + "/inner/c")), "src/" + folder) << folder;
        EXPECT_TRUE(fs::exists(temp / ("dst/" + folder + "/b"))) << folder;
    }
}

// ---- what keeps its bits ----

struct UntouchedCase {
    const char* label;
    void (*configure)(RunOptions&);
};

class FileCopyFolderModeUntouchedTest : public ::testing::TestWithParam<UntouchedCase> {};

// Only a folder the run really walks and works in takes the source's bits.
TEST_P(FileCopyFolderModeUntouchedTest, KeepsTheDestinationFoldersBits) {
    TempDir temp;
    temp.WriteFile("src/d/f", "new");
    temp.WriteFile("dst/d/f", "old");
    SetMode(temp / "src/d", 0700);
    SetMode(temp / "dst/d", 0777);
    SetMode(temp / "src", 0700);
    SetMode(temp / "dst", 0757);

    RunOptions options = TreeOptions(temp);
    GetParam().configure(options);
    RunJob(options);
    EXPECT_EQ(ModeOf(temp / "dst/d"), 0777u);
    EXPECT_EQ(ModeOf(temp / "dst"), 0757u);
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/d/f"), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileCopyFolderModeUntouchedTest,
    ::testing::Values(UntouchedCase{"DryRun", [](RunOptions& o) { o.dryRun = true; }},
                      UntouchedCase{"ListOnly", [](RunOptions& o) { o.listOnly = true; }},
                      UntouchedCase{"RootLeftOutByTheFolderFilter", [](RunOptions& o) { o.AddFolder("src"); }}),
    [](const auto& info) { return std::string(info.param.label); });

// A folder the filter leaves out keeps its bits, while its neighbour that
// the run walks takes the source's.
TEST(FileCopyFolderModeTest, FolderLeftOutByTheFilterKeepsItsBits) {
    TempDir temp;
    for (const std::string name : {"skip", "take"}) {
        temp.WriteFile("src/" + name + "/f", "new");
        temp.WriteFile("dst/" + name + "/f", "old");
        SetMode(temp / ("src/" + name), 0750);
        SetMode(temp / ("dst/" + name), 0777);
    }

    RunOptions options = TreeOptions(temp);
    options.AddFolder("skip");
    const JobResult run = RunJob(options);
    ASSERT_TRUE(run.succeeded) << run.fileList;
    EXPECT_EQ(ModeOf(temp / "dst/skip"), 0777u);
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/skip/f"), "old");
    EXPECT_EQ(ModeOf(temp / "dst/take"), 0750u);
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/take/f"), "new");
}

// ---- failures ----

// A folder whose bits its user may not change (another user's) is reported
// as a failure of that folder with its reason; its files are copied still.
TEST(FileCopyFolderModeTest, BitsThatCannotBeSetAreAFailureOfThatFolder) {
    QV_REQUIRE(RunningAsRoot(), "needs root to act as another user");
    TempDir temp;
    temp.WriteFile("src/d/f", "new");
    temp.WriteFile("dst/d/f", "old");
    GiveTreeToNobody(temp);
    ASSERT_EQ(::chown((temp / "dst/d").c_str(), 0, 0), 0);
    SetMode(temp / "dst/d", 0777);
    SetMode(temp / "src/d", 0755);

    const int status = RunAsNobody([&] {
        const JobResult run = RunJob(TreeOptions(temp));
        if (run.succeeded) return 1;
        if (!run.report.ends_with(FailureSection(0, 1, 0, 0))) return 2;
        const std::string expected =
            Lines({temp / "src/d/f"}) + "\r\n" + Lines({FailedLine(temp / "dst/d", "アクセスが拒否されました")});
        return run.fileList == expected ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/d/f"), "new");
    EXPECT_EQ(ModeOf(temp / "dst/d"), 0777u);
}

}  // namespace
