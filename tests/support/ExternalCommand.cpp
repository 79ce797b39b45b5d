/*
 * Runs and stops outside programs for the tests, and makes files and full file systems by direct
 * system calls. RunProgram and StartProgram both go through Spawn, which resolves a bare name with
 * FindProgram; the first waits for the process, while the second hands its id to the caller, who
 * passes it to StopProgram. MakeAllocatedFile and HasAllocatedFileMarks agree on the mark offsets
 * through MarkPlaces. Unmount relies on IsMountPoint to decide whether there is anything to do.
 */
#include "support/ExternalCommand.h"
#include <cstdio>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/MountTable.h"

extern char** environ;

namespace fstest {

namespace {

constexpr long FuseMagic = 0x65735546;

// The check for a regular file matters because access with X_OK also succeeds on a folder that may
// be entered. stat follows links, so a link to a program counts.
bool IsExecutable(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Folders from PATH come first and so win over the fixed ones. Empty entries, which a shell would
// take as the current folder, are dropped; a folder listed twice is merely searched twice.
std::vector<std::string> SearchFolders() {
    std::vector<std::string> folders;
    const char* path = std::getenv("PATH");
    std::stringstream list(path != nullptr ? path : "");
    for (std::string folder; std::getline(list, folder, ':');) {
        if (!folder.empty()) folders.push_back(folder);
    }
    for (const char* system : {"/usr/local/sbin", "/usr/sbin", "/sbin", "/usr/bin", "/bin"}) folders.push_back(system);
    return folders;
}

// Starts the program with its standard output and error on `logFd`.
pid_t Spawn(const std::vector<std::string>& arguments, int logFd) {
    if (arguments.empty()) return -1;
    // A name with a slash is taken as a path and not looked up; if it does not exist, posix_spawn
    // reports that.
    const std::string program =
        arguments[0].find('/') != std::string::npos ? arguments[0] : FindProgram(arguments[0]);
    if (program.empty()) return -1;
    std::vector<char*> argv;
    // The pointers refer to the caller's strings, so `arguments` must stay unchanged until the
    // spawn call returns.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A tool that asks a question reads an end of file here instead of waiting for an answer.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 do not inherit close-on-exec, so the program keeps descriptors 1 and
    // 2 while `logFd` itself closes when it starts.
    posix_spawn_file_actions_adddup2(&actions, logFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, logFd, STDERR_FILENO);
    pid_t process = -1;
    const int error = ::posix_spawn(&process, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? process : -1;
}

// Waits for the process and reaps it, starting over when a signal interrupts the wait. A process
// ended by a signal has no exit status and gives -1.
int ExitStatusOf(pid_t process) {
    int status = 0;
    while (::waitpid(process, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsFuse(const std::string& path) {
    struct statfs info {};
    return ::statfs(path.c_str(), &info) == 0 && info.f_type == FuseMagic;
}

}  // namespace

std::string FindProgram(const std::string& name) {
    for (const std::string& folder : SearchFolders()) {
        const std::string candidate = folder + "/" + name;
        if (IsExecutable(candidate)) return candidate;
    }
    return {};
}

std::string MissingPrograms(const std::vector<std::string>& programs) {
    std::string missing;
    for (const std::string& program : programs) {
        if (FindProgram(program).empty()) missing += (missing.empty() ? "" : " ") + program;
    }
    return missing;
}

int RunProgram(const std::vector<std::string>& arguments, std::string* output) {
    // An unnamed file: nothing to clean up, and no daemon keeps a pipe open.
    const int logFd = ::open(std::filesystem::temp_directory_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (logFd < 0) return -1;
    const pid_t process = Spawn(arguments, logFd);
    const int status = process < 0 ? -1 : ExitStatusOf(process);
    if (output != nullptr) {
        output->clear();
        char buffer[4096];
        ssize_t got = 0;
        // The child wrote through the same open file and moved its shared offset to the end; pread
        // with its own offset reads from the start regardless. When nothing was started, `output`
        // ends up empty.
        for (off_t offset = 0; (got = ::pread(logFd, buffer, sizeof buffer, offset)) > 0; offset += got) {
            output->append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(logFd);
    return status;
}

pid_t StartProgram(const std::vector<std::string>& arguments, const std::string& logFile) {
    const int logFd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (logFd < 0) return -1;
    const pid_t process = Spawn(arguments, logFd);
    ::close(logFd);
    return process;
}

void StopProgram(pid_t process) {
    // Zero or a negative id must not reach kill, which would signal a whole process group or, for
    // -1, every process it may.
    if (process <= 0) return;
    ::kill(process, SIGTERM);
    // Up to 100 checks 10 ms apart, about one second. The waitpid that sees the end also reaps the
    // process.
    for (int wait = 0; wait < 100; ++wait) {
        int status = 0;
        if (::waitpid(process, &status, WNOHANG) == process) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(process, SIGKILL);
    ExitStatusOf(process);
}

// Without O_TRUNC an existing file keeps its content up to `bytes`; a shorter one is extended by a
// hole.
bool MakeSparseFile(const std::string& path, std::uint64_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool made = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    // close stands first so that the descriptor is released even when ftruncate failed.
    return ::close(fd) == 0 && made;
}

namespace {

// For 1000 bytes and the four-byte mark the offsets are 0, 500 and 996. From 16 bytes on the marks
// do not overlap; below four the last offset is negative and the write fails.
std::vector<off_t> MarkPlaces(std::uint64_t bytes) {
    const off_t size = static_cast<off_t>(bytes);
    const off_t mark = static_cast<off_t>(AllocatedFileMark.size());
    return {0, size / 2, size - mark};
}

}  // namespace

bool MakeAllocatedFile(const std::string& path, std::uint64_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // posix_fallocate also sets the file's size. Once it or a mark fails, `made` keeps the
    // remaining writes from running.
    bool made = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes)) == 0;
    for (const off_t at : MarkPlaces(bytes)) {
        made = made && ::pwrite(fd, AllocatedFileMark.data(), AllocatedFileMark.size(), at) ==
                           static_cast<ssize_t>(AllocatedFileMark.size());
    }
    return ::close(fd) == 0 && made;
}

// The exact size is compared as well as the marks, so a copy cut short or grown fails. Bytes
// between the marks are not looked at.
bool HasAllocatedFileMarks(const std::string& path, std::uint64_t bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool same = ::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) == bytes;
    for (const off_t at : MarkPlaces(bytes)) {
        std::string read(AllocatedFileMark.size(), '\0');
        same = same && ::pread(fd, read.data(), read.size(), at) == static_cast<ssize_t>(read.size()) &&
               read == AllocatedFileMark;
    }
    ::close(fd);
    return same;
}

bool FillFileSystem(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Reserving the space is quick where the file system can; the writes
    // after it take what is left (and all of it where it cannot).
    const std::uint64_t free = FreeBytes(folder);
    // Leaves the last 1 MiB to the writes: with 10 MiB free, 9 are reserved. The result is ignored
    // because the loop below fills whatever remains either way.
    if (free > (1u << 20)) (void)::fallocate(fd, 0, 0, static_cast<off_t>(free - (1u << 20)));
    const std::string block(1 << 16, 'f');
    bool full = false;
    // Starts behind the reserved space, or at 0 when nothing was reserved. A block taken only in
    // part moves the offset by that part, and the next write then meets the error that ends the
    // loop.
    for (off_t offset = ::lseek(fd, 0, SEEK_END); !full;) {
        const ssize_t written = ::pwrite(fd, block.data(), block.size(), offset);
        if (written > 0) {
            offset += written;
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        // Some drivers say full with another error (fusefat: EACCES).
        full = written < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || FreeBytes(folder) == 0);
        break;
    }
    // The system may hand out what it held back only on the flush.
    const bool synced = ::fsync(fd) == 0 || errno == ENOSPC || FreeBytes(folder) == 0;
    return ::close(fd) == 0 && full && synced;
}

std::uint64_t FreeBytes(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return 0;
    // f_bavail leaves out the blocks kept for root. It counts in units of f_frsize: 256 blocks of
    // 4096 bytes are 1 MiB.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

void Unmount(const std::string& path) {
    if (!IsMountPoint(path)) return;
    if (IsFuse(path) && RunProgram({"fusermount", "-u", path}) == 0) return;
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Only a busy mount is worth another try; any other error ends the attempts. After 20
        // tries 50 ms apart, the detach below removes it from the tree at once and lets the kernel
        // finish when the last user is gone.
        if (::umount2(path.c_str(), 0) == 0 || errno != EBUSY) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::umount2(path.c_str(), MNT_DETACH);
}

bool IsMountPoint(const std::string& path) {
    std::ifstream table("/proc/self/mountinfo");
    const std::string text((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
    for (const MountTable::Mount& mount : MountTable::Parse(text)) {
        // The comparison is exact text against the kernel's table, so `path` has to be absolute
        // and without a trailing slash.
        if (mount.point == path) return true;
    }
    return false;
}

}  // namespace fstest
