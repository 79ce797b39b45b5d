// A run whose memory runs out: in a child process whose address space may
// grow only a little beyond what it holds when the run starts, a copy of
// many files must end as failed and say so, never as a run that finished.

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "FileCopyFixture.h"

namespace {

using namespace filecopytest;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif

// Names of 250 bytes, so the listings and the file list of 6,000 files need
// more than the room a run is given (a listing of them holds about 2 MiB,
// their file list as much again).
std::string LongName(int folder, int file) {
    char name[64];
    std::snprintf(name, sizeof name, "d%03d-f%05d-", folder, file);
    return name + std::string(238, 'n');
}

// Read without the heap, which may be full when this is asked.
std::size_t AddressSpaceInUse() {
    char text[64] = {};
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    std::size_t pages = 0;
    for (ssize_t at = 0; at < got && text[at] >= '0' && text[at] <= '9'; ++at) pages = pages * 10 + (text[at] - '0');
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

bool LimitAddressSpace(std::size_t bytes) {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = std::min<rlim_t>(bytes, limit.rlim_max);
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

// Takes every block the heap still holds free (what the tests before this
// one freed), so the run finds none of it and has only the room the limit
// leaves: without this the room would depend on the tests that ran first.
void DrainFreeHeap(std::vector<void*>& held) {
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{65536}, std::size_t{4096}, std::size_t{256},
                                   std::size_t{32}}) {
        while (held.size() < held.capacity()) {
            void* block = std::malloc(size);
            if (!block) break;
            held.push_back(block);
        }
    }
}

struct RunResult {
    int childStatus = -1;
    bool succeeded = true;
    bool endedEarly = false;
    std::string report;
    std::string fileList;
};

// Runs the job in a child whose address space may grow by `headroom` bytes,
// with small thread stacks so the workers still start, and reads back what
// the run returned and reported. A child that hangs is ended by its alarm.
// Only the room is fixed, not where the run finds it used up: every
// assertion holds wherever that is.
RunResult RunWithLittleMemory(Cls_FileCopy& job, std::size_t headroom, const std::string& resultFile) {
    const int status = RunInChild(
        [&] {
            ::alarm(120);
            pthread_attr_t attributes;
            pthread_attr_init(&attributes);
            pthread_attr_setstacksize(&attributes, 64 * 1024);
            pthread_setattr_default_np(&attributes);
            ScriptedMessageBoxBackend boxes;
            struct rlimit before {};
            ::getrlimit(RLIMIT_AS, &before);
            std::vector<void*> ballast;
            ballast.reserve(std::size_t{1} << 20);
            if (!LimitAddressSpace(AddressSpaceInUse())) return 10;
            DrainFreeHeap(ballast);
            if (!LimitAddressSpace(AddressSpaceInUse() + headroom)) return 10;
            const bool succeeded = job.PFncBln_FileCopy_withCreateFolder();
            if (::setrlimit(RLIMIT_AS, &before) != 0) return 11;
            std::ofstream out(resultFile, std::ios::binary);
            out << (succeeded ? '1' : '0') << (job.EndedEarly() ? '1' : '0') << job.GetStr_Report() << '\f'
                << job.getReport_FileList();
            return out.good() ? 0 : 12;
        });
    RunResult result;
    result.childStatus = status;
    std::ifstream in(resultFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    if (all.size() < 2) return result;
    result.succeeded = all[0] == '1';
    result.endedEarly = all[1] == '1';
    const std::size_t cut = all.find('\f');
    result.report = all.substr(2, cut - 2);
    result.fileList = cut == std::string::npos ? std::string() : all.substr(cut + 1);
    return result;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// The number a count line of the report holds.
int CountIn(const std::string& report, const std::string& label) {
    const std::size_t at = report.find(label + "【 ");
    if (at == std::string::npos) return -1;
    return std::stoi(report.substr(at + label.size() + std::string("【 ").size()));
}

struct MemoryCase {
    const char* label;
    int folders;         // sub-folders of the source, each with `files` files (0: the files lie in the root)
    int files;
    unsigned threads;    // 0: the machine's default
    bool progressBox;    // a path shown for each file: the file-by-file loop
    bool synchronize;
    std::size_t headroomKiB;
};

class FileCopyOutOfMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(FileCopyOutOfMemoryTest, RunEndsAsFailedAndSaysWhere) {
    if (UnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator does not report a full address space";
    const MemoryCase& c = GetParam();
    TempDir temp;
    const std::string source = temp.MakeDir("src");
    for (int folder = 0; folder < std::max(c.folders, 1); ++folder) {
        const std::string dir = c.folders == 0 ? source : temp.MakeDir("src/d" + std::to_string(folder));
        for (int file = 0; file < c.files; ++file) std::ofstream(dir + "/" + LongName(folder, file)) << 'x';
    }
    // Destination-only entries, so a mirroring run has removals to do too.
    for (int file = 0; file < 200; ++file) temp.WriteFile("dst/orphan" + std::to_string(file), "o");

    FakeProgressBox box;
    RunOptions options = OptionsFor(source, temp / "dst");
    options.topFolderOnly = c.folders == 0;
    options.skipReadOnly = false;
    options.mirror = c.synchronize;
    options.workerThreads = c.threads;
    // Set up here, not in the child: under the limit only the run itself may allocate.
    Cls_FileCopy job;
    job.SetOptions(options);
    if (c.progressBox) job.SetShowControl(&box);
    const RunResult run = RunWithLittleMemory(job, c.headroomKiB << 10, temp / "result");

    ASSERT_EQ(run.childStatus, 0) << "the child ended abnormally or could not report";
    EXPECT_FALSE(run.succeeded);
    EXPECT_TRUE(run.endedEarly);
    EXPECT_EQ(run.report.rfind("コピーを途中で終えました。\r\n", 0), 0u) << run.report;
    EXPECT_EQ(run.report.find("コピーを終えました。"), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("処理できなかったファイルとディレクトリがあります。"), std::string::npos) << run.report;

    // The failure names a folder or file of the source (or, for a removal,
    // of the destination) and the reason.
    const std::vector<std::string> lines = LinesOf(run.fileList);
    std::size_t memoryFailures = 0;
    std::set<std::string> listedCopies;
    for (const std::string& line : lines) {
        if (line.rfind("Failed : ", 0) == 0) {
            if (line.find(" (メモリが足りません)") == std::string::npos) continue;
            ++memoryFailures;
            EXPECT_TRUE(line.rfind("Failed : " + source, 0) == 0 || line.rfind("Failed : " + (temp / "dst"), 0) == 0)
                << line;
        } else if (line.rfind(source + "/", 0) == 0) {
            listedCopies.insert(line.substr(source.size() + 1));
        }
    }
    EXPECT_GE(memoryFailures, 1u) << run.fileList.substr(0, 2000);
    const int failedCount = CountIn(run.report, "コピーできなかったファイルの数：") +
                            CountIn(run.report, "読み取れなかったディレクトリの数：") +
                            CountIn(run.report, "削除できなかったファイルとディレクトリの数：") +
                            CountIn(run.report, "作成できなかったディレクトリの数：");
    EXPECT_GE(failedCount, static_cast<int>(memoryFailures));

    // Every copy the report counts is listed and really there, whole.
    EXPECT_EQ(CountIn(run.report, "コピーしたファイルの数　："), static_cast<int>(listedCopies.size()));
    for (const std::string& relative : listedCopies) {
        ASSERT_EQ(TempDir::ReadFile(temp / ("dst/" + relative)), "x") << relative;
    }
    EXPECT_LE(CountIn(run.report, "指定ディレクトリ配下の全ファイル数："), std::max(c.folders, 1) * c.files);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FileCopyOutOfMemoryTest,
    ::testing::Values(MemoryCase{"LittleRoom", 0, 2000, 0, false, false, 1024},
                      MemoryCase{"OneFolderOnWorkers", 0, 6000, 0, false, false, 3072},
                      MemoryCase{"OneFolderFileByFile", 0, 6000, 0, true, false, 3072},
                      MemoryCase{"OneFolderOneThread", 0, 6000, 1, false, false, 3072},
                      MemoryCase{"ManyFoldersOnWorkers", 40, 150, 0, false, false, 2048},
                      MemoryCase{"ManyFoldersMirrored", 40, 150, 0, false, true, 2048},
                      MemoryCase{"ManyFoldersOneThread", 40, 150, 1, false, false, 2048}),
    [](const ::testing::TestParamInfo<MemoryCase>& info) { return std::string(info.param.label); });

}  // namespace
