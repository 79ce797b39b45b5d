// quorvel-driver [options] SOURCE DESTINATION
// quorvel-driver --check [options] SOURCE DESTINATION
// Runs one copy job set up the way the main window sets it up (sub-folders
// walked, read-only copies made writable before they are overwritten, full
// paths in the file list, no date check, nothing shown while it runs), with
// the options changing one setting each, and prints the job's report; or
// checks what such a run would copy against its copies.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "bench/driver/DriverObserver.h"
#include "bench/driver/DriverOptions.h"
#include "engine/Cls_FileCopy.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitRunFailed = 1;
constexpr int kExitUsage = 2;

// The reports carry their own CR LF line ends; they go out byte for byte.
void Print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

int Check(Cls_FileCopy& job, bool succeeded) {
    Print(stdout, job.getReport_CheckList());
    if (!job.getReport_CheckList().empty()) Print(stdout, "\r\n");
    Print(stdout, job.GetStr_CheckReport());
    if (!succeeded) Print(stderr, "quorvel-driver: 失敗しました。\n");
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("quorvel-driver: cannot write the report");
        return kExitRunFailed;
    }
    return succeeded && !job.HasDifferences() ? kExitSuccess : kExitRunFailed;
}

int Run(const DriverOptions& options) {
    Cls_FileCopy job;
    job.SetOptions(options.ToRunOptions());
    DriverObserver observer(stderr, options.IsProgress);
    job.SetObserver(&observer);
    const bool succeeded = job.PFncBln_FileCopy_withCreateFolder();
    if (!job.GetStr_RefusalReason().empty()) {
        Print(stderr, "quorvel-driver: " + job.GetStr_RefusalReason() + "\n");
        return kExitRunFailed;
    }
    if (options.IsCheck) return Check(job, succeeded);
    if (options.IsDryRun) Print(stdout, job.getReport_Plan() + "\r\n");
    Print(stdout, options.IsListOnly ? job.GetStr_Reportリスト作成() : job.GetStr_Report());
    if (options.IsFileList) {
        Print(stdout, "\r\n" + job.getReport_FileList());
    }
    if (!succeeded) {
        Print(stderr, "quorvel-driver: 失敗しました。\n");
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("quorvel-driver: cannot write the report");
        return kExitRunFailed;
    }
    return succeeded ? kExitSuccess : kExitRunFailed;
}

}  // namespace

int main(int argc, char** argv) {
    DriverOptions options;
    switch (options.Parse(std::vector<std::string>(argv + 1, argv + argc))) {
    case DriverOptions::Outcome::Help:
        Print(stdout, DriverOptions::UsageText());
        return kExitSuccess;
    case DriverOptions::Outcome::UsageError:
        Print(stderr, "quorvel-driver: " + options.ErrorText() + "\n" + DriverOptions::UsageText());
        return kExitUsage;
    case DriverOptions::Outcome::Run:
        break;
    }

    try {
        return Run(options);
    } catch (const std::bad_alloc&) {
        Print(stderr, "quorvel-driver: メモリが足りません。\n");
    } catch (const std::exception& error) {
        Print(stderr, std::string("quorvel-driver: ") + error.what() + "\n");
    }
    return kExitRunFailed;
}

