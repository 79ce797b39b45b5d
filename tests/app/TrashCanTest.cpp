// The desktop trash on real trees: the home trash in a temporary home, and
// the trash at the top of a second file system (a small tmpfs).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/TrashCan.h"
#include "support/CpuSeconds.h"
#include "support/FileSystemFixture.h"
#include "support/TempDir.h"

using namespace fstest;

namespace {

const std::string Uid = std::to_string(::getuid());

// The inverse of the Path= encoding, as a file manager reads it.
std::string Decode(const std::string& encoded) {
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // An escape needs two characters after the percent sign. In "%41" the test is 0 + 2 < 3
        // and holds; in a cut off "%4" it fails and the characters are copied as they are.
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            decoded += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own step then passes the percent sign's place.
            i += 2;
        } else {
            decoded += encoded[i];
        }
    }
    return decoded;
}

// The original path a .trashinfo names; fails the test when the file is not
// a valid one.
std::string PathInInfo(const std::string& infoFile) {
    const std::string text = TempDir::ReadFile(infoFile);
    // Compiled once, as the larger tests call this hundreds of times. The set of characters
    // allowed in Path= leaves out blanks, line breaks and bytes above ASCII, so a path written
    // without encoding fails here before it is decoded.
    static const std::regex Valid(
        "\\[Trash Info\\]\nPath=([A-Za-z0-9%/._~!*'()-]+)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch match;
    EXPECT_TRUE(std::regex_match(text, match, Valid)) << text;
    // After a mismatch there are no groups to read. The empty string returned then differs from
    // the path the caller expects.
    return match.size() > 1 ? Decode(match[1].str()) : std::string();
}

// A folder not created yet counts as empty, so a test can look into a trash that was perhaps never
// made.
std::set<std::string> Names(const std::string& folder) {
    return std::filesystem::exists(folder) ? NamesIn(folder) : std::set<std::string>{};
}

// The caller owns the descriptor and has to close it.
int OpenFolder(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The members build on one another in the order they stand: the home lies in the temporary folder,
// and the trash gets that home and its data folder. Moving a line up would use a member before it
// is constructed. The trash folders are not made here, so the first move has to create them.
class TrashCanTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string home = dir.MakeDir("home");
    TrashCan trash{home, home + "/.local/share"};
    const std::string homeTrash = home + "/.local/share/Trash";
};

TEST_F(TrashCanTest, FileGoesToTheHomeTrashWithItsInfo) {
    const std::string file = dir.WriteFile("work/report.txt", "content");
    ASSERT_EQ(trash.MoveToTrash(file), 0);
    EXPECT_FALSE(dir.Exists("work/report.txt"));
    EXPECT_EQ(TempDir::ReadFile(homeTrash + "/files/report.txt"), "content");
    EXPECT_EQ(PathInInfo(homeTrash + "/info/report.txt.trashinfo"), file);
    EXPECT_EQ(ModeOf(homeTrash), 0700u);
    EXPECT_EQ(ModeOf(homeTrash + "/files"), 0700u);
    EXPECT_EQ(ModeOf(homeTrash + "/info"), 0700u);
    EXPECT_EQ(trash.TrashFolderFor(dir / "work"), homeTrash);
}

TEST_F(TrashCanTest, NamesOfAnyBytesAreEncodedAndRestoreToTheSamePath) {
    // Each name is also the content of its file, so a mix-up between two entries shows when the
    // file is read back. The third name is not valid UTF-8 and must survive byte for byte.
    const std::vector<std::string> names = {"a b%c.txt", "line\nbreak", "bad\xff\xfe", "日本語.txt", "#?&=+;"};
    for (const std::string& name : names) {
        const std::string file = dir.WriteFile("work/" + name, name);
        ASSERT_EQ(trash.MoveToTrash(file), 0) << name;
        EXPECT_EQ(PathInInfo(homeTrash + "/info/" + name + ".trashinfo"), file);
        EXPECT_EQ(TempDir::ReadFile(homeTrash + "/files/" + name), name);
    }
    // Slashes and the characters . _ ~ stay as they are, while each other byte here becomes a
    // percent sign and two capital hex digits: a blank gives %20, the byte 0xff gives %FF.
    EXPECT_EQ(TrashCan::EncodePath("/a b/%/\n/\xff/x.y_z~"), "/a%20b/%25/%0A/%FF/x.y_z~");
}

TEST_F(TrashCanTest, ClashingNamesGetFreeOnesAndNothingInTheTrashIsReplaced) {
    const std::string first = dir.WriteFile("one/data.txt", "1");
    const std::string second = dir.WriteFile("two/data.txt", "2");
    const std::string third = dir.WriteFile("three/data.txt", "3");
    ASSERT_EQ(trash.MoveToTrash(first), 0);
    // A stray entry without info (left by another program) is kept too.
    dir.WriteFile("home/.local/share/Trash/files/data.2.txt", "stray");
    // data.txt is taken, so numbering starts at 2. The stray file holds data.2.txt although no
    // info names it, so this entry becomes data.3.txt and the next one data.4.txt.
    ASSERT_EQ(trash.MoveToTrash(second), 0);
    ASSERT_EQ(trash.MoveToTrash(third), 0);

    EXPECT_EQ(TempDir::ReadFile(homeTrash + "/files/data.txt"), "1");
    EXPECT_EQ(TempDir::ReadFile(homeTrash + "/files/data.2.txt"), "stray");
    EXPECT_EQ(TempDir::ReadFile(homeTrash + "/files/data.3.txt"), "2");
    EXPECT_EQ(TempDir::ReadFile(homeTrash + "/files/data.4.txt"), "3");
    EXPECT_EQ(PathInInfo(homeTrash + "/info/data.3.txt.trashinfo"), second);
    EXPECT_EQ(PathInInfo(homeTrash + "/info/data.4.txt.trashinfo"), third);
    // There is no data.2.txt.trashinfo: trying the stray's number must not leave an info behind,
    // or the stray would seem to have come from second's path.
    EXPECT_EQ(Names(homeTrash + "/info"),
              (std::set<std::string>{"data.txt.trashinfo", "data.3.txt.trashinfo", "data.4.txt.trashinfo"}));
    EXPECT_EQ(TrashCan::NumberedName("folder", 2), "folder.2");
    // A leading dot does not start an extension, so the number goes to the end and not in front of
    // "profile".
    EXPECT_EQ(TrashCan::NumberedName(".profile", 3), ".profile.3");
}

// A move that tried every number taken before would make the last moves
// of a name cost several times the first ones. Processor time, not the
// clock: the test runner runs many programs at once.
TEST_F(TrashCanTest, ManyEntriesOfOneNameDoNotSlowDown) {
    constexpr int Count = 3000;
    constexpr int Measured = 500;
    // All files are written before the timing starts, so that only the moves are measured.
    for (int i = 0; i < Count; ++i) dir.WriteFile("w/" + std::to_string(i) + "/Thumbs.db", std::to_string(i));
    double first = 0, last = 0;
    for (int i = 0; i < Count; ++i) {
        const double started = ThreadCpuSeconds();
        ASSERT_EQ(trash.MoveToTrash(dir / ("w/" + std::to_string(i) + "/Thumbs.db")), 0);
        const double seconds = ThreadCpuSeconds() - started;
        // The two windows are moves 0 to 499 and 2500 to 2999. If move i tried i names, the
        // averages would be about 250 and 2750 tries, eleven times as many, well over the factor
        // of three allowed below.
        if (i < Measured) first += seconds;
        if (i >= Count - Measured) last += seconds;
    }
    EXPECT_EQ(Names(homeTrash + "/files").size(), static_cast<std::size_t>(Count));
    // The first file keeps the plain name and file i gets number i + 1, so the last one, i = 2999,
    // is Thumbs.3000.db with the content "2999". This also shows that no number was skipped.
    EXPECT_EQ(TempDir::ReadFile(homeTrash + "/files/Thumbs." + std::to_string(Count) + ".db"),
              std::to_string(Count - 1));
    // The fixed 0.05 s keeps small timing noise from failing the test when both sums are tiny.
    EXPECT_LT(last, 3 * first + 0.05) << "a clash must not try every number taken before: first " << first
                                      << " s, last " << last << " s";
}

TEST_F(TrashCanTest, NameAtTheLengthLimitIsShortenedInTheTrashOnly) {
    // The name fits the limit of 255 bytes by itself, but not with the ten bytes of ".trashinfo"
    // added, so the info file forces a shorter name for the pair.
    const std::string name = std::string(200, 'x') + "日本語日本語日本語日本語日本語.txt";  // 251 bytes
    const std::string file = dir.WriteFile("work/" + name, "long");
    ASSERT_EQ(trash.MoveToTrash(file), 0);
    const std::set<std::string> infos = Names(homeTrash + "/info");
    ASSERT_EQ(infos.size(), 1u);
    const std::string info = *infos.begin();
    EXPECT_LE(info.size(), 255u);
    EXPECT_EQ(PathInInfo(homeTrash + "/info/" + info), file) << "the original name is kept whole";
    // The file and its info must share one shortened name, so the file's name is found by cutting
    // the suffix off the info's.
    const std::string inTrash = info.substr(0, info.size() - std::string(".trashinfo").size());
    EXPECT_EQ(TempDir::ReadFile(homeTrash + "/files/" + inTrash), "long");
    // The name in the trash is the beginning of the original: bytes were cut from the end, and no
    // number was put in because nothing clashed.
    EXPECT_EQ(name.compare(0, inTrash.size(), inTrash), 0);
}

TEST_F(TrashCanTest, FolderMovesWholeAndItsLinksStayLinks) {
    dir.WriteFile("work/tree/sub/deep.txt", "deep");
    const std::string outside = dir.WriteFile("outside/kept.txt", "kept");
    // Both links hold absolute targets, so they would still lead outside after the move. Something
    // that followed them while moving could touch kept.txt, which is read again below.
    MakeLink(outside, dir / "work/tree/link");
    MakeLink(dir / "outside", dir / "work/tree/folderlink");
    struct stat before {};
    ASSERT_EQ(::lstat((dir / "work/tree").c_str(), &before), 0);

    const int folder = OpenFolder(dir / "work");
    ASSERT_GE(folder, 0);
    // This form takes an open folder, the path of that folder and the name of the entry in it; the
    // path is needed to write the original place into the info.
    ASSERT_EQ(trash.MoveToTrash(folder, dir / "work", "tree"), 0);
    ::close(folder);

    const std::string moved = homeTrash + "/files/tree";
    struct stat after {};
    ASSERT_EQ(::lstat(moved.c_str(), &after), 0);
    // A rename within one file system keeps the inode number, while a copy would have got a new
    // one.
    EXPECT_EQ(after.st_ino, before.st_ino) << "a rename, not a copy";
    EXPECT_EQ(TempDir::ReadFile(moved + "/sub/deep.txt"), "deep");
    EXPECT_TRUE(IsSymlink(moved + "/link"));
    EXPECT_TRUE(IsSymlink(moved + "/folderlink"));
    EXPECT_EQ(TempDir::ReadFile(outside), "kept");
    EXPECT_EQ(PathInInfo(homeTrash + "/info/tree.trashinfo"), dir / "work/tree");
    EXPECT_FALSE(dir.Exists("work/tree"));
}

TEST_F(TrashCanTest, ALinkToAFolderMovesAsTheLink) {
    dir.WriteFile("target/inside.txt", "x");
    dir.MakeDir("work");
    MakeLink(dir / "target", dir / "work/link");
    // Following the link would have put the target folder into the trash and left a dangling link
    // in work.
    ASSERT_EQ(trash.MoveToTrash(dir / "work/link"), 0);
    EXPECT_TRUE(IsSymlink(homeTrash + "/files/link"));
    EXPECT_TRUE(dir.Exists("target/inside.txt"));
}

// A link is accepted for the home trash, unlike the trash at the top of another disk, where the
// cases below refuse one.
TEST_F(TrashCanTest, HomeTrashThatIsALinkToTheUsersOwnFolderIsUsed) {
    const std::string real = dir.MakeDir("home/trash-elsewhere");
    dir.MakeDir("home/.local/share");
    MakeLink(real, homeTrash);
    const std::string file = dir.WriteFile("work/a.txt", "a");
    ASSERT_EQ(trash.MoveToTrash(file), 0);
    EXPECT_EQ(TempDir::ReadFile(real + "/files/a.txt"), "a");
    EXPECT_EQ(PathInInfo(real + "/info/a.txt.trashinfo"), file);
}

TEST_F(TrashCanTest, RefusalsChangeNothingAndLeaveNoInfo) {
    dir.WriteFile("work/a.txt", "a");
    ASSERT_EQ(trash.TrashFolderFor(dir / "work"), homeTrash);
    const int folder = OpenFolder(dir / "work");
    ASSERT_GE(folder, 0);
    // A proper name that is not there gives ENOENT. The four names after it are refused with
    // EINVAL for their form: an entry has to be a single name inside the folder, neither empty nor
    // a dot name nor a path.
    EXPECT_EQ(trash.MoveToTrash(folder, dir / "work", "missing"), ENOENT);
    EXPECT_EQ(trash.MoveToTrash(folder, dir / "work", "."), EINVAL);
    EXPECT_EQ(trash.MoveToTrash(folder, dir / "work", ".."), EINVAL);
    EXPECT_EQ(trash.MoveToTrash(folder, dir / "work", "x/a.txt"), EINVAL);
    EXPECT_EQ(trash.MoveToTrash(folder, dir / "work", ""), EINVAL);
    ::close(folder);
    // The folder that holds the trash cannot go into it.
    EXPECT_EQ(trash.MoveToTrash(home + "/.local"), EINVAL);
    EXPECT_TRUE(dir.Exists("work/a.txt"));
    // Names also answers with an empty set for a missing folder, so this makes sure the files
    // folder exists before it is called empty.
    EXPECT_TRUE(dir.Exists("home/.local/share/Trash/files"));
    EXPECT_TRUE(Names(homeTrash + "/info").empty());
    EXPECT_TRUE(Names(homeTrash + "/files").empty());
}

// Eight threads share one TrashCan and each moves f0 to f39 from its own folder, so each name is
// wanted eight times. All 320 files must arrive under names of their own, each with its info.
TEST_F(TrashCanTest, ManyThreadsWithTheSameNamesLoseNothing) {
    constexpr int Threads = 8;
    constexpr int PerThread = 40;
    for (int t = 0; t < Threads; ++t) {
        for (int i = 0; i < PerThread; ++i) dir.WriteFile("w" + std::to_string(t) + "/f" + std::to_string(i), "x");
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i) {
                // Failures are counted and checked after the join, so that one failed move does
                // not end the run of the others.
                if (trash.MoveToTrash(dir / ("w" + std::to_string(t) + "/f" + std::to_string(i))) != 0) ++failures;
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(failures.load(), 0);
    const std::set<std::string> files = Names(homeTrash + "/files");
    const std::set<std::string> infos = Names(homeTrash + "/info");
    EXPECT_EQ(files.size(), static_cast<std::size_t>(Threads * PerThread));
    EXPECT_EQ(infos.size(), files.size());
    std::set<std::string> origins;
    for (const std::string& name : files) {
        EXPECT_EQ(infos.count(name + ".trashinfo"), 1u) << name;
        origins.insert(PathInInfo(homeTrash + "/info/" + name + ".trashinfo"));
    }
    // Two infos with the same path would fall together in the set and make it smaller than the
    // number of files, even though the names pair up.
    EXPECT_EQ(origins.size(), files.size()) << "each info names its own original";
}

TEST(TrashCanDefaultTest, DataHomeFromTheEnvironment) {
    EXPECT_EQ(TrashCan("/home/u", "/data/u").HomeTrash(), "/data/u/Trash");
    // An empty data folder, or a relative one as in the next line, is ignored in favour of
    // .local/share in the home; a relative path would otherwise depend on the current folder.
    EXPECT_EQ(TrashCan("/home/u", "").HomeTrash(), "/home/u/.local/share/Trash");
    EXPECT_EQ(TrashCan("/home/u", "relative/data").HomeTrash(), "/home/u/.local/share/Trash");
}

// ---- a second file system ----

// How the top directory of the mounted file system is prepared.
struct TopDirCase {
    // Also becomes part of the test's name through the instantiation, so it must be unique and
    // made of letters and digits.
    const char* name;
    // Runs after the file to be moved has been written and before the TrashCan is built, so it may
    // even make the disk read-only.
    std::function<void(const std::string& top)> prepare;
    std::string expectedTrash;  // relative to the top; empty: no trash can be used
};

void PrintTo(const TopDirCase& c, std::ostream* os) { *os << c.name; }

// The home stays on the temporary folder's file system, while top is a separate tmpfs mounted
// inside it, so a rename from one to the other is impossible. The mount is declared last and is
// therefore destroyed before the folder it sits in.
class TrashCanTopDirTest : public ::testing::TestWithParam<TopDirCase> {
protected:
    void SetUp() override {
        mount_ = std::make_unique<SmallTmpfs>(top, 1024);
        QV_REQUIRE(mount_->Mounted(), "mounting a tmpfs is refused here");
    }

    TempDir dir;
    const std::string home = dir.MakeDir("home");
    const std::string top = dir / "disk";
    std::unique_ptr<SmallTmpfs> mount_;
};

TEST_P(TrashCanTopDirTest, EntryGoesToTheTrashAtTheTopOfItsFileSystem) {
    const TopDirCase& c = GetParam();
    dir.WriteFile("disk/backup/sub/a.txt", "a");
    c.prepare(top);
    TrashCan trash(home, home + "/.local/share");
    const int folder = OpenFolder(top + "/backup/sub");
    ASSERT_GE(folder, 0);
    const int result = trash.MoveToTrash(folder, top + "/backup/sub", "a.txt");
    // Asked after the move, with the same descriptor, so the answer has to agree with what the
    // move just did.
    const bool available = trash.IsAvailableFor(folder, top + "/backup/sub");
    ::close(folder);

    // Holds for each case: an entry from the other disk does not end up in the home trash, even
    // when its own disk offers none.
    EXPECT_FALSE(dir.Exists("home/.local/share/Trash/files/a.txt"));
    if (c.expectedTrash.empty()) {
        EXPECT_EQ(result, TrashCan::Unavailable);
        EXPECT_FALSE(available);
        EXPECT_EQ(TempDir::ReadFile(top + "/backup/sub/a.txt"), "a");
        EXPECT_EQ(trash.TrashFolderFor(top + "/backup"), "");
        return;
    }
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(available);
    // With user id 1000 and no trash prepared this is disk/.Trash-1000, and the file lands in its
    // files folder.
    const std::string used = top + "/" + c.expectedTrash;
    EXPECT_EQ(TempDir::ReadFile(used + "/files/a.txt"), "a");
    // A relative path stays right when the disk is mounted somewhere else later.
    EXPECT_EQ(PathInInfo(used + "/info/a.txt.trashinfo"), "backup/sub/a.txt") << "relative to the top directory";
    EXPECT_EQ(ModeOf(used), 0700u);
    EXPECT_EQ(trash.TrashFolderFor(top + "/backup"), used);
}

// A shared .Trash is used if it is a real folder with the sticky bit; otherwise the choice falls
// to .Trash- with the user id. If that is a link or a plain file there is nothing further to try,
// and the expected trash is empty. The modes are set with chmod after mkdir because the process's
// mask would take bits from the mode given to mkdir.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrashCanTopDirTest,
    ::testing::Values(
        TopDirCase{"NoTrashYet", [](const std::string&) {}, ".Trash-" + Uid},
        TopDirCase{"SharedTrashWithStickyBit",
                   [](const std::string& top) {
                       ::mkdir((top + "/.Trash").c_str(), 0);
                       ::chmod((top + "/.Trash").c_str(), 01777);
                   },
                   ".Trash/" + Uid},
        TopDirCase{"SharedTrashWithoutStickyBitIsNotUsed",
                   [](const std::string& top) {
                       ::mkdir((top + "/.Trash").c_str(), 0);
                       ::chmod((top + "/.Trash").c_str(), 0777);
                   },
                   ".Trash-" + Uid},
        TopDirCase{"SharedTrashThatIsALinkIsNotUsed",
                   [](const std::string& top) {
                       ::mkdir((top + "/elsewhere").c_str(), 0);
                       ::chmod((top + "/elsewhere").c_str(), 01777);
                       ::symlink("elsewhere", (top + "/.Trash").c_str());
                   },
                   ".Trash-" + Uid},
        TopDirCase{"OwnTrashThatIsALinkIsNotUsed",
                   [](const std::string& top) {
                       ::mkdir((top + "/elsewhere").c_str(), 0700);
                       ::symlink("elsewhere", (top + "/.Trash-" + Uid).c_str());
                   },
                   ""},
        TopDirCase{"OwnTrashNameTakenByAFile",
                   [](const std::string& top) {
                       ::close(::open((top + "/.Trash-" + Uid).c_str(), O_CREAT | O_WRONLY, 0600));
                   },
                   ""},
        TopDirCase{"ReadOnlyMount",
                   [](const std::string& top) {
                       // A read-only mount stops root too, which permission bits would not. A
                       // failed assertion leaves this lambda but not the test that called it.
                       ASSERT_EQ(::mount("tmpfs", top.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1024k"), 0);
                   },
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST_F gets the mount from the fixture's SetUp but has no parameter, so GetParam must
// not be called in this test or the two after it.
TEST_F(TrashCanTopDirTest, HomeOnTheMountedDiskUsesTheHomeTrash) {
    const std::string mountedHome = top + "/home";
    dir.WriteFile("disk/home/doc.txt", "d");
    // The empty data folder makes the trash lie under this home and so on the same disk as the
    // file. The home trash then wins over one at the top of the disk, and its info holds the
    // absolute path.
    TrashCan trash(mountedHome, "");
    ASSERT_EQ(trash.MoveToTrash(mountedHome + "/doc.txt"), 0);
    EXPECT_EQ(TempDir::ReadFile(mountedHome + "/.local/share/Trash/files/doc.txt"), "d");
    EXPECT_EQ(PathInInfo(mountedHome + "/.local/share/Trash/info/doc.txt.trashinfo"), mountedHome + "/doc.txt")
        << "absolute in the home trash";
    EXPECT_FALSE(std::filesystem::exists(top + "/.Trash-" + Uid));
}

TEST_F(TrashCanTopDirTest, PathThatNoLongerLeadsToTheFolderMovesNothing) {
    dir.WriteFile("disk/backup/a.txt", "a");
    TrashCan trash(home, home + "/.local/share");
    const int folder = OpenFolder(top + "/backup");
    ASSERT_GE(folder, 0);
    // The folder's path names a folder on another file system (as after a remount).
    EXPECT_EQ(trash.MoveToTrash(folder, dir / "home", "a.txt"), ENOENT);
    // The same object and descriptor work once the path is right, so the refused call must not
    // have stored a top directory for this file system taken from the wrong path.
    EXPECT_EQ(trash.MoveToTrash(folder, top + "/backup", "a.txt"), 0) << "nothing wrong was kept";
    ::close(folder);
    EXPECT_EQ(PathInInfo(top + "/.Trash-" + Uid + "/info/a.txt.trashinfo"), "backup/a.txt");
}

TEST_F(TrashCanTopDirTest, TopDirectoryThatTheUserCannotWriteIsUnavailable) {
    QV_REQUIRE(RunningAsRoot(), "needs root to act as another user");
    dir.WriteFile("disk/shared/a.txt", "a");
    ::chmod(top.c_str(), 0755);
    // The folder and file are handed over, the top is not: nobody may take the file out of shared
    // but cannot create a trash folder in the top, which has mode 0755.
    HandToNobody(dir, {top + "/shared", top + "/shared/a.txt"});
    const int status = RunAsNobody([&] {
        // This home does not exist and would lie directly in the top, so making a home trash there
        // is barred as well.
        TrashCan trash(top + "/nohome", "");
        // The child reports through its result, since an assertion failing in another process
        // would not reach this one.
        return trash.MoveToTrash(top + "/shared/a.txt") == TrashCan::Unavailable ? 0 : 1;
    });
    ASSERT_NE(status, -1) << "could not switch to nobody";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(dir.Exists("disk/shared/a.txt"));
    // The child acts under the id of nobody, so the folder it would have made carries that number
    // and not Uid.
    EXPECT_FALSE(std::filesystem::exists(top + "/.Trash-" + std::to_string(NobodyId)));
}

}  // namespace

namespace {

// A folder with another file system mounted inside stays where it is: the
// rename would carry the other disk into the trash.
TEST(TrashCanMountTest, FolderHoldingAMountIsNotMoved) {
    TempDir dir;
    const std::string home = dir.MakeDir("home");
    dir.WriteFile("tree/orphan/own.txt", "own");
    // Mounted two levels below the folder to be moved, so looking at its direct entries alone
    // would not find it.
    SmallTmpfs disk(dir / "tree/orphan/deep/usb", 64);
    QV_REQUIRE(disk.Mounted(), "mounting a tmpfs is refused here");
    // Written after mounting; earlier it would have landed in the folder underneath and been
    // hidden.
    dir.WriteFile("tree/orphan/deep/usb/other.txt", "other");
    TrashCan trash(home, home + "/.local/share");
    EXPECT_EQ(trash.MoveToTrash(dir / "tree/orphan"), EBUSY);
    EXPECT_EQ(TempDir::ReadFile(dir / "tree/orphan/own.txt"), "own");
    EXPECT_EQ(TempDir::ReadFile(dir / "tree/orphan/deep/usb/other.txt"), "other");
    // The refusal must come before an info is left behind, or the trash would list an entry that
    // never arrived.
    EXPECT_FALSE(dir.Exists("home/.local/share/Trash/info/orphan.trashinfo"));
    EXPECT_FALSE(dir.Exists("home/.local/share/Trash/files/orphan"));
    // The disk's own entries still go to its trash.
    EXPECT_EQ(trash.MoveToTrash(dir / "tree/orphan/deep/usb/other.txt"), 0);
    // The mounted disk's top is usb itself, so its trash is made there and not in the tree around
    // it.
    EXPECT_TRUE(dir.Exists("tree/orphan/deep/usb/.Trash-" + Uid + "/files/other.txt"));
}

}  // namespace
