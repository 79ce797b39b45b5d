#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// What the file system a copy lands on can hold and do, learnt once per
// mounted file system and kept for the process: a USB drive's FAT, exFAT or
// NTFS (often through a FUSE driver), a network share or a local disk.
//
// Local POSIX disks (ext4, xfs, btrfs, tmpfs...) are taken as they are and
// never probed. Any other is probed once in the first folder asked about: a
// small file of this program's temporary naming is made there, given a mode
// and a time, looked up in another letter case, and a name with a ":" is
// tried; all of it is removed at once. Where the probe cannot write, the
// type alone decides.
//
// What the copy code finds out on the way (the kernel refusing an anonymous
// file, a no-replace rename, a hard link or a clone) is remembered here too, so that
// it is tried and refused once, not once a file.
class DestinationFileSystem {
public:
    // The file system that holds the open folder `folderFd`. Never fails:
    // what cannot be learnt counts as a local disk's behaviour. The object
    // lives as long as the process; safe from several threads.
    static DestinationFileSystem& Of(int folderFd);

    const std::string& Type() const { return type_; }
    // A local POSIX disk (ext4, xfs, btrfs, tmpfs...), taken as it is.
    bool IsLocalPosix() const { return IsLocalPosixType(type_); }
    // How coarse modification times are kept, in nanoseconds (1: exact, up
    // to 2,000,000,000 on FAT).
    std::int64_t TimeGranularityNs() const { return granularityNs_; }
    // Whether a file's permission bits stay as set (FAT, exFAT and NTFS
    // without a user mapping keep none).
    bool KeepsModes() const { return keepsModes_; }
    // Whether names that differ only in letter case name one entry.
    bool IgnoresCase() const { return ignoresCase_; }
    // Whether a folder keeps its entries when it is renamed: fusefat loses
    // them (the folder arrives empty), so no folder may be moved there.
    bool RenamesFolders() const { return renamesFolders_; }
    // The largest file it holds, in bytes.
    std::uint64_t LargestFile() const { return largestFile_; }
    // Whether `name` is one the file system cannot hold: on one that keeps
    // Windows names, any of < > : " / \ | ? *, a control character, or a
    // trailing dot or blank (Windows drops those, so the file could never be
    // opened there by its name).
    bool RefusesName(const std::string& name) const;
    // Whether a mode change that failed with `error` only says that the file
    // system keeps no modes, so the copy stands as it is.
    bool ModeChangeMayFail(int error) const;

    // Learnt on the way by the copy code.
    std::atomic<bool> anonymousFilesRefused{false};
    std::atomic<bool> noReplaceRenameRefused{false};
    std::atomic<bool> hardLinksRefused{false};
    std::atomic<bool> clonesRefused{false};

    // What the type alone says (the tests and a failed probe use these).
    static std::int64_t GranularityOfType(const std::string& type);
    static bool IsLocalPosixType(const std::string& type);
    // Whether `name` breaks the Windows naming rules above.
    static bool BreaksWindowsNames(const std::string& name);

    DestinationFileSystem(const DestinationFileSystem&) = delete;
    DestinationFileSystem& operator=(const DestinationFileSystem&) = delete;

private:
    DestinationFileSystem() = default;
    void LearnFromType(const std::string& type);
    void Probe(int folderFd);

    std::string type_;
    std::int64_t granularityNs_ = 1;
    bool keepsModes_ = true;
    bool ignoresCase_ = false;
    bool windowsNames_ = false;
    bool fixedGranularity_ = false;  // the type decides it; no probe needed
    std::uint64_t largestFile_ = UINT64_MAX;
    bool renamesFolders_ = true;
};
