#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes the benchmark's source tree and later changes it, the same way for
// the same seed: files of random size and content spread over folders, plus a
// few large files in the root.
class TreeGenerator {
public:
    // How the files are spread over folders.
    enum class Layout {
        Tree,  // leaf folders three levels deep: a<n/100>/b<n/10%10>/c<n%10>
        Flat,  // every file in the root itself
        Deep,  // chains c<k>/l1/l2/... of Depth levels, files on every level
    };

    struct Shape {
        int Files = 20000;
        int Folders = 400;
        std::uint64_t MinSize = 1024;
        std::uint64_t MaxSize = 64 * 1024;
        int BigFiles = 4;
        std::uint64_t BigSize = 32ull * 1024 * 1024;
        Layout Spread = Layout::Tree;
        int Depth = 50;
    };

    explicit TreeGenerator(std::uint64_t seed);

    // Creates the tree under root (which may exist) with every file dated two
    // days back, so that a later change always moves a file's time.
    void Make(const std::string& root, const Shape& shape);
    // Rewrites percent of the small files (every n-th in name order) with new
    // content of another size, dated now. Returns how many were changed.
    int Change(const std::string& root, int percent);
    // Adds percent as many new files as there are small files, beside every
    // n-th one; every tenth goes into a new folder of its own. Returns the count.
    int AddOrphans(const std::string& root, int percent);

private:
    std::uint64_t Next();
    void WriteRandomFile(const std::string& path, std::uint64_t size);
    static std::string LeafFolder(int index);
    static std::string ChainFolder(int index, int depth);
    static std::string FolderOf(int index, const Shape& shape);
    static std::vector<std::string> SmallFiles(const std::string& root);
    static int Step(int percent);

    std::uint64_t state_;
    std::vector<char> pool_;
};
