// A large file that replaces its old copy: killed while it is written, or
// once it is written but before it takes the old copy's place, the run
// leaves the old copy whole, and the next run replaces it and leaves no
// temporary file.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/FolderHandle.h"
#include "FileCopyFixture.h"

using namespace filecopytest;

namespace {

const std::size_t MiB = 1 << 20;

// `size` bytes, each MiB marked with its number and `mark`, so a copy that
// mixes two versions or pieces in the wrong place never compares equal.
std::string Content(std::size_t size, char mark) {
    std::string bytes(size, mark);
    for (std::size_t at = 0; at < size; at += MiB) {
        const std::string label = std::to_string(at / MiB) + mark;
        bytes.replace(at, label.size(), label);
    }
    return bytes;
}

// The size of this program's temporary file in `folder`; -1 when there is none.
long long TemporarySize(const std::string& folder) {
    long long size = -1;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (!FolderHandle::IsTemporaryName(entry->d_name)) continue;
            struct stat info {};
            if (::stat((folder + "/" + entry->d_name).c_str(), &info) == 0) size = info.st_size;
        }
        ::closedir(dir);
    }
    return size;
}

bool HoldsTemporary(const std::string& folder) {
    for (const std::string& entry : TreeOf(folder)) {
        if (FolderHandle::IsTemporaryName(entry)) return true;
    }
    return false;
}

enum class KillAt {
    WhileWriting,     // once the temporary holds part of the new content
    ContentWritten,   // the whole content is written, the rename not yet made
};

struct KillCase {
    const char* name;
    KillAt at;
};

class FileCopyLargeFileTest : public ::testing::TestWithParam<KillCase> {};

TEST_P(FileCopyLargeFileTest, KilledReplaceKeepsTheOldCopyAndTheNextRunFinishesIt) {
    TempDir temp;
    const std::size_t size = 96 * MiB;
    const std::string oldCopy = Content(size, 'o');
    const std::string newContent = Content(size, 'n');
    const std::string copy = temp.WriteFile("dst/big.bin", oldCopy);
    SetLocalTime(copy, 2020, 1, 1, 0, 0, 0);
    SetLocalTime(temp.WriteFile("src/big.bin", newContent), 2024, 1, 1, 0, 0, 0);
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.newerOnly = true;

    const bool afterContent = GetParam().at == KillAt::ContentWritten;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (afterContent) {
            FolderHandle::SetContentWrittenHook([](const std::string&, int) { ::raise(SIGKILL); });
        }
        RunJob(options);
        ::_exit(0);
    }
    if (!afterContent) {
        // Killed as soon as part of the new content is there.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (TemporarySize(temp / "dst") < static_cast<long long>(8 * MiB) &&
               std::chrono::steady_clock::now() < giveUp && ::waitpid(child, nullptr, WNOHANG) == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the copy ended before it could be killed";
    EXPECT_TRUE(TempDir::ReadFile(copy) == oldCopy) << "the old copy changed";
    if (afterContent) {
        EXPECT_EQ(TemporarySize(temp / "dst"), static_cast<long long>(size));
    }

    const JobResult next = RunJob(options);
    EXPECT_TRUE(next.succeeded) << next.report;
    EXPECT_TRUE(TempDir::ReadFile(copy) == newContent) << "the next run did not replace the old copy";
    EXPECT_FALSE(HoldsTemporary(temp / "dst"));
    EXPECT_EQ(TreeOf(temp / "dst"), std::vector<std::string>{"big.bin"});
}

INSTANTIATE_TEST_SUITE_P(Kills, FileCopyLargeFileTest,
                         ::testing::Values(KillCase{"WhileWriting", KillAt::WhileWriting},
                                           KillCase{"ContentWritten", KillAt::ContentWritten}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
