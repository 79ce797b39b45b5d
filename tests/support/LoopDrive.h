#pragma once

// A disk of a kernel file system on a loop device: a sparse image file in a
// temporary folder, attached with losetup, formatted and mounted for the
// life of the object. Needs root and the kind's mkfs.

#include <cstdint>
#include <string>

#include "support/TempDir.h"

namespace fstest {

class LoopDrive {
public:
    enum class Kind { Ext4, Xfs, Btrfs };

    // `sizeMiB` 0 takes the smallest size the kind formats (XFS about 300 MiB).
    explicit LoopDrive(Kind kind, std::uint64_t sizeMiB = 0);
    ~LoopDrive();  // unmounts, detaches the device, removes the image
    LoopDrive(const LoopDrive&) = delete;
    LoopDrive& operator=(const LoopDrive&) = delete;

    bool Ok() const { return mounted_; }
    // What was missing or failed when not mounted (for QV_REQUIRE).
    const std::string& Missing() const { return missing_; }
    const std::string& Path() const { return mountPoint_; }

    static std::uint64_t SmallestMiB(Kind kind);

private:
    bool Attach(const std::string& image);
    bool Format(Kind kind);

    TempDir folder_;
    std::string mountPoint_;
    std::string device_;
    std::string missing_;
    bool mounted_ = false;
};

}  // namespace fstest
