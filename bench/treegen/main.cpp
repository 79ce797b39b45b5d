// quorvel-treegen make|change|orphans ROOT [--files N] [--folders N]
//                 [--big N] [--big-mib N] [--percent N] [--seed N]
//                 [--layout tree|flat|deep] [--depth N] [--min-kib N] [--max-kib N]
// --layout flat puts every file in ROOT; --layout deep makes chains of --depth
// folders (--folders counts every level of every chain); --max-kib 0 makes
// empty files.
#include <cstdio>
#include <exception>
#include <string>

#include "TreeGenerator.h"

namespace {

// Returns 2, so a caller can tell a wrong command line from a run that failed, which ends with 1.
int Usage() {
    std::fputs("usage: quorvel-treegen make|change|orphans ROOT [--files N] [--folders N] [--big N] "
               "[--big-mib N] [--percent N] [--seed N] [--layout tree|flat|deep] [--depth N] [--min-kib N] "
               "[--max-kib N]\n",
               stderr);
    return 2;
}

// Writes `layout` only on an exact match. On other text it returns false and leaves the value
// alone, and main then prints the usage.
bool ReadLayout(const std::string& text, TreeGenerator::Layout& layout) {
    if (text == "tree") {
        layout = TreeGenerator::Layout::Tree;
    } else if (text == "flat") {
        layout = TreeGenerator::Layout::Flat;
    } else if (text == "deep") {
        layout = TreeGenerator::Layout::Deep;
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return Usage();
    }
    const std::string command = argv[1];
    const std::string root = argv[2];
    TreeGenerator::Shape shape;
    int percent = 5;
    unsigned long long seed = 1;
    try {
        // Options are read as name and value pairs. The condition keeps argv[index + 1] in range,
        // so a last name without a value ends the loop unread and is left to the parity check
        // below.
        for (int index = 3; index + 1 < argc; index += 2) {
            const std::string name = argv[index];
            // Handled before the number conversion, because its value is a word and std::stoull
            // would throw on it.
            if (name == "--layout") {
                if (!ReadLayout(argv[index + 1], shape.Spread)) {
                    return Usage();
                }
                continue;
            }
            // A value that is no number, or is too large, throws here and ends in the catch below
            // with 1 instead of the usage text.
            const unsigned long long value = std::stoull(argv[index + 1]);
            if (name == "--files") {
                shape.Files = static_cast<int>(value);
            } else if (name == "--folders" && value > 0) {
                // Zero fails the condition above and falls through to the usage text; --depth
                // works the same way.
                shape.Folders = static_cast<int>(value);
            } else if (name == "--big") {
                shape.BigFiles = static_cast<int>(value);
            } else if (name == "--big-mib") {
                shape.BigSize = value * 1024 * 1024;
            } else if (name == "--depth" && value > 0) {
                shape.Depth = static_cast<int>(value);
            } else if (name == "--min-kib") {
                shape.MinSize = value * 1024;
            } else if (name == "--max-kib") {
                shape.MaxSize = value * 1024;
            } else if (name == "--percent") {
                percent = static_cast<int>(value);
            } else if (name == "--seed") {
                seed = value;
            } else {
                return Usage();
            }
        }
        // For "make ROOT --files 10 --seed" argc is 6: the loop stops at index 5, and (6 - 3) % 2
        // is 1, so the dangling name is refused before anything is generated.
        if ((argc - 3) % 2 != 0) {
            return Usage();
        }
        TreeGenerator generator(seed);
        if (command == "make") {
            generator.Make(root, shape);
        } else if (command == "change") {
            std::printf("%d\n", generator.Change(root, percent));
        } else if (command == "orphans") {
            std::printf("%d\n", generator.AddOrphans(root, percent));
        } else {
            return Usage();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorvel-treegen: %s\n", error.what());
        return 1;
    }
    return 0;
}
