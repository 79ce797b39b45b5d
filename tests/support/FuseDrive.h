#pragma once

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace fstest {

// A small drive of a Windows file system, mounted through the FUSE driver a
// Debian desktop uses for it, for the life of the object: a sparse image
// file, made by the file system's own mkfs, attached to a loop device where
// the driver wants a block device (so the mount is a "fuseblk" one, as a USB
// stick's is), and mounted at Path(). The destructor unmounts, detaches and
// removes everything.
//
// Needs root, /dev/fuse and the Debian packages exfat-fuse, exfatprogs,
// ntfs-3g, fusefat and dosfstools. When any of it is missing, Ok() is false
// and Missing() says what (for QV_REQUIRE).
class FuseDrive {
public:
    enum class Kind {
        ExFat,             // mkfs.exfat, mount.exfat-fuse
        Ntfs,              // mkntfs, ntfs-3g
        NtfsWindowsNames,  // the same with -o windows_names
        Fat32,             // mkfs.vfat -F 32, fusefat -o rw+
    };

    explicit FuseDrive(Kind kind, int megabytes = 64);
    ~FuseDrive();
    FuseDrive(const FuseDrive&) = delete;
    FuseDrive& operator=(const FuseDrive&) = delete;

    Kind GetKind() const { return kind_; }
    // The mounted drive's top folder.
    const std::string& Path() const { return point_; }
    bool Ok() const { return mounted_; }
    const std::string& Missing() const { return missing_; }
    static const char* Name(Kind kind);

private:
    bool Prepare(int megabytes);
    bool Mount();

    Kind kind_;
    TempDir dir_;
    std::string image_;
    std::string point_;
    std::string loop_;  // the loop device, when one was attached
    bool mounted_ = false;
    std::string missing_;
};

// Runs a program (no shell) with its output thrown away, or written to the
// file `output`; its exit status, or -1 when it could not be started.
int RunQuietly(const std::vector<std::string>& argv, const std::string& output = {});

}  // namespace fstest
