#include "app/DestinationFileSystem.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Descriptor.h"
#include "app/MountTable.h"

namespace {

constexpr std::int64_t Second = 1000000000;
constexpr std::uint64_t FatLargestFile = 0xFFFFFFFFull;  // 4 GiB less one byte

// Which mount a descriptor is on. The unique mount id (Linux 6.8 on) is never
// given twice; the older one may be given again to a later mount, so the
// device goes into the key too.
#ifndef STATX_MNT_ID
#define STATX_MNT_ID 0x00001000U
#endif
#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

struct MountKey {
    std::uint64_t device = 0;
    std::uint64_t mountId = 0;
    bool operator<(const MountKey& other) const {
        return device != other.device ? device < other.device : mountId < other.mountId;
    }
};

MountKey KeyOf(int fd) {
    struct statx info {};
    MountKey key;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID | STATX_MNT_ID_UNIQUE, &info) != 0) return key;
    key.device = (static_cast<std::uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
    if (info.stx_mask & (STATX_MNT_ID | STATX_MNT_ID_UNIQUE)) key.mountId = info.stx_mnt_id;
    return key;
}

bool OneOf(const std::string& type, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        if (type == name) return true;
    }
    return false;
}

bool IsFatType(const std::string& type) {
    return OneOf(type, {"vfat", "msdos", "fat", "umsdos", "fuse.fusefat", "fuseblk.fusefat"});
}

bool IsExFatType(const std::string& type) { return OneOf(type, {"exfat", "fuse.exfat", "fuseblk.exfat"}); }

bool IsNetworkType(const std::string& type) {
    return OneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs"});
}

std::string ProbeSuffix() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator(std::random_device{}());
    std::string suffix(6, 'a');
    for (char& c : suffix) c = letters[generator() % (sizeof letters - 1)];
    return suffix;
}

// The granularity that a time set to an odd second and 123456789 ns shows
// when read back.
std::int64_t GranularityOfReadBack(const struct timespec& set, const struct timespec& got) {
    if (got.tv_nsec != 0) {
        std::int64_t step = 1;
        while (step < Second && got.tv_nsec % (step * 10) == 0) step *= 10;
        return step;
    }
    return got.tv_sec == set.tv_sec ? Second : 2 * Second;
}

}  // namespace

DestinationFileSystem& DestinationFileSystem::Of(int folderFd) {
    static std::mutex mutex;
    static std::map<MountKey, std::unique_ptr<DestinationFileSystem>> known;
    const MountKey key = KeyOf(folderFd);
    const std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<DestinationFileSystem>& slot = known[key];
    if (!slot) {
        slot.reset(new DestinationFileSystem());
        slot->LearnFromType(MountTable::TypeOf(folderFd));
        // FAT is known whole from its type.
        if (!IsLocalPosixType(slot->type_) && !IsFatType(slot->type_)) slot->Probe(folderFd);
    }
    return *slot;
}

bool DestinationFileSystem::IsLocalPosixType(const std::string& type) {
    return OneOf(type, {"ext2", "ext3", "ext4", "xfs", "btrfs", "tmpfs", "ramfs", "f2fs", "zfs", "jfs", "reiserfs",
                        "overlay", "bcachefs", "nilfs2"});
}

std::int64_t DestinationFileSystem::GranularityOfType(const std::string& type) {
    if (IsFatType(type)) return 2 * Second;
    if (IsExFatType(type) || IsNetworkType(type) || OneOf(type, {"fuse", "fuseblk", "fuse.ntfs-3g"})) return Second;
    if (OneOf(type, {"ntfs", "ntfs3"})) return 100;
    return 1;
}

void DestinationFileSystem::LearnFromType(const std::string& type) {
    type_ = type;
    granularityNs_ = GranularityOfType(type);
    // FAT's two seconds and a share's second are what the type is known for;
    // a probe on a share would only see the server's own file system.
    fixedGranularity_ = IsFatType(type) || IsNetworkType(type);
    if (IsFatType(type) || IsExFatType(type)) {
        windowsNames_ = ignoresCase_ = true;
        keepsModes_ = false;
    }
    if (IsFatType(type)) largestFile_ = FatLargestFile;
    renamesFolders_ = !OneOf(type, {"fuse.fusefat", "fuseblk.fusefat"});
}

// Each answer the probe cannot get leaves what the type said.
void DestinationFileSystem::Probe(int folderFd) {
    const std::string suffix = ProbeSuffix();
    const std::string name = ".qvcase.qvtmp-" + suffix;
    Descriptor file(::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.Get() < 0) return;
    struct stat info {};
    if (::fchmod(file.Get(), 0640) != 0 || ::fstat(file.Get(), &info) != 0 || (info.st_mode & 0777) != 0640) {
        keepsModes_ = false;
    }
    const struct timespec set = {1700000001, 123456789};
    const struct timespec times[2] = {set, set};
    if (!fixedGranularity_ && ::futimens(file.Get(), times) == 0 && ::fstat(file.Get(), &info) == 0) {
        granularityNs_ = GranularityOfReadBack(set, info.st_mtim);
    }
    file.Reset();
    // Nothing had the upper-case name before (the suffix is fresh), so
    // finding it is the case-blind lookup. Its inode number is no proof:
    // exfat-fuse gives each lookup a number of its own.
    struct stat other {};
    const std::string upper = ".QVCASE.qvtmp-" + suffix;
    ignoresCase_ = ::fstatat(folderFd, upper.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0 || ignoresCase_;
    ::unlinkat(folderFd, name.c_str(), 0);

    const std::string colon = ".qv:.qvtmp-" + suffix;
    Descriptor odd(::openat(folderFd, colon.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (odd.Get() >= 0) {
        odd.Reset();
        ::unlinkat(folderFd, colon.c_str(), 0);
    } else if (errno != EEXIST) {
        windowsNames_ = true;
    }
}

bool DestinationFileSystem::BreaksWindowsNames(const std::string& name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::strchr("<>:\"/\\|?*", c) != nullptr) return true;
    }
    return name.back() == '.' || name.back() == ' ';
}

bool DestinationFileSystem::RefusesName(const std::string& name) const {
    return windowsNames_ && BreaksWindowsNames(name);
}

bool DestinationFileSystem::ModeChangeMayFail(int error) const {
    if (error == ENOSYS || error == EOPNOTSUPP) return true;
    return error == EPERM && !keepsModes_;
}
