/*
 * Builds a disk in steps that each need the one before: sparse image, loop device, file system,
 * mount. The first step that fails puts its reason in missing_ and the constructor returns
 * normally, so the destructor still runs; mounted_ and device_ tell it how much there is to undo.
 */
#include "support/LoopDrive.h"

#include <sys/mount.h>

#include <filesystem>

#include "support/ExternalCommand.h"

namespace fstest {

namespace {

struct KindFacts {
    const char* type;
    const char* mkfs;
    std::uint64_t smallestMiB;
};

KindFacts FactsOf(LoopDrive::Kind kind) {
    switch (kind) {
    case LoopDrive::Kind::Xfs: return {"xfs", "mkfs.xfs", 300};
    case LoopDrive::Kind::Btrfs: return {"btrfs", "mkfs.btrfs", 128};
    case LoopDrive::Kind::Ext4: break;
    }
    return {"ext4", "mkfs.ext4", 8};
}

// Without a newline, find gives npos and the whole text comes back.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

std::uint64_t LoopDrive::SmallestMiB(Kind kind) { return FactsOf(kind).smallestMiB; }

LoopDrive::LoopDrive(Kind kind, std::uint64_t sizeMiB) : mountPoint_(folder_ / "drive") {
    const KindFacts facts = FactsOf(kind);
    if (const std::string missing = MissingPrograms({"losetup", facts.mkfs}); !missing.empty()) {
        missing_ = "programs missing: " + missing;
        return;
    }
    const std::string image = folder_ / "drive.img";
    // Raises a size that is too small: Ext4 with 0 becomes 8 MiB, and 8 << 20 is 8388608 bytes.
    const std::uint64_t size = std::max(sizeMiB, facts.smallestMiB);
    if (!MakeSparseFile(image, size << 20)) {
        missing_ = "cannot make the image " + image;
        return;
    }
    if (!Attach(image) || !Format(kind)) return;
    std::filesystem::create_directories(mountPoint_);
    if (::mount(device_.c_str(), mountPoint_.c_str(), facts.type, 0, nullptr) != 0) {
        missing_ = std::string("cannot mount ") + facts.type + " from " + device_ + " (root needed)";
        return;
    }
    mounted_ = true;
}

LoopDrive::~LoopDrive() {
    if (mounted_) Unmount(mountPoint_);
    // Comes after the unmount, which frees the device, and before folder_ removes the image.
    if (!device_.empty()) RunProgram({"losetup", "-d", device_});
}

bool LoopDrive::Attach(const std::string& image) {
    std::string output;
    if (RunProgram({"losetup", "-f", "--show", image}, &output) != 0) {
        missing_ = "no loop device (root needed): " + FirstLine(output);
        return false;
    }
    // Set before formatting, so that a failed mkfs still gets its device detached. The newline
    // after the name would spoil the path.
    device_ = FirstLine(output);
    return true;
}

bool LoopDrive::Format(Kind kind) {
    const KindFacts facts = FactsOf(kind);
    std::vector<std::string> command = {facts.mkfs, "-q"};
    // -m 0 keeps no blocks back for root, which would count on a disk this small.
    if (kind == Kind::Ext4) command.insert(command.end(), {"-F", "-m", "0"});
    command.push_back(device_);
    std::string output;
    if (RunProgram(command, &output) != 0) {
        missing_ = std::string(facts.mkfs) + " failed: " + FirstLine(output);
        return false;
    }
    return true;
}

}  // namespace fstest
