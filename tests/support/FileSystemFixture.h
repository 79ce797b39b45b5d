#pragma once

// Helpers that build the odd corners of a real tree for the file-system
// tests: FIFOs, links, modes, nanosecond times, a tiny tmpfs, and running a
// step as an unprivileged user.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace fstest {

inline void MakeFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; }

inline void MakeLink(const std::string& target, const std::string& link) {
    std::filesystem::create_symlink(target, link);
}

inline void SetMode(const std::string& path, unsigned mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; }

inline unsigned ModeOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

inline bool IsSymlink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

inline void SetMtime(const std::string& path, long seconds, long nanoseconds) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

inline struct timespec MtimeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

// Every name in a folder, hidden ones included: shows a leftover temporary file.
inline std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// A file system mounted at `path` for the life of the object, where the
// system lets us mount.
class ScopedMount {
public:
    ScopedMount(const char* source, const std::string& path, const char* type, unsigned long flags,
                const std::string& options)
        : path_(path) {
        std::filesystem::create_directories(path);
        mounted_ = ::mount(source, path.c_str(), type, flags, options.empty() ? nullptr : options.c_str()) == 0;
    }
    ~ScopedMount() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

// A tmpfs of `kilobytes` at `path`.
class SmallTmpfs : public ScopedMount {
public:
    SmallTmpfs(const std::string& path, int kilobytes)
        : ScopedMount("tmpfs", path, "tmpfs", 0, "size=" + std::to_string(kilobytes) + "k") {}
};

// `source` seen again at `path` (a bind mount).
class BindMount : public ScopedMount {
public:
    BindMount(const std::string& source, const std::string& path)
        : ScopedMount(source.c_str(), path, nullptr, MS_BIND, "") {}
};

constexpr uid_t NobodyId = 65534;

// Makes this process the user "nobody" with no group of root's left, so that
// permission bits stop it as they stop any user; false when it may not.
inline bool BecomeNobody() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(NobodyId) == 0 && ::setuid(NobodyId) == 0;
}

enum class ChildUser {
    Same,    // the child runs as this process does
    Nobody,  // as "nobody" when this process is root; without root it already lacks root's privileges
};

// Runs `step` in a child process and returns its exit status (the step's
// result), or -1 when the child did not exit normally or could not become
// "nobody" (the step's result must therefore stay below 255).
inline int RunInChild(const std::function<int()>& step, ChildUser user = ChildUser::Same) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (user == ChildUser::Nobody && ::geteuid() == 0 && !BecomeNobody()) ::_exit(255);
        ::_exit(step());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

inline int RunAsNobody(const std::function<int()>& step) { return RunInChild(step, ChildUser::Nobody); }

// A test-name-safe form of a case's text, numbered so that names stay unique.
inline std::string CaseName(const std::string& text, std::size_t index) {
    std::string name = "c" + std::to_string(index) + "_";
    for (const unsigned char c : text) name += std::isalnum(c) ? static_cast<char>(c) : '_';
    return name;
}

inline bool RunningAsRoot() { return ::geteuid() == 0; }

// CI runs as root on a machine that mounts: there, a test whose needs are not
// met fails instead of passing over what it should have shown.
inline bool InContinuousIntegration() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

}  // namespace fstest

// Ends the test when `condition` does not hold: skipped on a developer's
// machine, failed under CI. `what` says what was missing.
#define QV_REQUIRE(condition, what)                                           \
    do {                                                                      \
        if (!(condition)) {                                                   \
            if (fstest::InContinuousIntegration()) FAIL() << "needed: " << what; \
            GTEST_SKIP() << what;                                             \
        }                                                                     \
    } while (0)

namespace fstest {

// Lets "nobody" walk into the test tree and own `paths`.
inline void HandToNobody(const TempDir& dir, std::initializer_list<std::string> paths) {
    ::chmod(dir.Path().c_str(), 0755);
    for (const std::string& path : paths) ASSERT_EQ(::chown(path.c_str(), NobodyId, NobodyId), 0) << path;
}

// Hands the whole test tree to "nobody" (the folder above it becomes
// passable), so that a child running as nobody can use all of it.
inline void GiveTreeToNobody(const TempDir& dir) {
    ::chmod(dir.Path().c_str(), 0755);
    ::chown(dir.Path().c_str(), NobodyId, NobodyId);
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(dir.Path(), error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        ::lchown(it->path().c_str(), NobodyId, NobodyId);
    }
}

// A tree "t" that "nobody" owns except for one file: t/b/rootsfile stays
// root's (nobody cannot change it), t/c/mine is nobody's. Returns the path of t.
inline std::string MakeTreeWithForeignFile(const TempDir& dir) {
    dir.WriteFile("t/b/rootsfile", "r");
    dir.WriteFile("t/c/mine", "m");
    HandToNobody(dir, {dir / "t", dir / "t/b", dir / "t/c", dir / "t/c/mine"});
    return dir / "t";
}

}  // namespace fstest
