#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The folders and file sizes of a tree, read before any clock starts, so that
// the files can be made again elsewhere without looking at the source.
class SourcePlan {
public:
    struct Folder {
        std::string Path;  // relative to the root; empty for the root itself
        std::vector<std::string> Names;
        std::vector<std::uint64_t> Sizes;
    };

    // Folders in pre-order: every folder after its parent.
    static SourcePlan Read(const std::string& root);

    const std::vector<Folder>& Folders() const { return folders_; }
    std::uint64_t FileCount() const;

private:
    std::vector<Folder> folders_;
};
