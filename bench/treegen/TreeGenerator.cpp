/*
 * Writes a tree of files with pseudo-random sizes and content, and later rewrites some of them or
 * adds new ones. One generator state feeds both the sizes and the places in a shared pool from
 * which content is cut, so results depend on the seed and on the order of calls. Make lays out the
 * tree; Change and AddOrphans then find its small files again by their extension and take them in
 * sorted order.
 */
#include "TreeGenerator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPoolSize = 4 * 1024 * 1024;

// The extension keeps the large .bin files out of Change and AddOrphans. Added orphans also end in
// .dat, so later calls count them as small files.
bool IsSmallFile(const fs::directory_entry& entry) {
    return entry.is_regular_file() && entry.path().extension() == ".dat";
}

}  // namespace

// A zero state would stay zero through every shift and xor, so seed 0 is replaced by a fixed
// value.
TreeGenerator::TreeGenerator(std::uint64_t seed) : state_(seed == 0 ? 0x9E3779B97F4A7C15ull : seed), pool_(kPoolSize) {
    for (char& byte : pool_) {
        byte = static_cast<char>(Next() >> 56);
    }
}

std::uint64_t TreeGenerator::Next() {
    // xorshift64*: fast, and the same sequence for the same seed everywhere.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    // Only the result is multiplied; the state keeps its value from before, which the next call
    // goes on from.
    return state_ * 0x2545F4914F6CDD1Dull;
}

// Index 237 gives a2/b3/c7.
std::string TreeGenerator::LeafFolder(int index) {
    return "a" + std::to_string(index / 100) + "/b" + std::to_string(index / 10 % 10) + "/c" +
           std::to_string(index % 10);
}

// With depth 50, index 52 gives c1/l1/l2 and index 50 gives c1 alone. Depth must not be zero.
std::string TreeGenerator::ChainFolder(int index, int depth) {
    std::string folder = "c" + std::to_string(index / depth);
    for (int level = 1; level <= index % depth; ++level) {
        folder += "/l" + std::to_string(level);
    }
    return folder;
}

// The folder, relative to the root, that holds the folder-th folder's files;
// empty for the root itself.
std::string TreeGenerator::FolderOf(int index, const Shape& shape) {
    switch (shape.Spread) {
    case Layout::Flat:
        return {};
    case Layout::Deep:
        return ChainFolder(index % shape.Folders, shape.Depth);
    case Layout::Tree:
        break;
    }
    // Files go round the folders in turn: with 400 folders, file 401 lands in the same folder as
    // file 1. Folders must be above zero here and for the deep layout.
    return LeafFolder(index % shape.Folders);
}

void TreeGenerator::WriteRandomFile(const std::string& path, std::uint64_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path);
    }
    std::uint64_t left = size;
    while (left > 0) {
        // At most half the pool per chunk, so that even a full chunk has many possible offsets. A
        // 5 MiB file is written as 2, 2 and 1 MiB.
        const std::uint64_t chunk = std::min<std::uint64_t>(left, kPoolSize / 2);
        // The largest offset is the pool size less the chunk, so the read ends within the pool.
        const std::uint64_t offset = Next() % (kPoolSize - chunk + 1);
        if (std::fwrite(pool_.data() + offset, 1, chunk, file) != chunk) {
            std::fclose(file);
            throw std::runtime_error("cannot write " + path);
        }
        left -= chunk;
    }
    // Closing writes out what is still buffered, so a full disk may show up only here.
    if (std::fclose(file) != 0) {
        throw std::runtime_error("cannot write " + path);
    }
}

void TreeGenerator::Make(const std::string& root, const Shape& shape) {
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(48);
    // Checked before anything is created; otherwise the unsigned subtraction for the size range
    // below would wrap.
    if (shape.MinSize > shape.MaxSize) {
        throw std::runtime_error("the smallest size exceeds the largest");
    }
    fs::create_directories(root);
    for (int folder = 0; folder < shape.Folders; ++folder) {
        fs::create_directories(fs::path(root) / FolderOf(folder, shape));
    }
    for (int index = 0; index < shape.Files; ++index) {
        char name[32];
        std::snprintf(name, sizeof name, "f%07d.dat", index);
        const std::string folder = FolderOf(index, shape);
        const std::string path = root + "/" + (folder.empty() ? name : folder + "/" + name);
        // The added 1 makes MaxSize itself possible and keeps the divisor above zero when both
        // sizes are equal.
        WriteRandomFile(path, shape.MinSize + Next() % (shape.MaxSize - shape.MinSize + 1));
        // Set after writing, which would otherwise leave the current time. The remainder spreads
        // the files over one day, one second apart.
        fs::last_write_time(path, past - std::chrono::seconds(index % 86400));
    }
    for (int index = 0; index < shape.BigFiles; ++index) {
        const std::string path = root + "/big" + std::to_string(index) + ".bin";
        WriteRandomFile(path, shape.BigSize);
        fs::last_write_time(path, past);
    }
}

std::vector<std::string> TreeGenerator::SmallFiles(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (IsSmallFile(entry)) {
            files.push_back(entry.path().string());
        }
    }
    // Directory iteration has no fixed order. Sorting makes the same files be picked, and given
    // the same random values, on each run.
    std::sort(files.begin(), files.end());
    return files;
}

int TreeGenerator::Step(int percent) {
    if (percent <= 0 || percent > 100) {
        throw std::runtime_error("percent must lie in 1..100");
    }
    // Whole-number division: 5 gives every 20th file, 30 every 3rd, and anything above 50 gives 1,
    // so every file.
    return 100 / percent;
}

int TreeGenerator::Change(const std::string& root, int percent) {
    const int step = Step(percent);
    const std::vector<std::string> files = SmallFiles(root);
    int changed = 0;
    for (std::size_t index = 0; index < files.size(); index += step) {
        // The size is read before the file is opened and emptied. It grows by 1 to 512 bytes, so
        // it always differs from the old one.
        WriteRandomFile(files[index], fs::file_size(files[index]) + 1 + Next() % 512);
        ++changed;
    }
    return changed;
}

int TreeGenerator::AddOrphans(const std::string& root, int percent) {
    const int step = Step(percent);
    // The list is complete before the first orphan is written, so new files are not picked up by
    // this loop.
    const std::vector<std::string> files = SmallFiles(root);
    int added = 0;
    for (std::size_t index = 0; index < files.size(); index += step) {
        fs::path folder = fs::path(files[index]).parent_path();
        // True for the 10th, 20th and so on, which go into orphans9, orphans19 and further
        // folders.
        if (added % 10 == 9) {
            folder /= "orphans" + std::to_string(added);
            fs::create_directories(folder);
        }
        WriteRandomFile((folder / ("orphan" + std::to_string(added) + ".dat")).string(),
                        1024 + Next() % (63 * 1024));
        ++added;
    }
    return added;
}
