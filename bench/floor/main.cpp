// quorvel-floor [--threads N] [--time-file FILE] [--flush] SOURCE DESTINATION
// Makes SOURCE's folders and files (same names, same sizes, other content)
// under the existing DESTINATION from N threads (default: the number of
// cores), each thread taking whole folders. SOURCE is read before the clock
// starts; --time-file receives the microseconds the creation took, and with
// --flush the flush of DESTINATION's file system (syncfs) after it.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "ParallelCreator.h"
#include "SourcePlan.h"

namespace {

int Usage() {
    std::fputs("usage: quorvel-floor [--threads N] [--time-file FILE] [--flush] SOURCE DESTINATION\n", stderr);
    return 2;
}

bool WriteTime(const std::string& file, long long micros) {
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fprintf(out, "%lld\n", micros) > 0;
    return std::fclose(out) == 0 && written;
}

// Writes everything of the file system that holds `folder` to the disk.
bool FlushFileSystem(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool flushed = ::syncfs(fd) == 0;
    return ::close(fd) == 0 && flushed;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned threads = std::thread::hardware_concurrency();
    std::string timeFile;
    bool flush = false;
    std::string paths[2];
    int pathCount = 0;
    try {
        for (int index = 1; index < argc; ++index) {
            const std::string arg = argv[index];
            if (arg == "--threads" && index + 1 < argc) {
                threads = static_cast<unsigned>(std::stoul(argv[++index]));
            } else if (arg == "--time-file" && index + 1 < argc) {
                timeFile = argv[++index];
            } else if (arg == "--flush") {
                flush = true;
            } else if (arg.rfind("--", 0) == 0 || pathCount == 2) {
                return Usage();
            } else {
                paths[pathCount++] = arg;
            }
        }
        if (pathCount != 2 || threads == 0) {
            return Usage();
        }
        const SourcePlan plan = SourcePlan::Read(paths[0]);
        ParallelCreator creator(plan, paths[1]);
        const auto start = std::chrono::steady_clock::now();
        const bool done = creator.Run(threads) && (!flush || FlushFileSystem(paths[1]));
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        if (!done) {
            const std::string error = creator.Error().empty() ? "cannot flush " + paths[1] : creator.Error();
            std::fprintf(stderr, "quorvel-floor: %s\n", error.c_str());
            return 1;
        }
        if (!timeFile.empty() && !WriteTime(timeFile, micros)) {
            std::fprintf(stderr, "quorvel-floor: cannot write %s\n", timeFile.c_str());
            return 1;
        }
        std::printf("%llu files from %u threads in %lld us\n", static_cast<unsigned long long>(plan.FileCount()),
                    threads, static_cast<long long>(micros));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorvel-floor: %s\n", error.what());
        return 1;
    }
    return 0;
}
