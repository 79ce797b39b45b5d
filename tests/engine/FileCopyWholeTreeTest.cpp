// What a copy keeps of a Linux tree beyond file contents: symbolic links as
// links, every folder (empty ones too) with its time and bits. Each tree is compared entry by
// entry with what `cp -a` makes of the same tree.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FileCopyFixture.h"
#include "support/FileSystemFixture.h"
#include "app/FolderHandle.h"
#include "support/TempDir.h"

extern char** environ;

using namespace filecopytest;
namespace fs = std::filesystem;

namespace {

std::string TimeText(const struct timespec& t) { return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec); }

std::string LinkText(const std::string& path) {
    std::string text(4096, '\0');
    const ssize_t got = ::readlink(path.c_str(), text.data(), text.size());
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

// Every extended attribute of the entry itself with its value, sorted.
std::string Attributes(const std::string& path) {
    std::string names(65536, '\0');
    const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
    std::map<std::string, std::string> values;
    for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size); at += std::strlen(&names[at]) + 1) {
        std::string value(65536, '\0');
        const ssize_t got = ::lgetxattr(path.c_str(), &names[at], value.data(), value.size());
        value.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        values[&names[at]] = value;
    }
    std::string text;
    for (const auto& [name, value] : values) text += " [" + name + "=" + value + "]";
    return text;
}

// What a backup must keep of one entry, as one comparable text.
std::string Facts(const std::string& path, const struct stat& info) {
    const std::string owner =
        " " + std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + Attributes(path);
    if (S_ISLNK(info.st_mode)) return "link -> " + LinkText(path) + owner + " @" + TimeText(info.st_mtim);
    std::string facts = std::to_string(info.st_mode & 07777) + owner + " @" + TimeText(info.st_mtim);
    if (S_ISDIR(info.st_mode)) return "folder " + facts;
    if (S_ISREG(info.st_mode)) {
        return "file " + facts + " names " + std::to_string(info.st_nlink) + " " + TempDir::ReadFile(path);
    }
    const char* kind = S_ISFIFO(info.st_mode) ? "fifo " : S_ISSOCK(info.st_mode) ? "socket " : "device ";
    const std::string device = S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)
                                   ? std::string(S_ISCHR(info.st_mode) ? " char " : " block ") +
                                         std::to_string(major(info.st_rdev)) + "," + std::to_string(minor(info.st_rdev))
                                   : std::string();
    return kind + facts + device;
}

// Every entry below `root` (never following a link) with its facts; a file
// of several names also tells the first of the names it shares its inode with.
std::map<std::string, std::string> Describe(const std::string& root) {
    std::map<std::string, std::string> entries;
    std::map<std::pair<dev_t, ino_t>, std::string> firstName;
    std::vector<std::string> paths;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) ADD_FAILURE() << path;
        const std::string relative = fs::path(path).lexically_relative(root).string();
        std::string facts = Facts(path, info);
        if (S_ISREG(info.st_mode) && info.st_nlink > 1) {
            facts += " one with " + firstName.try_emplace({info.st_dev, info.st_ino}, relative).first->second;
        }
        entries[relative] = facts;
    }
    return entries;
}

// What `cp -a` makes of `from` at `to` (which it creates).
void CopyWithCp(const std::string& from, const std::string& to) {
    const std::string source = from + "/.";
    char* argv[] = {const_cast<char*>("cp"), const_cast<char*>("-a"), const_cast<char*>("--"),
                    const_cast<char*>(source.c_str()), const_cast<char*>(to.c_str()), nullptr};
    fs::create_directories(to);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "cp -a failed";
}

// The destination holds, entry by entry, what `cp -a` makes of the source.
void ExpectAsCpMakesIt(const TempDir& temp) {
    fs::remove_all(temp / "reference");
    CopyWithCp(temp / "src", temp / "reference");
    EXPECT_EQ(Describe(temp / "dst"), Describe(temp / "reference"));
}

// One run from the source to the destination, sub-folders walked; `change`
// sets what else the case is about.
JobResult RunCopy(const TempDir& temp, const std::function<void(RunOptions&)>& change = {}) {
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    if (change) change(options);
    return RunJob(options);
}

void NewerOnly(RunOptions& options) { options.newerOnly = true; }
void Mirror(RunOptions& options) { options.mirror = true; }
void NewerOnlyMirror(RunOptions& options) { options.newerOnly = options.mirror = true; }

// A tree of every kind of link: to a file, to a folder, dangling, absolute,
// upwards, to itself, and a target text of odd bytes; each with a time of
// its own that differs from its target's. Its folders, empty ones and a
// read-only one among them, have old times of their own.
void MakeLinkTree(const TempDir& temp) {
    temp.WriteFile("outside/secret", "never copied");
    SetLocalTime(temp.WriteFile("src/file", "content"), 2021, 3, 4, 5, 6, 7, 123456789);
    SetLocalTime(temp.WriteFile("src/sub/inner", "inner"), 2021, 3, 4, 5, 6, 8);
    MakeLink("file", temp / "src/to-file");
    MakeLink("sub", temp / "src/to-folder");
    MakeLink("nowhere/at/all", temp / "src/dangling");
    MakeLink(temp / "outside", temp / "src/absolute");
    MakeLink("../file", temp / "src/sub/up");
    MakeLink("loop", temp / "src/loop");
    MakeLink("new\nline\t\xe9 -rf \\", temp / "src/odd-text");
    int second = 10;
    for (const char* link : {"to-file", "to-folder", "dangling", "absolute", "sub/up", "loop", "odd-text"}) {
        SetLocalTime(temp / ("src/" + std::string(link)), 2020, 1, 2, 3, 4, second++, 5000);
    }
    SetLocalTime(temp.WriteFile("src/ro/kept", "in a read-only folder"), 2019, 5, 6, 7, 8, 9);
    temp.MakeDir("src/empty");
    temp.MakeDir("src/sub/empty/deeper");
    SetMode(temp / "src/sub/empty", 0750);
    // Deepest first: each folder's time is its own once its contents are made.
    int minute = 0;
    for (const char* folder : {"sub/empty/deeper", "sub/empty", "sub", "ro", "empty", ""}) {
        SetLocalTime(temp / ("src/" + std::string(folder)), 2018, 7, 8, 9, minute++, 10, 777);
    }
    SetMode(temp / "src/ro", 0555);
}

constexpr int LinkTreeEntries = 10;  // 3 files and 7 links

TEST(FileCopyLinkCopyTest, LinksAreCopiedAsLinksAsCpMakesThem) {
    TempDir temp;
    MakeLinkTree(temp);
    const JobResult run = RunCopy(temp);
    ASSERT_TRUE(run.succeeded) << run.fileList;
    ExpectAsCpMakesIt(temp);
    // A link to a folder is never entered: nothing of the outside came in.
    EXPECT_EQ(TreeOf(temp / "outside"), std::vector<std::string>{"secret"});
    EXPECT_EQ(run.report, CopyReport(LinkTreeEntries, LinkTreeEntries, LinkTreeEntries));

    // The links' own times are kept, so the date check finds nothing to do.
    const JobResult again = RunCopy(temp, NewerOnly);
    ASSERT_TRUE(again.succeeded);
    EXPECT_EQ(again.report, CopyReport(LinkTreeEntries, 0, LinkTreeEntries));
}

TEST(FileCopyLinkCopyTest, ListAndDryRunPlanTheLinksAsTheCopyMakesThem) {
    TempDir temp;
    MakeLinkTree(temp);
    const JobResult dry = RunCopy(temp, [](RunOptions& o) { o.dryRun = true; });
    ASSERT_TRUE(dry.succeeded);
    EXPECT_FALSE(fs::exists(temp / "dst/to-folder"));
    const JobResult list = RunCopy(temp, [](RunOptions& o) { o.listOnly = true; });
    ASSERT_TRUE(list.succeeded);
    EXPECT_FALSE(fs::exists(temp / "dst"));
    const JobResult real = RunCopy(temp);
    ASSERT_TRUE(real.succeeded);
    EXPECT_EQ(dry.fileList, real.fileList);
    EXPECT_EQ(list.fileList, real.fileList);
    EXPECT_NE(real.fileList.find(temp / "src/dangling\r\n"), std::string::npos);
}

struct LinkReplaceCase {
    const char* label;
    // What the destination holds at "e" before the run: "link:<text>",
    // "file:<content>" or "folder".
    std::string before;
    bool newerOnly;
    bool sourceNewer;  // the source link's own time is the later one
    bool copied;
    std::string after;  // "link:<text>" or what stays
    friend void PrintTo(const LinkReplaceCase& c, std::ostream* os) { *os << c.label; }
};

class FileCopyLinkReplaceTest : public ::testing::TestWithParam<LinkReplaceCase> {};

// A destination entry in the link's place is replaced like a file, judged
// by the link's own time; the target of the source link is newer than
// anything, so a check that followed it would always copy.
TEST_P(FileCopyLinkReplaceTest, ReplacesLikeAFile) {
    const LinkReplaceCase& c = GetParam();
    TempDir temp;
    temp.WriteFile("outside/secret", "untouched");
    SetLocalTime(temp.WriteFile("src/target", "newest"), 2030, 1, 1, 0, 0, 0);
    MakeLink("target", temp / "src/e");
    temp.MakeDir("dst");
    const std::string there = temp / "dst/e";
    if (c.before.starts_with("link:")) MakeLink(c.before.substr(5), there);
    if (c.before.starts_with("file:")) temp.WriteFile("dst/e", c.before.substr(5));
    if (c.before == "folder") temp.WriteFile("dst/e/kept", "kept");
    SetLocalTime(temp / "src/e", 2022, 6, 1, 12, 0, c.sourceNewer ? 30 : 0);
    SetLocalTime(there, 2022, 6, 1, 12, 0, c.sourceNewer ? 0 : 30);
    const bool fails = c.before == "folder";
    const JobResult run = RunCopy(temp, [&](RunOptions& o) { o.newerOnly = c.newerOnly; });
    EXPECT_EQ(run.succeeded, !fails) << run.fileList;
    // A file that failed is not among the selected ones.
    EXPECT_TRUE(run.report.starts_with(CopyReport(fails ? 1 : 2, c.copied ? 2 : 1, 2))) << run.report;
    if (c.after.starts_with("link:")) {
        EXPECT_TRUE(IsSymlink(there));
        EXPECT_EQ(LinkText(there), c.after.substr(5));
    } else if (c.after.starts_with("file:")) {
        EXPECT_EQ(TempDir::ReadFile(there), c.after.substr(5));
    } else {
        EXPECT_EQ(TreeOf(there), std::vector<std::string>{"kept"});
    }
    EXPECT_EQ(TempDir::ReadFile(temp / "outside/secret"), "untouched");
    EXPECT_EQ(TreeOf(temp / "dst").size(), fails ? 3u : 2u);  // no temporary left
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileCopyLinkReplaceTest,
    ::testing::Values(LinkReplaceCase{"OlderLink", "link:old", true, true, true, "link:target"},
                      LinkReplaceCase{"NewerLinkStays", "link:old", true, false, false, "link:old"},
                      LinkReplaceCase{"NewerLinkReplacedWithoutTheDateCheck", "link:old", false, false, true,
                                      "link:target"},
                      LinkReplaceCase{"LinkToAFolderOutside", "link:../outside", false, true, true, "link:target"},
                      LinkReplaceCase{"File", "file:old", false, true, true, "link:target"},
                      LinkReplaceCase{"NewerFileStays", "file:old", true, false, false, "file:old"},
                      LinkReplaceCase{"FolderIsNeverReplaced", "folder", false, true, false, "folder"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FileCopyLinkCopyTest, SynchronizeRemovesLinksGoneFromTheSourceAsFiles) {
    TempDir temp;
    MakeLinkTree(temp);
    ASSERT_TRUE(RunCopy(temp, Mirror).succeeded);
    for (const char* link : {"to-folder", "dangling", "sub/up"}) fs::remove(temp / ("src/" + std::string(link)));
    fs::remove_all(temp / "src/sub/empty");
    const JobResult sync = RunCopy(temp, NewerOnlyMirror);
    ASSERT_TRUE(sync.succeeded) << sync.fileList;
    const int left = LinkTreeEntries - 3;
    EXPECT_EQ(sync.report, SyncReport(left, 0, left, 1, 3, 1, 0));
    ExpectAsCpMakesIt(temp);
    EXPECT_EQ(TreeOf(temp / "outside"), std::vector<std::string>{"secret"});
}

// ---- owners ----

// Owners of other users on files, a link and folders; set-user and
// set-group files, which keep those bits only behind their owner.
void MakeOwnedTree(const TempDir& temp) {
    SetLocalTime(temp.WriteFile("src/theirs", "1234's"), 2021, 1, 1, 0, 0, 0);
    SetLocalTime(temp.WriteFile("src/setuid", "runs as 1234"), 2021, 1, 1, 0, 0, 1);
    SetLocalTime(temp.WriteFile("src/setgid", "runs as 5678"), 2021, 1, 1, 0, 0, 2);
    SetLocalTime(temp.WriteFile("src/home/mine", "in their folder"), 2021, 1, 1, 0, 0, 3);
    MakeLink("theirs", temp / "src/their-link");
    temp.MakeDir("src/home/empty");
    for (const char* entry : {"theirs", "setuid", "setgid", "their-link", "home", "home/mine", "home/empty"}) {
        ASSERT_EQ(::lchown((temp / ("src/" + std::string(entry))).c_str(), 1234, 5678), 0) << entry;
    }
    SetMode(temp / "src/setuid", 04755);
    SetMode(temp / "src/setgid", 02750);
    SetLocalTime(temp / "src/their-link", 2021, 1, 1, 0, 0, 4);
    SetLocalTime(temp / "src/home/empty", 2021, 1, 1, 0, 0, 5);
    SetLocalTime(temp / "src/home", 2021, 1, 1, 0, 0, 6);
    SetLocalTime(temp / "src", 2021, 1, 1, 0, 0, 7);
}

TEST(FileCopyOwnerTest, RootKeepsOwnersAndSetIdBitsAsCpMakesThem) {
    QV_REQUIRE(fstest::RunningAsRoot(), "needs root to give files to other users");
    TempDir temp;
    MakeOwnedTree(temp);
    const JobResult run = RunCopy(temp);
    ASSERT_TRUE(run.succeeded) << run.fileList;
    ExpectAsCpMakesIt(temp);
    EXPECT_EQ(ModeOf(temp / "dst/setuid"), 04755u);

    // Replaced copies are given the owner again.
    SetLocalTime(temp.WriteFile("src/theirs", "changed"), 2022, 1, 1, 0, 0, 0);
    ASSERT_EQ(::lchown((temp / "src/theirs").c_str(), 1234, 5678), 0);
    SetMode(temp / "src/theirs", 06711);
    SetLocalTime(temp / "src", 2021, 1, 1, 0, 0, 7);
    const JobResult again = RunCopy(temp, NewerOnly);
    ASSERT_TRUE(again.succeeded);
    EXPECT_EQ(again.report, CopyReport(5, 1, 5));
    ExpectAsCpMakesIt(temp);
}

// Another user keeps no owner and the group only where he belongs to it;
// a set-id bit goes with what was not kept, so no copy runs as someone it
// does not belong to.
TEST(FileCopyOwnerTest, AnotherUserKeepsWhatHeMayAndDropsSetIdBitsWithTheRest) {
    QV_REQUIRE(fstest::RunningAsRoot(), "needs root to act as nobody");
    TempDir temp;
    temp.WriteFile("src/own-group", "nogroup");
    temp.WriteFile("src/root-group", "root's group");
    GiveTreeToNobody(temp);
    ASSERT_EQ(::chown((temp / "src/root-group").c_str(), 65534, 0), 0);
    SetMode(temp / "src/own-group", 06755);
    SetMode(temp / "src/root-group", 06755);
    const int status = RunAsNobody([&] { return RunCopy(temp).succeeded ? 0 : 1; });
    ASSERT_EQ(status, 0);
    struct stat own {}, root {};
    ASSERT_EQ(::lstat((temp / "dst/own-group").c_str(), &own), 0);
    ASSERT_EQ(::lstat((temp / "dst/root-group").c_str(), &root), 0);
    EXPECT_EQ(own.st_uid, 65534u);
    EXPECT_EQ(own.st_gid, 65534u);
    EXPECT_EQ(own.st_mode & 07777, 06755u);
    EXPECT_EQ(root.st_uid, 65534u);
    EXPECT_EQ(root.st_gid, 65534u);
    EXPECT_EQ(root.st_mode & 07777, 04755u);
}

// ---- extended attributes and access lists ----

void SetAttribute(const std::string& path, const std::string& name, const std::string& value) {
    ASSERT_EQ(::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0) << path << " " << name;
}

// An access list in the kernel's own form: version 2, then (tag,
// permissions, id) entries in tag order.
std::string AccessList(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
    std::string list;
    const auto put = [&list](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) list += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return list;
}

// user::rw- user:1234:r-- group::r-- mask::r-- other::---, and the same as
// the default of a folder.
const std::string ListFor1234 =
    AccessList({{0x01, 6, 0xFFFFFFFF}, {0x02, 4, 1234}, {0x04, 4, 0xFFFFFFFF}, {0x10, 4, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}});

TEST(FileCopyAttributeTest, AttributesAndAccessListsAreKeptAsCpKeepsThem) {
    TempDir temp;
    const std::string labelled = temp.WriteFile("src/labelled", "with labels");
    SetAttribute(labelled, "user.xdg.tags", "important,日本語");
    SetAttribute(labelled, "user.empty", "");
    SetAttribute(labelled, "user.binary", std::string("\0\x01\xff", 3));
    const std::string shared = temp.WriteFile("src/shared", "for 1234 too");
    SetAttribute(shared, "system.posix_acl_access", ListFor1234);
    temp.WriteFile("src/plain", "none");
    temp.MakeDir("src/inherits");
    SetAttribute(temp / "src/inherits", "system.posix_acl_default", ListFor1234);
    SetAttribute(temp / "src/inherits", "user.folder", "a folder's label");
    if (fstest::RunningAsRoot()) SetAttribute(labelled, "trusted.backup", "root's own");
    for (const char* entry : {"labelled", "shared", "plain", "inherits", ""}) {
        SetLocalTime(temp / ("src/" + std::string(entry)), 2023, 2, 3, 4, 5, 6);
    }
    const JobResult run = RunCopy(temp);
    ASSERT_TRUE(run.succeeded) << run.fileList;
    ExpectAsCpMakesIt(temp);
    const auto copied = Describe(temp / "dst");
    EXPECT_NE(copied.at("labelled").find("[user.xdg.tags=important,日本語]"), std::string::npos);
    EXPECT_NE(copied.at("shared").find("system.posix_acl_access"), std::string::npos);
    EXPECT_EQ(copied.at("plain").find("["), std::string::npos);
}

// ---- every kind of entry in one tree ----

void MakeSocket(const std::string& path) {
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path) << path;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    ASSERT_EQ(bound, 0) << path;
}

void MakeNode(const std::string& path, mode_t mode, dev_t device = 0) {
    ASSERT_EQ(::mknod(path.c_str(), mode, device), 0) << path << ": " << std::strerror(errno);
}

void MakeHardLink(const std::string& existing, const std::string& path) {
    ASSERT_EQ(::link(existing.c_str(), path.c_str()), 0) << path;
}

// One entry of the tree: its path below src, and how it is made there.
struct KindRow {
    const char* path;
    std::function<void(const TempDir&, const std::string&)> make;
    bool folder = false;
    bool rootOnly = false;  // only root may make it
};

const std::vector<KindRow>& KindRows() {
    static const std::vector<KindRow> rows = {
        {"folder", [](const TempDir& t, const std::string&) { t.MakeDir("src/folder"); }, true},
        {"folder/inner", [](const TempDir& t, const std::string&) { t.WriteFile("src/folder/inner", "inner"); }},
        {"empty", [](const TempDir& t, const std::string&) { t.MakeDir("src/empty"); }, true},
        {"deep", [](const TempDir& t, const std::string&) { t.MakeDir("src/deep"); }, true},
        {"deep/empty", [](const TempDir& t, const std::string&) { t.MakeDir("src/deep/empty"); }, true},
        {"file", [](const TempDir& t, const std::string&) { t.WriteFile("src/file", "content"); }},
        {"to-file", [](const TempDir&, const std::string& at) { MakeLink("file", at); }},
        {"to-folder", [](const TempDir&, const std::string& at) { MakeLink("folder", at); }},
        {"dangling", [](const TempDir&, const std::string& at) { MakeLink("nowhere/at/all", at); }},
        // One inode of three names, in three folders.
        {"hard-a", [](const TempDir& t, const std::string&) { t.WriteFile("src/hard-a", "one inode"); }},
        {"folder/hard-b", [](const TempDir& t, const std::string& at) { MakeHardLink(t / "src/hard-a", at); }},
        {"deep/hard-c", [](const TempDir& t, const std::string& at) { MakeHardLink(t / "src/hard-a", at); }},
        {"labelled",
         [](const TempDir& t, const std::string& at) {
             t.WriteFile("src/labelled", "with a label");
             SetAttribute(at, "user.xdg.tags", "kept");
         }},
        {"shared",
         [](const TempDir& t, const std::string& at) {
             t.WriteFile("src/shared", "for 1234 too");
             SetAttribute(at, "system.posix_acl_access", ListFor1234);
         }},
        {"setuid",
         [](const TempDir& t, const std::string& at) {
             t.WriteFile("src/setuid", "runs as its owner");
             SetMode(at, 04755);
         }},
        {"theirs",
         [](const TempDir& t, const std::string& at) {
             t.WriteFile("src/theirs", "1234's");
             ASSERT_EQ(::lchown(at.c_str(), 1234, 5678), 0);
         },
         false, true},
        {"pipe", [](const TempDir&, const std::string& at) { MakeNode(at, S_IFIFO | 0640); }},
        {"socket", [](const TempDir&, const std::string& at) { MakeSocket(at); }},
        {"null", [](const TempDir&, const std::string& at) { MakeNode(at, S_IFCHR | 0620, makedev(1, 3)); }, false,
         true},
    };
    return rows;
}

// Makes every row this process may make, each with an old time of its own
// (folders last, deepest first), and returns how many entries the run
// counts as files: every name that is no folder.
int MakeKindTree(const TempDir& temp) {
    int files = 0;
    std::vector<std::string> folders;
    for (const KindRow& row : KindRows()) {
        if (row.rootOnly && !fstest::RunningAsRoot()) continue;
        const std::string at = temp / ("src/" + std::string(row.path));
        row.make(temp, at);
        if (row.folder) {
            folders.insert(folders.begin(), at);
        } else {
            ++files;
        }
    }
    int second = 0;
    for (const KindRow& row : KindRows()) {
        const std::string at = temp / ("src/" + std::string(row.path));
        if (!row.folder && fs::exists(fs::symlink_status(at))) SetLocalTime(at, 2020, 4, 5, 6, 7, second++, 4242);
    }
    folders.push_back(temp / "src");
    for (const std::string& folder : folders) SetLocalTime(folder, 2019, 1, 2, 3, 4, second++, 99);
    return files;
}

TEST(FileCopyKindTreeTest, EveryKindIsCopiedAsCpMakesItAndAnUnchangedRunCopiesNothing) {
    TempDir temp;
    const int files = MakeKindTree(temp);
    // What a list and a dry run show is what the copy does.
    const JobResult list = RunCopy(temp, [](RunOptions& o) { o.listOnly = true; });
    const JobResult dry = RunCopy(temp, [](RunOptions& o) { o.dryRun = true; });
    EXPECT_FALSE(fs::exists(temp / "dst"));
    const JobResult run = RunCopy(temp);
    ASSERT_TRUE(run.succeeded) << run.fileList;
    EXPECT_EQ(run.report, CopyReport(files, files, files));
    EXPECT_EQ(list.fileList, run.fileList);
    EXPECT_EQ(dry.fileList, run.fileList);
    EXPECT_NE(run.fileList.find(temp / "src/deep/hard-c\r\n"), std::string::npos);
    ExpectAsCpMakesIt(temp);

    // Nothing changed: nothing is copied, and the names of one inode stay one.
    const JobResult again = RunCopy(temp, NewerOnly);
    ASSERT_TRUE(again.succeeded) << again.fileList;
    EXPECT_EQ(again.report, CopyReport(files, 0, files));
    ExpectAsCpMakesIt(temp);

    // Copied again whole, every entry is replaced by one like it.
    const JobResult whole = RunCopy(temp);
    ASSERT_TRUE(whole.succeeded) << whole.fileList;
    EXPECT_EQ(whole.report, CopyReport(files, files, files));
    ExpectAsCpMakesIt(temp);
    for (const std::string& entry : TreeOf(temp / "dst")) EXPECT_EQ(entry.find(".qvtmp"), std::string::npos) << entry;
}

TEST(FileCopyKindTreeTest, SynchronizeFollowsLinksNamesAndEmptyFoldersGoneFromTheSource) {
    TempDir temp;
    const int files = MakeKindTree(temp);
    ASSERT_TRUE(RunCopy(temp, Mirror).succeeded);
    for (const char* gone : {"to-file", "dangling", "folder/hard-b", "pipe"}) {
        ASSERT_TRUE(fs::remove(temp / ("src/" + std::string(gone)))) << gone;
    }
    ASSERT_TRUE(fs::remove(temp / "src/deep/empty"));
    ASSERT_TRUE(fs::remove(temp / "src/empty"));
    const JobResult sync = RunCopy(temp, NewerOnlyMirror);
    ASSERT_TRUE(sync.succeeded) << sync.fileList;
    const int left = files - 4;
    EXPECT_EQ(sync.report, SyncReport(left, 0, left, 2, 4));
    ExpectAsCpMakesIt(temp);
}

// Another user may make FIFOs and sockets but no device node: that one is
// reported, the others are copied.
TEST(FileCopyKindTreeTest, DeviceNodeOfAnotherUserIsAReportedFailure) {
    QV_REQUIRE(fstest::RunningAsRoot(), "needs root to make a device node and act as nobody");
    TempDir temp;
    temp.WriteFile("src/file", "f");
    MakeNode(temp / "src/null", S_IFCHR | 0666, makedev(1, 3));
    MakeNode(temp / "src/pipe", S_IFIFO | 0644);
    GiveTreeToNobody(temp);
    const int status = RunAsNobody([&] {
        const JobResult run = RunCopy(temp);
        if (run.succeeded) return 1;
        if (run.report != CopyReport(2, 2, 3) + FailureSection(1, 0, 0, 0)) return 2;
        return run.fileList.find("Failed : " + (temp / "src/null")) == std::string::npos ? 3 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(TreeOf(temp / "dst"), (std::vector<std::string>{"file", "pipe"}));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(temp / "dst/pipe")));
}

// Many names of many inodes in several folders, copied by many threads at
// once: each inode's names are one inode again, whichever copy came first.
TEST(FileCopyKindTreeTest, NamesOfOneInodeStayOneUnderManyThreads) {
    TempDir temp;
    const int inodes = 60;
    for (int i = 0; i < inodes; ++i) {
        const std::string name = "f" + std::to_string(i);
        const std::string first = temp.WriteFile("src/a/" + name, "content " + std::to_string(i));
        temp.MakeDir("src/b");
        temp.MakeDir("src/c/deeper");
        MakeHardLink(first, temp / ("src/b/" + name));
        MakeHardLink(first, temp / ("src/c/deeper/" + name));
    }
    for (const bool newerOnly : {false, false, true}) {
        const JobResult run = RunCopy(temp, [&](RunOptions& o) {
            o.workerThreads = 8;
            o.newerOnly = newerOnly;
        });
        ASSERT_TRUE(run.succeeded) << run.fileList;
        EXPECT_EQ(run.report, CopyReport(3 * inodes, newerOnly ? 0 : 3 * inodes, 3 * inodes));
        ExpectAsCpMakesIt(temp);
    }
    struct stat info {};
    ASSERT_EQ(::lstat((temp / "dst/c/deeper/f7").c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 3u);
}

// The first name's copy fails: the next name makes the copy itself.
TEST(FileCopyKindTreeTest, NameAfterAFailedFirstCopyIsCopied) {
    TempDir temp;
    const std::string first = temp.WriteFile("src/a", "v0");
    MakeHardLink(first, temp / "src/b");
    struct HookScope {
        ~HookScope() { FolderHandle::SetContentWrittenHook({}); }
    } scope;
    // Written during every round of the copy of "a" alone: that copy fails.
    FolderHandle::SetContentWrittenHook([&](const std::string& name, int round) {
        if (name != "a") return;
        std::ofstream(first, std::ios::app) << "+" << round;
    });
    const JobResult run = RunCopy(temp);
    EXPECT_FALSE(run.succeeded);
    EXPECT_EQ(run.report, CopyReport(1, 1, 2) + FailureSection(1, 0, 0, 0));
    EXPECT_EQ(TreeOf(temp / "dst"), std::vector<std::string>{"b"});
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/b"), "v0+1+2");
}

// A re-run after one change in a wide tree: the folders before it are
// finished while the run has changed nothing, the one that changes and those
// after it once it has. Every destination folder must end with its source
// folder's time, however its entries changed.
struct FolderTimeCase {
    const char* name;
    bool mirror;
    std::function<void(const TempDir&)> change;
    // The destination folders get their times back after the change, so
    // only what the run itself does there moves them.
    bool destinationTimesKept = false;
};

void PutFolderTimes(const TempDir& temp, const std::string& side) {
    for (int folder = 0; folder < 30; ++folder) {
        SetLocalTime(temp / (side + "/f" + std::to_string(folder)), 2018, 1, 1, 0, folder, 0, 4242);
    }
}

std::map<std::string, std::string> FolderTimes(const std::string& root) {
    std::map<std::string, std::string> times;
    for (const auto& entry : fs::directory_iterator(root)) {
        struct stat info {};
        if (entry.is_directory() && ::lstat(entry.path().c_str(), &info) == 0) {
            times[entry.path().filename()] = TimeText(info.st_mtim);
        }
    }
    return times;
}

class FileCopyFolderTimeTest : public ::testing::TestWithParam<FolderTimeCase> {};

TEST_P(FileCopyFolderTimeTest, EveryFolderEndsWithItsSourceTime) {
    TempDir temp;
    for (int folder = 0; folder < 30; ++folder) {
        for (const char* file : {"a", "b", "c"}) {
            SetLocalTime(temp.WriteFile("src/f" + std::to_string(folder) + "/" + file, file), 2019, 1, 1, 0, 0, 0);
        }
    }
    PutFolderTimes(temp, "src");
    ASSERT_TRUE(RunCopy(temp).succeeded);
    const FolderTimeCase& c = GetParam();
    struct HookScope {
        ~HookScope() { FolderHandle::SetContentWrittenHook({}); }
    } scope;
    c.change(temp);
    PutFolderTimes(temp, "src");
    if (c.destinationTimesKept) PutFolderTimes(temp, "dst");
    RunCopy(temp, c.mirror ? NewerOnlyMirror : NewerOnly);
    EXPECT_EQ(FolderTimes(temp / "dst"), FolderTimes(temp / "src"));
    EXPECT_EQ(TreeOf(temp / "dst"), TreeOf(temp / "src"));
}

INSTANTIATE_TEST_SUITE_P(
    AfterOneChange, FileCopyFolderTimeTest,
    ::testing::Values(
        FolderTimeCase{"NewerFileInTheLastFolder", false,
                       [](const TempDir& t) { SetLocalTime(t.WriteFile("src/f29/a", "newer"), 2020, 1, 1, 0, 0, 0); }},
        FolderTimeCase{"NewFileInAMiddleFolder", false, [](const TempDir& t) { t.WriteFile("src/f15/new", "new"); }},
        FolderTimeCase{"DestinationOnlyFileRemoved", true, [](const TempDir& t) { t.WriteFile("dst/f20/extra", "x"); }, true},
        FolderTimeCase{"StaleTemporaryRemoved", false,
                       [](const TempDir& t) { t.WriteFile("dst/f25/.a.qvtmp-AbC123", "partial"); }, true},
        FolderTimeCase{"FolderTimeMovedByHand", false,
                       [](const TempDir& t) { SetLocalTime(t / "dst/f10", 2030, 1, 1, 0, 0, 0); }},
        FolderTimeCase{"CopyThatFailed", false,
                       [](const TempDir& t) {
                           const std::string changing = t.WriteFile("src/f12/a", "newer");
                           SetLocalTime(changing, 2020, 1, 1, 0, 0, 0);
                           // Written during every round of its copy: the copy fails.
                           FolderHandle::SetContentWrittenHook([changing](const std::string& name, int round) {
                               if (name == "a") std::ofstream(changing, std::ios::app) << round;
                           });
                       }}),
    [](const ::testing::TestParamInfo<FolderTimeCase>& info) { return std::string(info.param.name); });

}  // namespace
