#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "FileCopyFixture.h"
#include "FollowingObserver.h"
#include "support/ExternalCommand.h"
#include "support/FuseDrive.h"

namespace {

using namespace filecopytest;
using namespace std::chrono_literals;

constexpr std::uint64_t MiB = std::uint64_t(1) << 20;

struct StopCase {
    const char* name;
    std::uint64_t bytes;  // the file being copied when the stop comes
    bool answerAbort;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// A large file replaces its old copy on a FUSE drive, where writing it
// takes seconds here; the user asks to stop once the first few MiB are
// written.
class FileCopyStopTest : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override {
        QV_REQUIRE(RunningAsRoot(), "root, to mount a FUSE drive");
        const int megabytes = static_cast<int>(GetParam().bytes / MiB) + 256;
        drive_ = std::make_unique<FuseDrive>(FuseDrive::Kind::ExFat, megabytes);
        QV_REQUIRE(drive_->Ok(), drive_->Missing());
        source_ = temp_.MakeDir("src");
        ASSERT_TRUE(MakeAllocatedFile(source_ + "/big.bin", GetParam().bytes));
        destination_ = drive_->Path() + "/dst";
        ASSERT_EQ(::mkdir(destination_.c_str(), 0755), 0);
        WriteOldCopy();
    }

    void WriteOldCopy() const {
        const std::string path = destination_ + "/big.bin";
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("old copy", file);
        ASSERT_EQ(std::fclose(file), 0);
    }

    std::vector<std::string> Temporaries() const {
        std::vector<std::string> found;
        for (const std::string& entry : TreeOf(destination_)) {
            if (entry.find(".qvtmp-") != std::string::npos) found.push_back(entry);
        }
        return found;
    }

    TempDir temp_;
    std::unique_ptr<FuseDrive> drive_;
    std::string source_, destination_;
};

// The copy under way is dropped within half a second, its temporary goes
// and the old copy stays as it was; Yes ends the run (aborted, never a
// success, the file not counted), No copies the file again in full.
TEST_P(FileCopyStopTest, StopInsideALargeFileDropsItsCopyAtOnce) {
    const StopCase& c = GetParam();
    FollowingObserver observer;
    observer.abortWhen = [](const RunFigures& f) { return f.bytesDone >= 8 * MiB; };
    observer.answerAbort = c.answerAbort;
    Cls_FileCopy job;
    const JobResult run = RunJob(job, OptionsFor(source_, destination_), {.observer = &observer});

    ASSERT_TRUE(observer.requested) << "the copy ended before the stop was asked for";
    ASSERT_EQ(observer.questions.size(), 1u);
    EXPECT_LT(observer.questions[0] - observer.requestedAt, 500ms);
    EXPECT_LT(observer.atQuestion.bytesDone, c.bytes) << "the stop came inside the file";
    EXPECT_TRUE(Temporaries().empty());
    const RunFigures end = job.Progress().Read();
    if (c.answerAbort) {
        EXPECT_FALSE(run.succeeded);
        EXPECT_TRUE(run.aborted);
        EXPECT_EQ(TempDir::ReadFile(destination_ + "/big.bin"), "old copy");
        EXPECT_EQ(run.fileList.find("big.bin"), std::string::npos) << run.fileList;
        EXPECT_EQ(end.filesDone, 0u);
    } else {
        EXPECT_TRUE(run.succeeded) << run.report;
        EXPECT_FALSE(run.aborted);
        EXPECT_TRUE(HasAllocatedFileMarks(destination_ + "/big.bin", c.bytes));
        EXPECT_EQ(run.fileList, source_ + "/big.bin\r\n");
        EXPECT_EQ(run.report, CopyReport(1, 1, 1));
        EXPECT_EQ(end.filesDone, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, FileCopyStopTest,
                         ::testing::Values(StopCase{"YesInsideTwoGiB", 2048 * MiB, true},
                                           StopCase{"NoCopiesAgain", 192 * MiB, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
