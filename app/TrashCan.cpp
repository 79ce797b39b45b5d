#include "app/TrashCan.h"

#include "app/DestinationFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "app/FileSystemObject.h"
#include "app/MountTable.h"

namespace {

constexpr const char* InfoSuffix = ".trashinfo";
constexpr std::size_t InfoSuffixLength = 10;
// Clashes beyond this many are not worth another try.
constexpr int MaxClashes = 100000;

std::string Join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Closes a descriptor when the scope ends.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

bool IsRealFolder(const std::string& path, struct stat& info) {
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A trash folder of the user's own: created 0700 when missing, and only
// taken when it is a directory that the user owns. A link is followed only in
// the home trash, which lies in the user's own folders; on a shared disk a
// link could lead anywhere.
bool OwnFolder(const std::string& path, bool followLink) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    const int status = followLink ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    return status == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// files/ and info/ present (never links), writable and on a writable file
// system; `followLink` for the trash folder itself.
bool UsableTrash(const std::string& trash, bool followLink) {
    if (!OwnFolder(trash, followLink)) return false;
    for (const char* part : {"files", "info"}) {
        const std::string folder = Join(trash, part);
        if (!OwnFolder(folder, false)) return false;
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
    }
    struct statvfs fs {};
    return ::statvfs(trash.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) == 0;
}

// Creates every missing folder of `path` (mode 0700, as the trash wants).
void CreateChain(const std::string& path) {
    const std::string parent = FileSystemObject::ParentFolder(path);
    struct stat info {};
    if (!parent.empty() && ::stat(parent.c_str(), &info) != 0) CreateChain(parent);
    ::mkdir(path.c_str(), 0700);
}

// Device of the path, or of its nearest existing folder above it.
bool DeviceOfNearest(std::string path, std::uint64_t& device) {
    while (!path.empty()) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            device = static_cast<std::uint64_t>(info.st_dev);
            return true;
        }
        if (errno != ENOENT) return false;
        path = FileSystemObject::ParentFolder(path);
    }
    return false;
}

// The highest folder above `realFolder` (itself included) on `device`.
std::string TopDirectoryOf(const std::string& realFolder, std::uint64_t device) {
    std::string top = realFolder;
    while (top != "/") {
        const std::string parent = FileSystemObject::ParentFolder(top);
        struct stat info {};
        if (parent.empty() || ::stat(parent.c_str(), &info) != 0) break;
        if (static_cast<std::uint64_t>(info.st_dev) != device) break;
        top = parent;
    }
    return top;
}

std::string DeletionDate() {
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Longest head of `name` that leaves room for a clash number and the info
// suffix within the file system's name limit, cut at a character boundary.
std::string FittingName(const std::string& name) {
    constexpr std::size_t Limit = NAME_MAX - InfoSuffixLength - 8;
    if (name.size() <= Limit) return name;
    std::size_t size = Limit;
    while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
    return name.substr(0, size);
}

bool ValidName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Moves `name` to `target` in files/ unless something is there already.
int RenameNoReplace(int folderFd, const std::string& name, int filesFd, const std::string& target) {
    if (::renameat2(folderFd, name.c_str(), filesFd, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // No support for the flag (or a folder moved into itself, which the plain
    // rename refuses as well). The reserved info name keeps other trashers
    // away from `target`; only a stray entry without info could be there.
    struct stat info {};
    if (::fstatat(filesFd, target.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(folderFd, name.c_str(), filesFd, target.c_str()) == 0 ? 0 : errno;
}

// Reserves a free name with an exclusively created info file, then moves the
// entry under that name: the plain name, else numbered ones from `number`
// on; `number` ends as the one used (1 for the plain name). Nothing is left
// behind when the move fails.
int MoveWithInfo(int folderFd, const std::string& name, const std::string& base, const std::string& trash,
                 const std::string& infoText, int& number) {
    Fd files(::open(Join(trash, "files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    Fd infos(::open(Join(trash, "info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (files.Get() < 0 || infos.Get() < 0) return TrashCan::Unavailable;
    const int first = std::max(number, 2);
    for (int n = 1; n <= first + MaxClashes; n = n == 1 ? first : n + 1) {
        number = n;
        const std::string candidate = n == 1 ? base : TrashCan::NumberedName(base, n);
        const std::string infoName = candidate + InfoSuffix;
        const int fd = ::openat(infos.Get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        int error = WriteAll(fd, infoText) ? 0 : errno;
        if (::close(fd) != 0 && error == 0) error = errno;
        if (error == 0) error = RenameNoReplace(folderFd, name, files.Get(), candidate);
        if (error == 0) return 0;
        ::unlinkat(infos.Get(), infoName.c_str(), 0);
        if (error != EEXIST && error != ENOTEMPTY) return error;
    }
    return EEXIST;
}

}  // namespace

TrashCan::TrashCan() : TrashCan(Environment("HOME"), Environment("XDG_DATA_HOME")) {}

TrashCan::TrashCan(std::string homeFolder, std::string dataHome) {
    // A relative data folder is to be ignored, as for every XDG folder.
    if (dataHome.empty() || dataHome.front() != '/') {
        dataHome = homeFolder.empty() ? std::string() : Join(homeFolder, ".local/share");
    }
    if (!dataHome.empty()) homeTrash_ = Join(dataHome, "Trash");
}

std::string TrashCan::EncodePath(const std::string& path) {
    static const char* const Hex = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                           std::string_view("-_.~!*'()/").find(c) != std::string_view::npos;
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += Hex[byte >> 4];
            encoded += Hex[byte & 15];
        }
    }
    return encoded;
}

std::string TrashCan::NumberedName(const std::string& name, int n) {
    const std::size_t dot = name.rfind('.');
    const std::string number = "." + std::to_string(n);
    if (dot == std::string::npos || dot == 0) return name + number;
    return name.substr(0, dot) + number + name.substr(dot);
}

TrashCan::Place TrashCan::TopDirPlace(const std::string& topDir) const {
    const std::string uid = std::to_string(::getuid());
    // The shared folder counts only as an administrator sets it up: a real
    // directory with the sticky bit, so users cannot remove each other's.
    const std::string shared = Join(topDir, ".Trash");
    struct stat info {};
    if (IsRealFolder(shared, info) && (info.st_mode & S_ISVTX) != 0) {
        const std::string mine = Join(shared, uid);
        if (UsableTrash(mine, false)) return Place{true, mine, topDir};
    }
    const std::string own = Join(topDir, ".Trash-" + uid);
    if (UsableTrash(own, false)) return Place{true, own, topDir};
    return Place{};
}

std::optional<TrashCan::Place> TrashCan::FindPlace(std::uint64_t device, const std::string& folderPath) const {
    std::uint64_t homeDevice = 0;
    if (!homeTrash_.empty() && DeviceOfNearest(homeTrash_, homeDevice) && homeDevice == device) {
        CreateChain(homeTrash_);
        return UsableTrash(homeTrash_, true) ? Place{true, homeTrash_, {}} : Place{};
    }
    char* resolved = ::realpath(folderPath.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    const std::string real = resolved;
    std::free(resolved);
    // A path that no longer leads to that file system says nothing about it.
    struct stat info {};
    if (::stat(real.c_str(), &info) != 0 || static_cast<std::uint64_t>(info.st_dev) != device) return std::nullopt;
    return TopDirPlace(TopDirectoryOf(real, device));
}

std::optional<TrashCan::Place> TrashCan::PlaceFor(std::uint64_t device, const std::string& folderPath) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = places_.find(device);
    if (found != places_.end()) return found->second;
    const std::optional<Place> place = FindPlace(device, folderPath);
    if (place) places_.emplace(device, *place);
    return place;
}

std::string TrashCan::OriginalPath(const Place& place, const std::string& folderPath, const std::string& name) const {
    const FileSystemObject fso;
    const std::string folder = fso.AbsolutePath(folderPath);
    if (place.topDir.empty()) return Join(folder, name);
    // Relative to the top directory, so that a disk mounted elsewhere later
    // still restores to the right place.
    for (const std::string& candidate : {folder, fso.RealPath(folder)}) {
        if (candidate == place.topDir) return name;
        const std::string head = Join(place.topDir, "");
        if (candidate.compare(0, head.size(), head) == 0) return Join(candidate.substr(head.size()), name);
    }
    return Join(folder, name);
}

int TrashCan::MoveToTrash(int folderFd, const std::string& folderPath, const std::string& name) const {
    if (!ValidName(name) || folderPath.empty()) return EINVAL;
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0) return errno;
    struct stat entry {};
    if (::fstatat(folderFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    // A file system mounted on the entry cannot be renamed away, and one
    // mounted inside a folder would go into the trash with it.
    if (entry.st_dev != folder.st_dev) return EXDEV;
    if (S_ISDIR(entry.st_mode)) {
        if (const int mounted = MountTable::CheckEntry(folderFd, name); mounted != 0) return mounted;
        if (!DestinationFileSystem::Of(folderFd).RenamesFolders()) return Unavailable;
    }
    const std::optional<Place> place = PlaceFor(static_cast<std::uint64_t>(folder.st_dev), folderPath);
    // The folder is no longer where its path says.
    if (!place) return ENOENT;
    if (!place->usable) return Unavailable;
    std::string original;
    try {
        original = OriginalPath(*place, folderPath, name);
    } catch (const RuntimeError&) {
        return ENOENT;
    }
    const std::string infoText =
        "[Trash Info]\nPath=" + EncodePath(original) + "\nDeletionDate=" + DeletionDate() + "\n";
    const std::string base = FittingName(name);
    const std::string key = Join(place->trash, base);
    int number = NextNumberFor(key);
    const int result = MoveWithInfo(folderFd, name, base, place->trash, infoText, number);
    if (result == 0 && number > 1) RememberNumber(key, number + 1);
    return result;
}

int TrashCan::NextNumberFor(const std::string& key) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = nextNumbers_.find(key);
    return found == nextNumbers_.end() ? 2 : found->second;
}

void TrashCan::RememberNumber(const std::string& key, int number) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    int& next = nextNumbers_[key];
    next = std::max(next, number);
}

int TrashCan::MoveToTrash(const std::string& path) const {
    const std::string name = FileSystemObject::BaseName(path);
    std::string folder = FileSystemObject::ParentFolder(path);
    if (folder.empty()) folder = ".";
    if (!ValidName(name) || path.find('\0') != std::string::npos) return EINVAL;
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) return errno;
    return MoveToTrash(fd.Get(), folder, name);
}

bool TrashCan::IsAvailableFor(int folderFd, const std::string& folderPath, bool filesOnly) const {
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0) return false;
    // A trash that could take files but would empty the folders moved into it.
    if (!filesOnly && !DestinationFileSystem::Of(folderFd).RenamesFolders()) return false;
    const std::optional<Place> place = PlaceFor(static_cast<std::uint64_t>(folder.st_dev), folderPath);
    return place && place->usable;
}

bool TrashCan::HasTopDirTrash(const std::string& topDir) const {
    const std::string uid = std::to_string(::getuid());
    struct stat info {};
    const std::string shared = Join(topDir, ".Trash");
    if (IsRealFolder(shared, info) && (info.st_mode & S_ISVTX) != 0 && ::lstat(Join(shared, uid).c_str(), &info) == 0) {
        return true;
    }
    return ::lstat(Join(topDir, ".Trash-" + uid).c_str(), &info) == 0;
}

bool TrashCan::CouldTakeFilesOf(int folderFd, const std::string& folderPath) const {
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0) return false;
    return CouldTakeFilesOf(folderFd, static_cast<std::uint64_t>(folder.st_dev), folderPath);
}

// Asked for every destination folder a run enters: the answer for a known
// device takes no call at all.
bool TrashCan::CouldTakeFilesOf(int folderFd, std::uint64_t device, const std::string& folderPath) const {
    std::uint64_t homeDevice = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (const auto found = places_.find(device); found != places_.end()) return found->second.usable;
    }
    // The home trash lies in the user's own folders: made as usual.
    if (!homeTrash_.empty() && DeviceOfNearest(homeTrash_, homeDevice) && homeDevice == device) {
        return IsAvailableFor(folderFd, folderPath, true);
    }
    char* resolved = ::realpath(folderPath.c_str(), nullptr);
    if (!resolved) return false;
    const std::string real = resolved;
    std::free(resolved);
    const std::string topDir = TopDirectoryOf(real, device);
    if (HasTopDirTrash(topDir)) return IsAvailableFor(folderFd, folderPath, true);
    struct statvfs fs {};
    return ::faccessat(AT_FDCWD, topDir.c_str(), W_OK | X_OK, AT_EACCESS) == 0 && ::statvfs(topDir.c_str(), &fs) == 0 &&
           (fs.f_flag & ST_RDONLY) == 0;
}

std::string TrashCan::TrashFolderFor(const std::string& folderPath) const {
    struct stat folder {};
    if (::stat(folderPath.c_str(), &folder) != 0) return {};
    const std::optional<Place> place = PlaceFor(static_cast<std::uint64_t>(folder.st_dev), folderPath);
    return place ? place->trash : std::string();
}
