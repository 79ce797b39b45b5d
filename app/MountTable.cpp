#include "app/MountTable.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <sstream>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "app/Descriptor.h"

namespace {

// mountinfo writes a blank, a tab, a line break and a backslash in a path as
// an octal escape (\040, \011, \012, \134).
std::string Unescape(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Whether `path` is `folder` or lies below it.
bool IsAtOrBelow(const std::string& path, const std::string& folder) {
    if (folder == "/") return !path.empty() && path.front() == '/';
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// `path` (at or below `from`) moved to below `to`.
std::string Rebase(const std::string& path, const std::string& from, const std::string& to) {
    const std::string rest = from == "/" ? path : path.substr(from.size());
    if (rest.empty() || rest == "/") return to;
    return to == "/" ? rest : to + rest;
}

int ReadAll(const char* path, std::string& out) {
    Descriptor file(::open(path, O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) return errno;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        out.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::vector<MountTable::Mount> MountTable::Parse(const std::string& text) {
    std::vector<Mount> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Mount mount;
        std::string device, root, point;
        if (!(fields >> mount.id >> mount.parent >> device >> root >> point)) continue;
        if (std::sscanf(device.c_str(), "%u:%u", &mount.major, &mount.minor) != 2) continue;
        mount.root = Unescape(root);
        mount.point = Unescape(point);
        // Optional fields end at a lone "-"; the type and the source follow.
        std::string field;
        while (fields >> field && field != "-") {
        }
        if (field == "-" && fields >> mount.type >> mount.source) mount.source = Unescape(mount.source);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

namespace {

// The mount `path` is reached through: the deepest mount point above it,
// the last one listed where several are stacked on one place.
const MountTable::Mount* MountThrough(const std::vector<MountTable::Mount>& mounts, const std::string& path) {
    const MountTable::Mount* through = nullptr;
    for (const MountTable::Mount& mount : mounts) {
        if (IsAtOrBelow(path, mount.point) && (!through || mount.point.size() >= through->point.size())) {
            through = &mount;
        }
    }
    return through;
}

// Where `mount` lies as its file system has it, when its parent mount is of
// the file system (major, minor): perhaps seen at another place. Empty
// when it is not.
std::string OwnPlaceOf(const MountTable::Mount& mount,
                       const std::unordered_map<int, const MountTable::Mount*>& byId, unsigned major,
                       unsigned minor) {
    const auto parent = byId.find(mount.parent);
    if (parent == byId.end()) return {};
    const MountTable::Mount& above = *parent->second;
    if (above.major != major || above.minor != minor || !IsAtOrBelow(mount.point, above.point)) return {};
    return Rebase(mount.point, above.point, above.root);
}

}  // namespace

bool MountTable::HoldsMount(const std::vector<Mount>& mounts, const std::string& path, unsigned major,
                            unsigned minor, bool countItself) {
    const auto inside = [countItself](const std::string& point, const std::string& folder) {
        return IsAtOrBelow(point, folder) && (countItself || point != folder);
    };
    const Mount* through = MountThrough(mounts, path);
    if (!through) return false;
    if (countItself && path == through->point) return true;
    const bool sameFileSystem = through->major == major && through->minor == minor;
    const std::string own = Rebase(path, through->point, through->root);

    std::unordered_map<int, const Mount*> byId;
    for (const Mount& mount : mounts) byId[mount.id] = &mount;
    for (const Mount& mount : mounts) {
        if (&mount == through || IsAtOrBelow(through->point, mount.point)) continue;  // the mounts above it
        // Below the folder as this process sees it.
        if (inside(mount.point, path)) return true;
        if (!sameFileSystem) continue;
        // Below the folder as its file system has it.
        const std::string place = OwnPlaceOf(mount, byId, major, minor);
        if (!place.empty() && inside(place, own)) return true;
    }
    return false;
}

int MountTable::CheckFolder(int folderFd, bool countItself) {
    struct stat info {};
    if (::fstat(folderFd, &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return 0;
    char target[PATH_MAX + 1];
    const std::string link = "/proc/self/fd/" + std::to_string(folderFd);
    const ssize_t length = ::readlink(link.c_str(), target, PATH_MAX);
    if (length < 0) return errno;
    const std::string path(target, static_cast<std::size_t>(length));
    // A folder no longer in the tree, or outside this process's view.
    if (path.empty() || path.front() != '/') return 0;
    std::string text;
    if (const int error = ReadAll("/proc/self/mountinfo", text); error != 0) return error;
    const std::vector<Mount> mounts = Parse(text);
    if (mounts.empty()) return EIO;
    return HoldsMount(mounts, path, major(info.st_dev), minor(info.st_dev), countItself) ? EBUSY : 0;
}

int MountTable::CheckEntry(int parentFd, const std::string& name) {
    Descriptor folder(::openat(parentFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.Get() < 0) return (errno == ENOTDIR || errno == ELOOP || errno == ENOENT) ? 0 : errno;
    return CheckFolder(folder.Get(), true);
}

int MountTable::CheckPath(const std::string& path, bool countItself) {
    Descriptor folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) return (errno == ENOTDIR || errno == ENOENT) ? 0 : errno;
    return CheckFolder(folder.Get(), countItself);
}

bool MountTable::IsMountPoint(const std::string& path) {
    std::string text;
    if (ReadAll("/proc/self/mountinfo", text) != 0) return false;
    for (const Mount& mount : Parse(text)) {
        if (mount.point == path) return true;
    }
    return false;
}

std::string MountTable::TypeOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {};
    std::string text;
    if (ReadAll("/proc/self/mountinfo", text) != 0) return {};
    for (const Mount& mount : Parse(text)) {
        if (mount.major == major(info.st_dev) && mount.minor == minor(info.st_dev)) return mount.type;
    }
    return {};
}
