/*
 * Formats an image file as a small drive, mounts it through a FUSE driver and takes it all down
 * again. The constructor runs Prepare, which checks the needs and makes the image, and then Mount,
 * which attaches a loop device where one is needed and starts the driver. Both record in
 * `missing_` what stopped them, so a caller can say why there is no drive. The destructor works in
 * reverse order, the mount before the loop device.
 */
#include "support/FuseDrive.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fstest {

namespace {

bool Executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// The first of `names` found in the usual program folders, empty when none is.
std::string FindProgram(std::initializer_list<const char*> names) {
    // Names are the outer loop, so an earlier name wins wherever it lies: fusermount3 in /bin is
    // taken before fusermount in /usr/bin. PATH is not consulted.
    for (const char* name : names) {
        for (const char* folder : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
            const std::string path = std::string(folder) + name;
            if (Executable(path)) return path;
        }
    }
    return {};
}

// Whether `point` is listed as a mount point in this process's view.
bool IsMountPoint(const std::string& point) {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, at;
        // The mount point is the fifth field of a mountinfo line. The kernel writes a blank inside
        // a path as an escape, so `point` must not contain one to be found.
        if (fields >> id >> parent >> device >> root >> at && at == point) return true;
    }
    return false;
}

// Gives an empty string when the file is missing or empty, which Mount takes as a failure.
std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

// The first element must be a full path, since posix_spawn does not search PATH. Only standard
// output goes to `output`; errors are dropped. The result is the exit status, or -1 when the
// program did not start or was ended by a signal.
int RunQuietly(const std::vector<std::string>& argv, const std::string& output) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = ::posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* FuseDrive::Name(Kind kind) {
    switch (kind) {
    case Kind::ExFat: return "exFAT";
    case Kind::Ntfs: return "NTFS";
    case Kind::NtfsWindowsNames: return "NTFS with Windows names";
    case Kind::Fat32: return "FAT32";
    }
    return "?";
}

FuseDrive::FuseDrive(Kind kind, int megabytes) : kind_(kind) {
    image_ = dir_ / "drive.img";
    point_ = dir_ / "drive";
    if (!Prepare(megabytes)) return;
    mounted_ = Mount();
    // The general message is used only when Mount has not already named something more exact, such
    // as a missing losetup.
    if (!mounted_ && missing_.empty()) missing_ = std::string("the ") + Name(kind) + " drive would not mount";
}

FuseDrive::~FuseDrive() {
    if (mounted_) {
        const std::string fusermount = FindProgram({"fusermount3", "fusermount"});
        // When the ordinary unmount is refused, for example because a file is still open, the lazy
        // one detaches the drive anyway.
        if (fusermount.empty() || RunQuietly({fusermount, "-u", point_}) != 0) {
            RunQuietly({FindProgram({"umount"}), "-l", point_});
        }
        // The driver ends once the kernel lets the mount go; until then the
        // image is still open.
        for (int i = 0; i < 200 && IsMountPoint(point_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Also needed when the mount failed: Mount may have attached the device before the driver gave
    // up, and it would stay taken after the test.
    if (!loop_.empty()) RunQuietly({FindProgram({"losetup"}), "-d", loop_});
}

bool FuseDrive::Prepare(int megabytes) {
    if (::geteuid() != 0) {
        missing_ = "root (to mount a drive)";
        return false;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        missing_ = "/dev/fuse";
        return false;
    }
    // One row for each kind: the accepted names of the formatting tool and of the driver, and the
    // packages to name when either is not found.
    struct {
        Kind kind;
        std::initializer_list<const char*> mkfs, driver;
        const char* package;
    } const needs[] = {
        {Kind::ExFat, {"mkfs.exfat"}, {"mount.exfat-fuse"}, "exfatprogs and exfat-fuse"},
        {Kind::Ntfs, {"mkntfs", "mkfs.ntfs"}, {"ntfs-3g"}, "ntfs-3g"},
        {Kind::NtfsWindowsNames, {"mkntfs", "mkfs.ntfs"}, {"ntfs-3g"}, "ntfs-3g"},
        {Kind::Fat32, {"mkfs.vfat", "mkfs.fat"}, {"fusefat"}, "dosfstools and fusefat"},
    };
    for (const auto& need : needs) {
        if (need.kind != kind_) continue;
        const std::string mkfs = FindProgram(need.mkfs);
        const std::string driver = FindProgram(need.driver);
        if (mkfs.empty() || driver.empty()) {
            missing_ = std::string("the packages ") + need.package;
            return false;
        }
        // truncate does not create a file, so when it fails the image is made by open first.
        if (::truncate(image_.c_str(), 0) != 0) {
            const int fd = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0) ::close(fd);
        }
        // Grows the image as a hole: 64 megabytes become 67108864 bytes without using the disk.
        // The cast comes before the shift, as an int would overflow from 2048 megabytes on.
        if (::truncate(image_.c_str(), static_cast<off_t>(megabytes) << 20) != 0) {
            missing_ = "room for a drive image";
            return false;
        }
        std::vector<std::string> make = {mkfs};
        // For mkntfs -F forces work on something that is not a block device, here a plain file,
        // and -Q skips clearing the whole volume. For mkfs.fat -F instead picks the FAT size,
        // which would otherwise depend on the size of the image.
        if (kind_ == Kind::Ntfs || kind_ == Kind::NtfsWindowsNames) make.insert(make.end(), {"-F", "-Q"});
        if (kind_ == Kind::Fat32) make.insert(make.end(), {"-F", "32"});
        make.push_back(image_);
        if (RunQuietly(make) != 0) {
            missing_ = mkfs + " failed";
            return false;
        }
        ::mkdir(point_.c_str(), 0755);
        return true;
    }
    return false;
}

bool FuseDrive::Mount() {
    std::string device = image_;
    if (kind_ != Kind::Fat32) {
        // A block device, as a USB stick is (exfat-fuse insists on one).
        const std::string losetup = FindProgram({"losetup"});
        const std::string listed = dir_ / "loop";
        if (losetup.empty()) {
            missing_ = "losetup";
            return false;
        }
        // losetup attaches the image to the first free device and prints its name, such as
        // /dev/loop0, into `listed`. Keeping it in `loop_` is what lets the destructor release it.
        if (RunQuietly({losetup, "-f", "--show", image_}, listed) != 0 || (loop_ = ReadLine(listed)).empty()) {
            missing_ = "a free loop device";
            return false;
        }
        device = loop_;
    }
    std::vector<std::string> mount;
    switch (kind_) {
    case Kind::ExFat: mount = {FindProgram({"mount.exfat-fuse"}), device, point_}; break;
    case Kind::Ntfs: mount = {FindProgram({"ntfs-3g"}), device, point_}; break;
    case Kind::NtfsWindowsNames: mount = {FindProgram({"ntfs-3g"}), "-o", "windows_names", device, point_}; break;
    // fusefat mounts read-only unless it is given rw+.
    case Kind::Fat32: mount = {FindProgram({"fusefat"}), "-o", "rw+", device, point_}; break;
    }
    if (RunQuietly(mount) != 0) return false;
    // The driver carries on in the background, so its launch returning does not prove that the
    // mount is there yet. Waits up to about two seconds for it to appear in the table.
    for (int i = 0; i < 200; ++i) {
        if (IsMountPoint(point_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace fstest
