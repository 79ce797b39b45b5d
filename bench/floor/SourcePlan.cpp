/*
 * Flattens a folder tree into a list that holds, for each folder, file names and sizes at matching
 * indexes. Read starts the recursion at the root, and file system errors leave it as exceptions.
 */
#include "SourcePlan.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Pre-order; the folder is reached by its index because reading the children
// grows the vector.
void ReadFolder(const fs::path& root, const fs::path& relative, std::vector<SourcePlan::Folder>& folders) {
    const std::size_t at = folders.size();
    folders.push_back({relative.empty() ? std::string() : relative.string(), {}, {}});
    std::vector<fs::path> children;
    for (const auto& entry : fs::directory_iterator(root / relative)) {
        const fs::path name = entry.path().filename();
        // Tested first because is_directory and is_regular_file follow links; a linked folder
        // could otherwise lead outside the tree or round in a circle.
        if (entry.is_symlink()) {
            continue;
        }
        if (entry.is_directory()) {
            children.push_back(relative / name);
        } else if (entry.is_regular_file()) {
            folders[at].Names.push_back(name.string());
            folders[at].Sizes.push_back(entry.file_size());
        }
    }
    // Runs after the iterator is gone, so deep trees do not hold one open directory per level.
    for (const fs::path& child : children) {
        ReadFolder(root, child, folders);
    }
}

}  // namespace

SourcePlan SourcePlan::Read(const std::string& root) {
    SourcePlan plan;
    ReadFolder(fs::path(root), fs::path(), plan.folders_);
    return plan;
}

std::uint64_t SourcePlan::FileCount() const {
    std::uint64_t count = 0;
    for (const Folder& folder : folders_) {
        count += folder.Names.size();
    }
    return count;
}
