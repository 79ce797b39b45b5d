#pragma once

// A USB drive's file system through its FUSE driver, as a desktop mounts
// one: exFAT (exfat-fuse), NTFS (ntfs-3g, also with windows_names, which
// refuses the names Windows cannot open) and FAT32 (fusefat). The image is a
// sparse file in a temporary folder; exfat-fuse wants a block device, so its
// image goes on a loop device.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ExternalCommand.h"
#include "support/TempDir.h"

namespace fstest {

enum class DriveKind { ExFat, Ntfs, NtfsWindowsNames, Fat32 };

class FuseDrive {
public:
    explicit FuseDrive(DriveKind kind, std::uint64_t sizeMiB = 128)  // makes the image, mounts it
        : mountPoint_(folder_ / "drive") {
        const std::string image = folder_ / "drive.img";
        if (const std::string missing = MissingPrograms(ProgramsOf(kind)); !missing.empty()) {
            missing_ = "programs missing: " + missing;
            return;
        }
        if (!MakeSparseFile(image, sizeMiB << 20)) {
            missing_ = "cannot make the image " + image;
            return;
        }
        std::filesystem::create_directories(mountPoint_);
        if (!Step(FormatCommand(kind, image))) return;
        std::string from = image;
        if (kind == DriveKind::ExFat) {
            std::string output;
            if (RunProgram({"losetup", "-f", "--show", image}, &output) != 0) {
                missing_ = "no loop device (root needed): " + output;
                return;
            }
            loopDevice_ = output.substr(0, output.find('\n'));
            from = loopDevice_;
        }
        if (!Step(MountCommand(kind, from))) return;
        mounted_ = IsMountPoint(mountPoint_);
        if (!mounted_) missing_ = "the drive did not appear at " + mountPoint_;
    }
    ~FuseDrive() {  // unmounts, removes the image
        Unmount(mountPoint_);
        if (!loopDevice_.empty()) RunProgram({"losetup", "-d", loopDevice_});
    }
    FuseDrive(const FuseDrive&) = delete;
    FuseDrive& operator=(const FuseDrive&) = delete;

    bool Ok() const { return mounted_; }                      // mounted
    const std::string& Missing() const { return missing_; }   // what is missing when not (for QV_REQUIRE)
    const std::string& Path() const { return mountPoint_; }  // the mount point

private:
    static std::vector<std::string> ProgramsOf(DriveKind kind) {
        switch (kind) {
        case DriveKind::ExFat: return {"mkfs.exfat", "mount.exfat-fuse", "losetup", "fusermount"};
        case DriveKind::Ntfs:
        case DriveKind::NtfsWindowsNames: return {"mkntfs", "ntfs-3g", "fusermount"};
        case DriveKind::Fat32: break;
        }
        return {"mkfs.vfat", "fusefat", "fusermount"};
    }

    static std::vector<std::string> FormatCommand(DriveKind kind, const std::string& image) {
        switch (kind) {
        case DriveKind::ExFat: return {"mkfs.exfat", image};
        case DriveKind::Ntfs:
        case DriveKind::NtfsWindowsNames: return {"mkntfs", "-F", "-Q", image};
        case DriveKind::Fat32: break;
        }
        return {"mkfs.vfat", "-F", "32", image};
    }

    std::vector<std::string> MountCommand(DriveKind kind, const std::string& from) const {
        switch (kind) {
        case DriveKind::ExFat: return {"mount.exfat-fuse", from, mountPoint_};
        case DriveKind::Ntfs: return {"ntfs-3g", from, mountPoint_};
        case DriveKind::NtfsWindowsNames: return {"ntfs-3g", "-o", "windows_names", from, mountPoint_};
        case DriveKind::Fat32: break;
        }
        return {"fusefat", "-o", "rw+", from, mountPoint_};
    }

    bool Step(const std::vector<std::string>& command) {
        std::string output;
        if (RunProgram(command, &output) == 0) return true;
        missing_ = command[0] + " failed: " + output;
        return false;
    }

    TempDir folder_;
    std::string mountPoint_;
    std::string loopDevice_;
    std::string missing_;
    bool mounted_ = false;
};

}  // namespace fstest
