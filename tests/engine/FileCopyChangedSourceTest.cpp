// A source file written while it is being copied: copied once more when it
// changed once, a failure that keeps the old copy when it changed again, and
// never a copy stamped with a time its content does not belong to.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "FileCopyFixture.h"
#include "app/Descriptor.h"
#include "app/FolderHandle.h"
#include "support/FileSystemFixture.h"

namespace {

using namespace filecopytest;

const std::size_t SourceSize = 8 << 20;
const long SourceSecond = 1704164645;  // the source's time before any rewrite

// How a rewrite leaves the source's stamps.
enum class Stamp {
    NanosecondsMoved,  // written again within the same second
    OnlyChangeTime,    // size and modification time put back as they were
};

// Rewrites the source on another thread when asked, while the copy waits in
// the copy's hook: the copy always sees the rewrite, whatever the load.
class SourceWriter {
public:
    SourceWriter(std::string path, Stamp stamp) : path_(std::move(path)), stamp_(stamp), thread_([this] { Run(); }) {}
    ~SourceWriter() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Called on the copying thread: returns once the rewrite `round` is done.
    void RewriteAndWait(int round) {
        std::unique_lock<std::mutex> lock(mutex_);
        asked_ = round;
        changed_.notify_all();
        changed_.wait(lock, [&] { return done_ == round; });
    }

    static std::string ContentOf(int round) { return std::string(SourceSize, static_cast<char>('a' + round)); }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return stop_ || asked_ > done_; });
            if (stop_) return;
            Rewrite(asked_);
            done_ = asked_;
            changed_.notify_all();
        }
    }

    void Rewrite(int round) const {
        struct stat before {};
        ASSERT_EQ(::stat(path_.c_str(), &before), 0);
        {
            Descriptor out(::open(path_.c_str(), O_WRONLY | O_CLOEXEC));
            ASSERT_GE(out.Get(), 0);
            const std::string content = ContentOf(round);
            ASSERT_EQ(::pwrite(out.Get(), content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
        }
        if (stamp_ == Stamp::NanosecondsMoved) {
            fstest::SetMtime(path_, SourceSecond, 100000000L * round);
            return;
        }
        // Only the change time tells: wait for the clock to move it if the
        // write fell into the same tick as the status the copy read.
        for (struct stat after {};;) {
            fstest::SetMtime(path_, before.st_mtim.tv_sec, before.st_mtim.tv_nsec);
            ASSERT_EQ(::stat(path_.c_str(), &after), 0);
            if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    const std::string path_;
    const Stamp stamp_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int asked_ = 0, done_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

// Lets the copy of "f" wait for a rewrite after the first `rewrites` rounds
// of its content; notes whether the copy's temporary was in the folder then.
class RewriteDuringCopy {
public:
    RewriteDuringCopy(SourceWriter& writer, int rewrites, std::string destination) {
        FolderHandle::SetContentWrittenHook([this, &writer, rewrites, destination](const std::string& name, int round) {
            if (name != "f" || round > rewrites) return;
            for (const std::string& entry : fstest::NamesIn(destination)) {
                if (FolderHandle::IsTemporaryName(entry)) ++temporariesSeen;
            }
            writer.RewriteAndWait(round);
        });
    }
    ~RewriteDuringCopy() { FolderHandle::SetContentWrittenHook({}); }
    RewriteDuringCopy(const RewriteDuringCopy&) = delete;
    RewriteDuringCopy& operator=(const RewriteDuringCopy&) = delete;

    int temporariesSeen = 0;
};

struct ChangedCase {
    const char* name;
    bool replacesOldCopy;  // else the copy is a new file
    int rewrites;          // 1: stands still when copied once more; 2: changes again
    Stamp stamp;
    unsigned threads;
};

class FileCopyChangedSourceTest : public ::testing::TestWithParam<ChangedCase> {};

TEST_P(FileCopyChangedSourceTest, CopyMatchesItsStampOrFailsKeepingTheOldCopy) {
    const ChangedCase& c = GetParam();
    TempDir temp;
    const std::string source = temp.WriteFile("src/f", SourceWriter::ContentOf(0));
    fstest::SetMtime(source, SourceSecond, 0);
    const std::string destination = temp.MakeDir("dst");
    if (c.replacesOldCopy) fstest::SetMtime(temp.WriteFile("dst/f", "old copy"), 946684800, 0);
    const struct timespec oldTime = fstest::MtimeOf(destination + "/f");

    RunOptions options = OptionsFor(temp / "src", destination);
    options.newerOnly = true;
    options.workerThreads = c.threads;
    JobResult run;
    int temporariesSeen = 0;
    {
        SourceWriter writer(source, c.stamp);
        RewriteDuringCopy rewrite(writer, c.rewrites, destination);
        run = RunJob(options);
        temporariesSeen = rewrite.temporariesSeen;
    }
    const bool succeeded = run.succeeded;
    // The rewrites came while the replacing copy's temporary was there.
    EXPECT_EQ(temporariesSeen, c.replacesOldCopy ? c.rewrites : 0);

    if (c.rewrites == 1) {
        EXPECT_TRUE(succeeded);
        EXPECT_EQ(run.report, CopyReport(1, 1, 1));
        EXPECT_EQ(TempDir::ReadFile(destination + "/f"), SourceWriter::ContentOf(1));
        const struct timespec copied = fstest::MtimeOf(destination + "/f");
        const struct timespec original = fstest::MtimeOf(source);
        EXPECT_EQ(copied.tv_sec, original.tv_sec);
        EXPECT_EQ(copied.tv_nsec, original.tv_nsec);
        EXPECT_EQ(fstest::NamesIn(destination), (std::set<std::string>{"f"}));
        return;
    }
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(run.report, CopyReport(0, 0, 1) + FailureSection(1, 0, 0, 0));
    EXPECT_EQ(run.fileList, Lines({FailedLine(source, "コピー中に変更されました")}));
    if (c.replacesOldCopy) {
        EXPECT_EQ(TempDir::ReadFile(destination + "/f"), "old copy");
        EXPECT_EQ(fstest::MtimeOf(destination + "/f").tv_sec, oldTime.tv_sec);
        EXPECT_EQ(fstest::NamesIn(destination), (std::set<std::string>{"f"}));
    } else {
        EXPECT_TRUE(fstest::NamesIn(destination).empty());
    }

    // Nothing stamped the source's time on another content, so the next run
    // with the date check copies the file.
    options.workerThreads = 0;
    const JobResult again = RunJob(options);
    EXPECT_TRUE(again.succeeded);
    EXPECT_EQ(again.report, CopyReport(1, 1, 1));
    EXPECT_EQ(TempDir::ReadFile(destination + "/f"), SourceWriter::ContentOf(2));
}

INSTANTIATE_TEST_SUITE_P(
    Rewrites, FileCopyChangedSourceTest,
    ::testing::Values(ChangedCase{"NewCopyChangedOnce", false, 1, Stamp::NanosecondsMoved, 0},
                      ChangedCase{"NewCopyChangedTwice", false, 2, Stamp::NanosecondsMoved, 0},
                      ChangedCase{"ReplacedCopyChangedOnce", true, 1, Stamp::NanosecondsMoved, 0},
                      ChangedCase{"ReplacedCopyChangedTwice", true, 2, Stamp::NanosecondsMoved, 0},
                      ChangedCase{"ChangeTimeOnlyChangedOnce", true, 1, Stamp::OnlyChangeTime, 1},
                      ChangedCase{"ChangeTimeOnlyChangedTwice", false, 2, Stamp::OnlyChangeTime, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
