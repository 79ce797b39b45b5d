/*
 * Exercises FileSystemObject on real entries in temporary folders, from probing and listing to
 * copies, removals, moves and whole-file writes. A typical test builds a small tree with TempDir
 * and the fixture's helpers, calls the service, then reads names, modes and contents back from
 * disk. A failure thrown as RuntimeError becomes a plain number through ErrorNumberOf, so that a
 * refusal can be checked together with what it left behind. The checks of lexical paths and name
 * patterns call static functions on text and need no folder. Cases that depend on root or on a
 * mounted tmpfs ask for it through QV_REQUIRE before they go on.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "app/RuntimeError.h"
#include "app/FileSystemObject.h"
#include "support/FileSystemFixture.h"
#include "support/TempDir.h"

using namespace fstest;

namespace {

// Runs the step and returns the number of the RuntimeError it throws, or 0 when it throws nothing,
// so 0 stands for success in every comparison below. An exception of another type is not caught
// here and fails the test.
int ErrorNumberOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const RuntimeError& error) {
        return error.Number();
    }
    return 0;
}

// ---- status ----

struct ProbeCase {
    const char* name;
    std::function<void(const TempDir&)> make;  // builds "x" (or its surroundings)
    const char* probed;
    // What stands at the path itself, with a link not followed.
    EntryKind kind;
    // What is found once links are followed; for an entry that is no link it equals `kind`.
    EntryKind target;
};

class FileSystemProbeTest : public ::testing::TestWithParam<ProbeCase> {};

// Each case builds its own tree first and is probed afterwards. Both answers are compared, because
// a link differs from what it leads to only in `target`.
TEST_P(FileSystemProbeTest, TellsEveryKindAndAbsenceFromError) {
    TempDir dir;
    GetParam().make(dir);
    const EntryStatus status = FileSystemObject().Probe(dir / GetParam().probed);
    EXPECT_EQ(status.kind, GetParam().kind);
    EXPECT_EQ(status.target, GetParam().target);
}

// The cases draw the line between "not there" and "cannot tell". A dangling link is still a Link
// and only its target is Absent, and a path below a plain file ("x/y" where x is a file) is Absent
// too. A link loop and a name too long to look up give Unknown, so a caller can't mistake a failed
// lookup for a free path.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FileSystemProbeTest,
    ::testing::Values(
        ProbeCase{"File", [](const TempDir& d) { d.WriteFile("x", "1"); }, "x", EntryKind::File, EntryKind::File},
        ProbeCase{"Folder", [](const TempDir& d) { d.MakeDir("x"); }, "x", EntryKind::Folder, EntryKind::Folder},
        ProbeCase{"LinkToFile", [](const TempDir& d) { MakeLink(d.WriteFile("f", "1"), d / "x"); }, "x",
                  EntryKind::Link, EntryKind::File},
        ProbeCase{"LinkToFolder", [](const TempDir& d) { MakeLink(d.MakeDir("f"), d / "x"); }, "x", EntryKind::Link,
                  EntryKind::Folder},
        ProbeCase{"DanglingLink", [](const TempDir& d) { MakeLink(d / "gone", d / "x"); }, "x", EntryKind::Link,
                  EntryKind::Absent},
        ProbeCase{"Fifo", [](const TempDir& d) { MakeFifo(d / "x"); }, "x", EntryKind::System, EntryKind::System},
        ProbeCase{"Absent", [](const TempDir&) {}, "x", EntryKind::Absent, EntryKind::Absent},
        ProbeCase{"UnderAFile", [](const TempDir& d) { d.WriteFile("x", "1"); }, "x/y", EntryKind::Absent,
                  EntryKind::Absent},
        // A loop on the way cannot be told from "absent": it must read as unknown.
        ProbeCase{"LoopOnTheWay", [](const TempDir& d) { MakeLink(d / "x", d / "x"); }, "x/y", EntryKind::Unknown,
                  EntryKind::Unknown},
        ProbeCase{"NameTooLong", [](const TempDir&) {}, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                  "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                  "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
                  EntryKind::Unknown, EntryKind::Unknown}),
    [](const auto& info) { return std::string(info.param.name); });

// The file exists, but its folder has mode 0700 and the probe runs as another user, so the lookup
// is refused on the way. Root would pass regardless of the mode, which is why the probe has to run
// as an unprivileged user.
TEST(FileSystemProbeAsUserTest, PermissionDeniedIsUnknownNotAbsent) {
    QV_REQUIRE(RunningAsRoot(), "needs root to switch to an unprivileged user");
    TempDir dir;
    dir.WriteFile("closed/inside", "1");
    HandToNobody(dir, {});
    SetMode(dir / "closed", 0700);
    const std::string path = dir / "closed/inside";
    // The kind is handed back as an int, the form in which RunAsNobody returns its result.
    const int kind = RunAsNobody([&] { return static_cast<int>(FileSystemObject().Probe(path).kind); });
    // -1 is ruled out first, so that a run without a usable answer is not reported as a wrong
    // kind.
    ASSERT_NE(kind, -1);
    EXPECT_EQ(kind, static_cast<int>(EntryKind::Unknown));
}

// ---- listing ----

TEST(FileSystemListFolderTest, SeparatesOrdinaryFilesRealFoldersAndTheRest) {
    // b.txt is made before a.txt, so the expected order below can't come from the order of
    // creation.
    TempDir dir;
    dir.WriteFile("top/b.txt", "b");
    dir.WriteFile("top/a.txt", "a");
    dir.WriteFile("top/.hidden", "h");
    dir.MakeDir("top/sub");
    dir.MakeDir("top/.git");
    dir.WriteFile("elsewhere/target.txt", "t");
    MakeLink(dir / "elsewhere/target.txt", dir / "top/linkfile");
    MakeLink(dir / "elsewhere", dir / "top/linkdir");
    MakeLink(dir / "nowhere", dir / "top/dangling");
    MakeFifo(dir / "top/pipe");

    const FolderListing listing = FileSystemObject().ListFolder(dir / "top");
    // The comparison covers order as well as names. A link to a file counts as a file, while the
    // links to a folder and to nothing, the FIFO and the hidden file are left out.
    EXPECT_EQ(listing.files, (std::vector<std::string>{"a.txt", "b.txt", "linkfile"}));
    // Hidden folders are listed although hidden files are not, and linkdir is missing because only
    // real folders belong here. A walk over this list therefore doesn't leave the tree through a
    // link.
    EXPECT_EQ(listing.folders, (std::vector<std::string>{".git", "sub"}));
    EXPECT_TRUE(listing.unknown.empty());

    std::vector<std::string> names;
    // The entry list is the unfiltered view: what ListFolder leaves out must still appear here
    // with its kind and target.
    for (const FolderEntry& entry : FileSystemObject().ListFolderEntries(dir / "top")) {
        names.push_back(entry.name);
        if (entry.name == "linkdir") {
            EXPECT_EQ(entry.target, EntryKind::Folder);
        } else if (entry.name == "pipe") {
            EXPECT_EQ(entry.kind, EntryKind::System);
        } else if (entry.name == "dangling") {
            EXPECT_EQ(entry.target, EntryKind::Absent);
        }
    }
    // Three plain files, two folders, three links and one FIFO make nine, so "." and ".." are not
    // among them.
    EXPECT_EQ(names.size(), 9u);
}

// ReadFolderEntries returns its error number instead of throwing, with 0 for success, so
// ErrorNumberOf is not needed. A plain file in the folder's place gives the same number as a
// missing folder.
TEST(FileSystemListFolderTest, MissingFolderIsPathNotFound) {
    TempDir dir;
    std::vector<FolderEntry> entries;
    EXPECT_EQ(FileSystemObject().ReadFolderEntries(dir / "missing", entries), RuntimeError::PathNotFound);
    dir.WriteFile("file", "x");
    EXPECT_EQ(FileSystemObject().ReadFolderEntries(dir / "file", entries), RuntimeError::PathNotFound);
    EXPECT_EQ(FileSystemObject().ReadFolderEntries(dir.Path(), entries), 0);
    // Only "file" was made in the temporary folder, so one entry is expected even after two failed
    // calls with the same vector.
    EXPECT_EQ(entries.size(), 1u);
}

// ---- copying one file ----

TEST(FileSystemCopyFileTest, KeepsContentNanosecondTimeAndMode) {
    // The source is 300003 bytes long, and its different ending would show a copy that stops early
    // or repeats a block. The nanoseconds are set to a value that a copy keeping only whole
    // seconds would lose.
    TempDir dir;
    const std::string source = dir.WriteFile("src/data.bin", std::string(300000, 'q') + "end");
    SetMode(source, 0640);
    SetMtime(source, 1234567890, 123456789);
    dir.WriteFile("dst/data.bin", "old");

    FileSystemObject().CopyFile(source, dir / "dst/data.bin", true);

    EXPECT_EQ(TempDir::ReadFile(dir / "dst/data.bin"), TempDir::ReadFile(source));
    EXPECT_EQ(ModeOf(dir / "dst/data.bin"), 0640u);
    const struct timespec copied = MtimeOf(dir / "dst/data.bin");
    EXPECT_EQ(copied.tv_sec, 1234567890);
    EXPECT_EQ(copied.tv_nsec, 123456789);
    // Only the final name may remain, so a temporary file used on the way must be gone by now.
    EXPECT_EQ(NamesIn(dir / "dst"), (std::set<std::string>{"data.bin"}));
}

// A copy takes the place of a link at the destination; it does not write through it. This is the
// opposite of WriteFileAtomically, which keeps the link and changes the file it leads to.
TEST(FileSystemCopyFileTest, ReplacesALinkAtTheDestinationAndLeavesItsTargetAlone) {
    TempDir dir;
    const std::string source = dir.WriteFile("src/f", "new content");
    const std::string target = dir.WriteFile("precious/f", "precious");
    dir.MakeDir("dst");
    MakeLink(target, dir / "dst/f");

    FileSystemObject().CopyFile(source, dir / "dst/f", true);

    EXPECT_FALSE(IsSymlink(dir / "dst/f"));
    EXPECT_EQ(TempDir::ReadFile(dir / "dst/f"), "new content");
    EXPECT_EQ(TempDir::ReadFile(target), "precious");
}

// On the source side a link is followed: the copy is a regular file with the target's content, not
// a second link.
TEST(FileSystemCopyFileTest, CopiesTheContentOfALinkToAFile) {
    TempDir dir;
    MakeLink(dir.WriteFile("real", "through the link"), dir / "link");
    FileSystemObject().CopyFile(dir / "link", dir / "copy", false);
    EXPECT_FALSE(IsSymlink(dir / "copy"));
    EXPECT_EQ(TempDir::ReadFile(dir / "copy"), "through the link");
}

// One copy that must be refused, with the number expected for it. `source` and `destination` are
// relative to the test's temporary folder.
struct RefusedCopy {
    const char* name;
    std::function<void(const TempDir&)> make;  // source "src/f", destination "dst/f" holds "old" when it exists
    const char* source;
    const char* destination;
    bool overwrite;
    int number;
};

class FileSystemRefusedCopyTest : public ::testing::TestWithParam<RefusedCopy> {};

// Both standard files exist before `make` runs, so a case only states how it departs from them.
// The old dst/f is checked even where the destination is another path, since a refused copy must
// not disturb its neighbours either.
TEST_P(FileSystemRefusedCopyTest, FailsWithItsNumberAndLeavesTheOldCopyWhole) {
    TempDir dir;
    dir.WriteFile("src/f", "new");
    dir.WriteFile("dst/f", "old");
    GetParam().make(dir);
    // Names and mode are recorded after `make`, so a FIFO, a folder or a 0444 mode set up by the
    // case counts as the state to be kept.
    const auto before = NamesIn(dir / "dst");
    const unsigned modeBefore = ModeOf(dir / "dst/f");

    EXPECT_EQ(ErrorNumberOf([&] {
                  FileSystemObject().CopyFile(dir / GetParam().source, dir / GetParam().destination,
                                              GetParam().overwrite);
              }),
              GetParam().number);

    EXPECT_EQ(NamesIn(dir / "dst"), before);  // no temporary file left
    EXPECT_EQ(ModeOf(dir / "dst/f"), modeBefore);
    EXPECT_EQ(TempDir::ReadFile(dir / "dst/f"), "old");
}

// Permission to overwrite covers regular files only: a folder at the destination still gives 58
// and a FIFO gives 70. A source that is a FIFO must be refused without an ordinary blocking open,
// which would wait for a writer and hang the test. A missing source file (53) and a missing
// destination folder (76) have different numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileSystemRefusedCopyTest,
    ::testing::Values(
        RefusedCopy{"ExistingWithoutOverwrite", [](const TempDir&) {}, "src/f", "dst/f", false, 58},
        // Root could write it; the service refuses it itself.
        RefusedCopy{"ReadOnlyDestination", [](const TempDir& d) { SetMode(d / "dst/f", 0444); }, "src/f", "dst/f",
                    true, 70},
        RefusedCopy{"DestinationIsAFolder", [](const TempDir& d) { d.MakeDir("dst/sub"); }, "src/f", "dst/sub", true,
                    58},
        RefusedCopy{"DestinationIsAFifo", [](const TempDir& d) { MakeFifo(d / "dst/pipe"); }, "src/f", "dst/pipe",
                    true, 70},
        RefusedCopy{"SourceVanished", [](const TempDir& d) { std::filesystem::remove(d / "src/f"); }, "src/f", "dst/f",
                    true, 53},
        RefusedCopy{"SourceIsAFifo", [](const TempDir& d) { MakeFifo(d / "src/pipe"); }, "src/pipe", "dst/f", true, 5},
        RefusedCopy{"SourceIsAFolder", [](const TempDir& d) { d.MakeDir("src/sub"); }, "src/sub", "dst/f", true, 5},
        RefusedCopy{"DestinationFolderMissing", [](const TempDir&) {}, "src/f", "dst/none/f", true, 76}),
    [](const auto& info) { return std::string(info.param.name); });

// A C string ends at its first NUL, so passed on to the system this path would mean "g". The name
// check would show such a stray "g", and the service must refuse the path before it creates
// anything.
TEST(FileSystemCopyFileTest, RefusesAPathHoldingANul) {
    TempDir dir;
    const std::string source = dir.WriteFile("f", "x");
    EXPECT_EQ(ErrorNumberOf([&] { FileSystemObject().CopyFile(source, std::string(dir / "g") + '\0' + "h", true); }),
              RuntimeError::InvalidArgument);
    EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"f"}));
}

TEST(FileSystemCopyFileTest, DiskFullLeavesTheOldCopyAndNoTemporaryFile) {
    TempDir dir;
    // The tmpfs has to be mounted before small/f is written; a file written earlier would be
    // hidden beneath the mount. The old 20000 bytes fit on it and the new 200000 do not, so the
    // copy fails for lack of space.
    SmallTmpfs small(dir / "small", 64);
    QV_REQUIRE(small.Mounted(), "cannot mount a tmpfs here");
    const std::string old = std::string(20000, 'o');
    dir.WriteFile("small/f", old);
    const std::string source = dir.WriteFile("big", std::string(200000, 'n'));

    EXPECT_EQ(ErrorNumberOf([&] { FileSystemObject().CopyFile(source, dir / "small/f", true); }),
              RuntimeError::DiskFull);

    EXPECT_EQ(TempDir::ReadFile(dir / "small/f"), old);
    // The partly written file must be removed as well, or it would go on filling a disk that is
    // already full.
    EXPECT_EQ(NamesIn(dir / "small"), (std::set<std::string>{"f"}));
}

// ---- removal ----

TEST(FileSystemDeleteFolderTest, RemovesLinksNeverTheirTargets) {
    TempDir dir;
    dir.WriteFile("outside/keep.txt", "keep");
    dir.WriteFile("tree/a/file", "x");
    MakeLink(dir / "outside", dir / "tree/a/linkdir");
    MakeLink(dir / "outside/keep.txt", dir / "tree/linkfile");
    // The link's target is made read-only. A read-only file inside the tree refuses an unforced
    // removal, so this call succeeds only if the link is judged as a link and not by the file
    // behind it.
    SetMode(dir / "outside/keep.txt", 0444);

    FileSystemObject().DeleteFolder(dir / "tree", false);

    EXPECT_FALSE(dir.Exists("tree"));
    EXPECT_EQ(TempDir::ReadFile(dir / "outside/keep.txt"), "keep");
}

// The link rule holds for the path given as well as for entries further down: the alias goes, and
// the folder behind it keeps its content.
TEST(FileSystemDeleteFolderTest, ALinkToAFolderAsThePathRemovesTheLinkOnly) {
    TempDir dir;
    dir.WriteFile("real/keep", "k");
    MakeLink(dir / "real", dir / "alias");
    FileSystemObject().DeleteFolder(dir / "alias", false);
    EXPECT_FALSE(dir.Exists("alias"));
    EXPECT_TRUE(dir.Exists("real/keep"));
}

// The read-only file lies two folders down and a.txt at the top, and after the refusal both must
// still exist. The tree therefore has to be searched for read-only files before the first removal;
// checking each file just before deleting it could leave half a tree.
TEST(FileSystemDeleteFolderTest, ReadOnlyInsideRefusesTheWholeRemovalUnlessForced) {
    TempDir dir;
    dir.WriteFile("tree/a.txt", "a");
    dir.WriteFile("tree/deep/er/locked.txt", "l");
    SetMode(dir / "tree/deep/er/locked.txt", 0444);

    EXPECT_EQ(ErrorNumberOf([&] { FileSystemObject().DeleteFolder(dir / "tree", false); }),
              RuntimeError::PermissionDenied);
    EXPECT_TRUE(dir.Exists("tree/a.txt"));
    EXPECT_TRUE(dir.Exists("tree/deep/er/locked.txt"));

    FileSystemObject().DeleteFolder(dir / "tree", true);
    EXPECT_FALSE(dir.Exists("tree"));
}

TEST(FileSystemDeleteFileTest, RemovesALinkAndHonoursReadOnly) {
    TempDir dir;
    const std::string target = dir.WriteFile("target", "t");
    MakeLink(target, dir / "link");
    FileSystemObject().DeleteFile(dir / "link", false);
    EXPECT_FALSE(dir.Exists("link"));
    EXPECT_TRUE(dir.Exists("target"));

    SetMode(target, 0444);
    // On Linux, deleting a file depends on the permissions of its folder, not on the file's own
    // write bits. The refusal therefore has to come from the service.
    EXPECT_EQ(ErrorNumberOf([&] { FileSystemObject().DeleteFile(target, false); }), RuntimeError::PermissionDenied);
    EXPECT_TRUE(dir.Exists("target"));
    FileSystemObject().DeleteFile(target, true);
    EXPECT_FALSE(dir.Exists("target"));
    // Force lifts the read-only refusal only; a file that is already gone remains an error.
    EXPECT_EQ(ErrorNumberOf([&] { FileSystemObject().DeleteFile(target, true); }), RuntimeError::FileNotFound);
}

// ---- moves ----

TEST(FileSystemMoveTest, NeverReplacesAndMovesIntoAFolderWithTrailingSeparator) {
    TempDir dir;
    const std::string a = dir.WriteFile("a", "a");
    dir.WriteFile("b", "b");
    dir.MakeDir("into");
    FileSystemObject fso;

    // A plain rename would silently replace "b", so the service has to refuse an existing
    // destination, and "b" must keep its content.
    EXPECT_EQ(ErrorNumberOf([&] { fso.Move(a, dir / "b"); }), RuntimeError::FileAlreadyExists);
    EXPECT_EQ(TempDir::ReadFile(dir / "b"), "b");
    // The trailing separator means "into this folder": the base name "a" is added, which gives
    // into/a.
    fso.Move(a, dir / "into/");
    EXPECT_EQ(TempDir::ReadFile(dir / "into/a"), "a");
    // The destination "x" does not exist, so this refusal and the next come from the kind of the
    // source. MoveFile does not take a folder and MoveFolder does not take a file, and each
    // reports its source as not found.
    EXPECT_EQ(ErrorNumberOf([&] { fso.MoveFile(dir / "into", dir / "x"); }), RuntimeError::FileNotFound);
    EXPECT_EQ(ErrorNumberOf([&] { fso.MoveFolder(dir / "b", dir / "x"); }), RuntimeError::PathNotFound);
    // A folder can't be moved below itself.
    EXPECT_EQ(ErrorNumberOf([&] { fso.MoveFolder(dir / "into", dir / "into/inside"); }),
              RuntimeError::InvalidArgument);
    fso.MoveFolder(dir / "into", dir / "moved");
    EXPECT_TRUE(dir.Exists("moved/a"));
}

// A rename can't cross file systems and fails there with EXDEV. For a folder that error is passed
// on and the whole tree, FIFO included, stays where it was. A single file arrives all the same,
// with its time kept to the nanosecond (42) and the original gone.
TEST(FileSystemMoveTest, AcrossFileSystemsMovesFilesAndRefusesFolders) {
    TempDir dir;
    SmallTmpfs other(dir / "other", 256);
    QV_REQUIRE(other.Mounted(), "cannot mount a tmpfs here");
    dir.WriteFile("tree/sub/f", "f");
    MakeFifo(dir / "tree/pipe");
    const std::string file = dir.WriteFile("file", "moved");
    SetMtime(file, 1000000000, 42);
    FileSystemObject fso;

    // A system error can be reported as 1000 plus its errno, which keeps it apart from the small
    // runtime numbers such as 53 or 70. The link loop further down gives 1000 + ELOOP in the same
    // way.
    EXPECT_EQ(ErrorNumberOf([&] { fso.MoveFolder(dir / "tree", dir / "other/tree"); }), 1000 + EXDEV);
    EXPECT_TRUE(dir.Exists("tree/sub/f"));
    EXPECT_TRUE(dir.Exists("tree/pipe"));
    EXPECT_FALSE(dir.Exists("other/tree"));

    fso.MoveFile(file, dir / "other/file");
    EXPECT_FALSE(dir.Exists("file"));
    EXPECT_EQ(TempDir::ReadFile(dir / "other/file"), "moved");
    EXPECT_EQ(MtimeOf(dir / "other/file").tv_nsec, 42);
}

// Even a forced removal must not reach into another file system mounted inside the tree. Only some
// failure is required, not a particular number; what counts is that the file on the mounted disk
// survives.
TEST(FileSystemDeleteFolderTest, StopsAtAFolderMountedInsideTheTree) {
    TempDir dir;
    dir.WriteFile("tree/a", "a");
    SmallTmpfs mounted(dir / "tree/mnt", 64);
    QV_REQUIRE(mounted.Mounted(), "cannot mount a tmpfs here");
    dir.WriteFile("tree/mnt/other-disk", "keep");
    EXPECT_NE(ErrorNumberOf([&] { FileSystemObject().DeleteFolder(dir / "tree", true); }), 0);
    EXPECT_EQ(TempDir::ReadFile(dir / "tree/mnt/other-disk"), "keep");
}

// ---- attributes ----

TEST(FileSystemReadOnlyTest, SetsAndClearsWriteBitsAndLeavesLinksAndTargetsAlone) {
    TempDir dir;
    const std::string outside = dir.WriteFile("outside", "o");
    SetMode(outside, 0664);
    dir.WriteFile("tree/f", "f");
    dir.WriteFile("tree/.hidden", "h");
    dir.WriteFile("tree/sub/g", "g");
    MakeLink(outside, dir / "tree/link");
    FileSystemObject fso;

    fso.SetReadOnlyTree(dir / "tree", true);
    // The top folder, the hidden file and the nested folder are all included. The mask 0222 covers
    // the write bits of owner, group and others, and all three must be cleared.
    for (const char* path : {"tree", "tree/f", "tree/.hidden", "tree/sub", "tree/sub/g"}) {
        EXPECT_EQ(ModeOf(dir / path) & 0222, 0u) << path;
        EXPECT_TRUE(fso.IsReadOnly(dir / path)) << path;
    }
    // tree/link leads to this file. An ordinary chmod follows links, so a walk that did not leave
    // links out would have changed 0664 to 0444 here.
    EXPECT_EQ(ModeOf(outside), 0664u);

    fso.SetReadOnlyTree(dir / "tree", false);
    EXPECT_EQ(ModeOf(dir / "tree/sub/g") & 0222, 0200u);  // the owner's bit only
    EXPECT_EQ(ModeOf(outside), 0664u);
    // The same holds when the link itself is the path given and not just an entry met on a walk.
    fso.SetReadOnly(dir / "tree/link", true);
    EXPECT_EQ(ModeOf(outside), 0664u);
}

// ---- times, sizes, paths ----

TEST(FileSystemTimeTest, LastModifiedFollowsALinkAndConvertsToLocalTime) {
    TempDir dir;
    const std::string file = dir.WriteFile("f", "x");
    // The offset 3723 is 3600 + 120 + 3 seconds, so hour, minute and second all differ and a
    // mix-up between them would show.
    SetMtime(file, 946684800 + 3723, 5);
    MakeLink(file, dir / "link");
    FileSystemObject fso;
    EXPECT_EQ(fso.LastModified(dir / "link"), (FileTime{946684800 + 3723, 5}));

    const time_t seconds = 946684800 + 3723;
    struct tm local {};
    // The expected value is computed in the time zone of the machine, so the test holds in any
    // zone. tm_year counts from 1900 and tm_mon from 0, hence the + 1900 and + 1 below.
    localtime_r(&seconds, &local);
    EXPECT_EQ(fso.LastModifiedLocal(file), (LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                          local.tm_hour, local.tm_min, local.tm_sec}));
    EXPECT_EQ(ErrorNumberOf([&] { fso.LastModified(dir / "missing"); }), RuntimeError::FileNotFound);
}

TEST(FileSystemSizeTest, FolderSizeCountsRegularFilesAndNotLinks) {
    TempDir dir;
    dir.WriteFile("tree/a", std::string(1000, 'a'));
    dir.WriteFile("tree/.h", std::string(24, 'h'));
    dir.WriteFile("tree/sub/b", std::string(2000, 'b'));
    dir.WriteFile("big", std::string(50000, 'x'));
    MakeLink(dir / "big", dir / "tree/link");
    FileSystemObject fso;
    // 1000 + 24 + 2000 = 3024: the hidden file and the nested one count, while the 50000 bytes
    // behind the link do not, nor does any size of the folders themselves.
    EXPECT_EQ(fso.FolderSize(dir / "tree"), 3024u);
    // The last three parts of this path do not exist, yet the call must still give an answer, so
    // free space can be asked for before a destination folder is made.
    EXPECT_GT(fso.FreeSpace(dir / "tree/not/yet/there"), 0u);
}

struct PathCase {
    std::string input, normalized, parent, base;
};

class FileSystemLexicalPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(FileSystemLexicalPathTest, LexicalForms) {
    EXPECT_EQ(FileSystemObject::NormalizePath(GetParam().input), GetParam().normalized);
    EXPECT_EQ(FileSystemObject::ParentFolder(GetParam().input), GetParam().parent);
    EXPECT_EQ(FileSystemObject::BaseName(GetParam().input), GetParam().base);
}

// Only NormalizePath resolves "." and ".."; the parent is cut from the text as it stands, so
// "/a//b/./c/../d" has the parent "/a//b/./c/..". A trailing slash is ignored, which gives "/a/b/"
// the same parent and base as "/a/b". At the root ".." stays at the root ("/../x" becomes "/x"),
// and "/" itself has neither parent nor base.
INSTANTIATE_TEST_SUITE_P(Cases, FileSystemLexicalPathTest,
                         ::testing::Values(PathCase{"/a/b", "/a/b", "/a", "b"}, PathCase{"/a/b/", "/a/b", "/a", "b"},
                                           PathCase{"/a", "/a", "/", "a"}, PathCase{"/", "/", "", ""},
                                           PathCase{"/a//b/./c/../d", "/a/b/d", "/a//b/./c/..", "d"},
                                           PathCase{"/../x", "/x", "/..", "x"}, PathCase{"a/b", "a/b", "a", "b"},
                                           PathCase{"a", "a", "", "a"}),
                         [](const auto& info) { return CaseName(info.param.input, info.index); });

TEST(FileSystemPathTest, AbsoluteRealAndIdentity) {
    TempDir dir;
    dir.MakeDir("real/sub");
    MakeLink(dir / "real", dir / "alias");
    FileSystemObject fso;
    // The temporary folder may itself be reached through a link, so real paths are compared with
    // its resolved form.
    const std::string realRoot = fso.RealPath(dir.Path());
    // AbsolutePath tidies the text only: "." and "sub/.." disappear, but alias stays although it
    // is a link.
    EXPECT_EQ(fso.AbsolutePath(dir / "alias/./sub/../sub/"), dir / "alias/sub");
    // RealPath resolves the part that exists and appends the missing rest unchanged, so it also
    // works for a destination still to be created.
    EXPECT_EQ(fso.RealPath(dir / "alias/sub/not/there"), realRoot + "/real/sub/not/there");
    EXPECT_EQ(fso.Identity(dir / "alias/sub"), fso.Identity(dir / "real/sub"));
    EXPECT_FALSE(fso.Identity(dir / "real") == fso.Identity(dir / "real/sub"));
}

// ---- whole files ----

TEST(FileSystemWholeFileTest, AtomicWriteReplacesKeepsModeAndLeavesNothingElse) {
    TempDir dir;
    const std::string path = dir.WriteFile("ini/settings.ini", "old");
    SetMode(path, 0600);
    FileSystemObject fso;
    // The explicit length carries the NUL inside the text past the point where a C string would
    // end. The literal has 11 characters, so the twelfth byte is its closing NUL, and that must
    // come back too.
    fso.WriteFileAtomically(path, std::string("new\r\n\0bytes", 12));
    EXPECT_EQ(fso.ReadWholeFile(path), std::string("new\r\n\0bytes", 12));
    EXPECT_EQ(ModeOf(path), 0600u);
    fso.WriteFileAtomically(dir / "ini/fresh.txt", "");
    // A new file has no earlier mode to take over and gets 0644, whereas the replaced one above
    // keeps its 0600.
    EXPECT_EQ(ModeOf(dir / "ini/fresh.txt"), 0644u);
    EXPECT_EQ(NamesIn(dir / "ini"), (std::set<std::string>{"settings.ini", "fresh.txt"}));
    EXPECT_EQ(ErrorNumberOf([&] { fso.ReadWholeFile(dir / "ini/none"); }), RuntimeError::FileNotFound);
    EXPECT_EQ(ErrorNumberOf([&] { fso.WriteFileAtomically(dir / "missing/x", "x"); }), RuntimeError::PathNotFound);
}

TEST(FileSystemWholeFileTest, FailedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    SmallTmpfs small(dir / "small", 64);
    QV_REQUIRE(small.Mounted(), "cannot mount a tmpfs here");
    const std::string path = dir.WriteFile("small/status.xml", std::string(30000, 's'));
    // The old file still occupies 30000 bytes while the new one is being written, and the 100000
    // new bytes do not fit. The old file may be given up only once the new one is complete.
    EXPECT_EQ(ErrorNumberOf([&] { FileSystemObject().WriteFileAtomically(path, std::string(100000, 'n')); }),
              RuntimeError::DiskFull);
    EXPECT_EQ(TempDir::ReadFile(path), std::string(30000, 's'));
    EXPECT_EQ(NamesIn(dir / "small"), (std::set<std::string>{"status.xml"}));
}

TEST(FileSystemWholeFileTest, WriteThroughLinksLandsAtTheTargetAndKeepsTheLinks) {
    TempDir dir;
    const std::string real = dir.WriteFile("real/settings.ini", "old");
    SetMode(real, 0600);
    dir.MakeDir("ini");
    MakeLink("../real/settings.ini", dir / "ini/first");  // relative, counted from the link's folder
    MakeLink(dir / "ini/first", dir / "ini/second");       // absolute, a chain of two
    FileSystemObject fso;
    // The chain is followed link by link, and a relative target is appended to the folder of its
    // link without being tidied, which is why "ini/.." remains in the result. A path that is no
    // link, or does not exist, comes back unchanged.
    EXPECT_EQ(fso.LinkDestination(dir / "ini/second"), dir / "ini/../real/settings.ini");
    EXPECT_EQ(fso.LinkDestination(real), real);
    EXPECT_EQ(fso.LinkDestination(dir / "nothing"), dir / "nothing");
    // The new file has to be put in place at the end of the chain. Renaming it onto ini/second
    // would replace the link and leave the real file with its old content.
    fso.WriteFileAtomically(dir / "ini/second", "new");
    EXPECT_TRUE(IsSymlink(dir / "ini/first"));
    EXPECT_TRUE(IsSymlink(dir / "ini/second"));
    EXPECT_EQ(TempDir::ReadFile(real), "new");
    EXPECT_EQ(ModeOf(real), 0600u);
    EXPECT_EQ(NamesIn(dir / "real"), std::set<std::string>{"settings.ini"}) << "no backup unless asked";
    EXPECT_EQ(NamesIn(dir / "ini"), (std::set<std::string>{"first", "second"}));

    // A link to a missing file is no error: the write creates the file the link names, beside the
    // link because its target is relative.
    MakeLink("missing.txt", dir / "real/dangling");
    fso.WriteFileAtomically(dir / "real/dangling", "made");
    EXPECT_EQ(TempDir::ReadFile(dir / "real/missing.txt"), "made");
    EXPECT_TRUE(IsSymlink(dir / "real/dangling"));

    // Each link leads to the other, so the chain has no end; following it has to stop with an
    // error and not run on.
    MakeLink("loop-b", dir / "real/loop-a");
    MakeLink("loop-a", dir / "real/loop-b");
    EXPECT_EQ(ErrorNumberOf([&] { fso.WriteFileAtomically(dir / "real/loop-a", "x"); }), 1000 + ELOOP);
}

TEST(FileSystemWholeFileTest, BackupKeepsTheReplacedFileAndNeverStopsTheWrite) {
    TempDir dir;
    const std::string path = dir.WriteFile("ini/status.xml", "one");
    FileSystemObject fso;
    fso.WriteFileAtomically(dir / "ini/new.xml", "fresh", FileSystemObject::Backup::KeepPrevious);
    EXPECT_FALSE(dir.Exists("ini/new.xml.bak")) << "nothing was replaced";
    fso.WriteFileAtomically(path, "two", FileSystemObject::Backup::KeepPrevious);
    // The second write moves "two" into the backup, where it replaces "one": one earlier state is
    // kept, not a history.
    fso.WriteFileAtomically(path, "three", FileSystemObject::Backup::KeepPrevious);
    EXPECT_EQ(TempDir::ReadFile(path), "three");
    EXPECT_EQ(TempDir::ReadFile(path + ".bak"), "two");

    // A folder occupies the backup's name, so the old file can't be kept there. The write must
    // still go through, because a missing backup matters less than losing the new content.
    dir.MakeDir("ini/blocked.xml.bak");
    const std::string blocked = dir.WriteFile("ini/blocked.xml", "old");
    fso.WriteFileAtomically(blocked, "saved", FileSystemObject::Backup::KeepPrevious);
    EXPECT_EQ(TempDir::ReadFile(blocked), "saved");
    EXPECT_EQ(NamesIn(dir / "ini"), (std::set<std::string>{"status.xml", "status.xml.bak", "new.xml", "blocked.xml",
                                                           "blocked.xml.bak"}));
}

// ---- patterns ----

struct WildcardCase {
    std::string pattern, name;
    bool matches;
};

class FileSystemWildcardTest : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(FileSystemWildcardTest, QuestionMarkIsOneCharacter) {
    EXPECT_EQ(FileSystemObject::MatchesWildcard(GetParam().pattern, GetParam().name), GetParam().matches)
        << GetParam().pattern << " on " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileSystemWildcardTest,
    ::testing::Values(WildcardCase{"日?.txt", "日本.txt", true}, WildcardCase{"??.txt", "日本.txt", true},
                      WildcardCase{"?.txt", "日本.txt", false}, WildcardCase{"???.txt", "日本.txt", false},
                      WildcardCase{"*??", "日", false}, WildcardCase{"*?", "日", true},
                      WildcardCase{"*本?", "日本語", true}, WildcardCase{"a?c", "a😀c", true},
                      WildcardCase{"a?c", "a\xE6" "c", true},  // a byte that starts no character counts as one
                      WildcardCase{"a??c", "a\xE6\x97" "c", true}, WildcardCase{"*.txt", "日本.txt", true},
                      WildcardCase{"*", "", true}, WildcardCase{"?", "", false}, WildcardCase{"a*b*c", "aXbYc", true},
                      WildcardCase{"a*b*c", "aXbY", false}, WildcardCase{"A.txt", "a.txt", false}),
    [](const auto& info) { return "c" + std::to_string(info.index); });

}  // namespace
