#include "startup/CommandMode.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include <QCoreApplication>

#include "app/FileSystemObject.h"
#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "startup/CommandLine.h"
#include "startup/CommandObserver.h"
#include "engine/Cls_FileCopy.h"
#include "engine/RunSetting.h"
#include "engine/mdl_FileSystem.h"
#include "shell/DesktopNotifier.h"
#include "storage/Cls_LimitItem.h"
#include "storage/Cls_MyStatus.h"
#include "storage/FilterPreset.h"
#include "storage/RunHistory.h"
#include "storage/SettingsFolder.h"
#include "ui/mdl_Toolkit.h"

namespace {

const char* const ProgramName = "quorvel";

// Set by SIGINT, SIGTERM or SIGHUP during a run; the job follows it while it
// waits for its workers and at every folder: a copy under way is dropped
// (its old copy untouched, no temporary left) and the run ends.
volatile sig_atomic_t g_stopRequested = 0;

void RequestStop(int) { g_stopRequested = 1; }

void Print(std::FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

// Every text on standard error goes out with LF line ends.
void Complain(const std::string& text) { Print(stderr, std::string(ProgramName) + ": " + ::ToLineFeeds(text) + "\n"); }

// The boxes of the settings files while they are read (a file that cannot
// be read, a preset value that cannot) go to standard error, each question
// answered with its harmless choice.
class ConsoleMessageBoxes : public MessageBoxBackend {
public:
    ConsoleMessageBoxes() : previous_(SetMessageBoxBackend(this)) {}
    ~ConsoleMessageBoxes() override { SetMessageBoxBackend(previous_); }
    ConsoleMessageBoxes(const ConsoleMessageBoxes&) = delete;
    ConsoleMessageBoxes& operator=(const ConsoleMessageBoxes&) = delete;

    int Show(int style, const std::string& prompt, const std::string& title) override {
        Complain(CommandObserver::BoxText(title, prompt));
        switch (style & 7) {
        case MsgStyle::OkCancel: return MsgAnswer::Cancel;
        case MsgStyle::YesNo: return MsgAnswer::No;
        default: return MsgAnswer::Ok;
        }
    }

private:
    MessageBoxBackend* previous_;
};

// Catches the stop signals for the life of a run; a second signal of the same
// kind ends the program at once.
class StopSignals {
public:
    StopSignals() {
        struct sigaction action {};
        action.sa_handler = RequestStop;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (std::size_t index = 0; index < Count; ++index) sigaction(Signals[index], &action, &previous_[index]);
    }
    ~StopSignals() {
        for (std::size_t index = 0; index < Count; ++index) sigaction(Signals[index], &previous_[index], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    static constexpr std::size_t Count = 3;
    static constexpr int Signals[Count] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous_[Count] {};
};

std::string StatusFilePath(const std::string& folder) { return JoinPath(folder, Cls_MyStatus::DefaultFileName); }

// The status store of the settings folder the window would use, read where
// it is, a read-only one included. Nothing is created: without a status
// file the store stays empty.
std::unique_ptr<Cls_MyStatus> LoadStatus(bool& readable) {
    AppPath = FromQ(QCoreApplication::applicationDirPath());
    const std::string folder = SettingsFolder::Path();
    auto status = std::make_unique<Cls_MyStatus>();
    status->SetFilePath(folder);
    readable = true;
    if (FileSystemObject().Exists(StatusFilePath(folder))) readable = status->LoadFile();
    if (!readable) Complain("cannot read " + StatusFilePath(folder));
    return status;
}

// The checks of the window's boxes before it asks for confirmation; the run's
// own check of its folders refuses one folder spelled two ways and a source
// inside the destination.
std::string PathProblem(const std::string& source, const std::string& destination) {
    if (source.empty()) return "『コピー元』指定なしはいけません。";
    if (destination.empty()) return "『コピー先』指定なしはいけません。";
    if (TrimBlanks(source) == TrimBlanks(destination)) return "『コピー元』と『コピー先』が同じです。";
    if (!IsFolderPresent(source)) return "驚くべきことに指定のディレクトリ『コピー元』は存在しません。";
    return {};
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

bool Flushed() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

// Runs the job with the stop signals caught and its messages on standard
// error; false (after saying why) when it refused its folders.
bool RunWatched(Cls_FileCopy& job, const RunOptions& options, bool& succeeded) {
    job.SetOptions(options);
    // The figures line only where a person watches: a log or a pipe gets none.
    std::function<void(const std::string&)> showLine;
    if (::isatty(STDERR_FILENO) == 1) showLine = [](const std::string& text) { Print(stderr, text); };
    CommandObserver observer([] { return g_stopRequested != 0; }, Complain, std::move(showLine));
    job.SetObserver(&observer);
    {
        StopSignals catchStops;
        succeeded = job.PFncBln_FileCopy_withCreateFolder();
    }
    if (job.GetStr_RefusalReason().empty()) return true;
    Complain(job.GetStr_RefusalReason());
    return false;
}

}  // namespace

std::string CommandMode::ToLineFeeds(const std::string& text) { return ::ToLineFeeds(text); }

int CommandMode::Execute(const CommandLine& line, char* argv0) {
    switch (line.RunMode) {
    case CommandLine::Mode::Help:
        Print(stdout, CommandLine::UsageText());
        return Flushed() ? Completed : Failed;
    case CommandLine::Mode::Version:
        Print(stdout, std::string(ProgramName) + " " + QUORVEL_VERSION + "\n");
        return Flushed() ? Completed : Failed;
    case CommandLine::Mode::Window:
        return UsageError;
    default:
        break;
    }
    // --list and --run only read the settings: no folder or file of them is made.
    SettingsFolder::SetReadingOnly(true);
    int argc = 1;
    char* argv[] = {argv0, nullptr};
    if (line.RunMode == CommandLine::Mode::List) {
        QCoreApplication application(argc, argv);
        return List();
    }
    QCoreApplication application(argc, argv);
    try {
        return line.RunMode == CommandLine::Mode::Check ? Check(line) : Run(line);
    } catch (const std::bad_alloc&) {
        Complain("メモリが足りません。");
        return Failed;
    } catch (const std::exception& error) {
        Complain(error.what());
        return Failed;
    }
}

int CommandMode::List() {
    ConsoleMessageBoxes boxes;
    bool readable = false;
    const auto status = LoadStatus(readable);
    if (!readable) return Failed;
    for (const std::string& title : status->EntryTitles()) Print(stdout, title + "\n");
    return Flushed() ? Completed : Failed;
}

RunOptions CommandMode::OptionsFor(const Cls_MyStatus& status) {
    return RunSetting::OptionsFor(status.Path元(), status.Path先(), status, FilterPreset::StartupFilter(status));
}

// What a run's notification says: the setting in the summary, and in the
// body why it did not go well (the failures counted), or the report's
// first line.
void CommandMode::Notify(const CommandLine& line, int exitStatus, const std::string& body) {
    if (exitStatus == Completed && !line.IsNotify) return;
    const std::string summary = "Quorvel 「" + line.Title + "」";
    DesktopNotifier::Notify(summary, body);
}

void CommandMode::RecordHistory(const CommandLine& line, const Cls_FileCopy& job) {
    RunHistory::Entry entry;
    entry.title = line.Title;
    entry.source = job.Options().source;
    entry.destination = job.Options().destination;
    entry.report = job.GetStr_Report();
    entry.fileList = job.getReport_FileList();
    entry.dryRun = line.IsDryRun;
    if (const std::string problem = RunHistory::Record(entry); !problem.empty()) Complain(problem);
}

void CommandMode::ApplyLine(const CommandLine& line, RunOptions& options) {
    options.dryRun = line.IsDryRun;
    if (line.IsNoTrash) options.useTrash = options.keepOverwritten = false;
    if (line.KeepOverwritten) options.keepOverwritten = *line.KeepOverwritten;
}

int CommandMode::Run(const CommandLine& line) {
    std::string body;
    const int exitStatus = RunAndReport(line, body);
    Notify(line, exitStatus, body);
    return exitStatus;
}

std::string CommandMode::FailureText(const Cls_FileCopy& job) {
    if (g_stopRequested) return "処理を中止しました。";
    const std::int32_t failures = job.GetFailureCount();
    return failures > 0 ? "失敗しました。（失敗 " + std::to_string(failures) + " 件）" : "失敗しました。";
}

// The saved setting's options, or the status that refuses the run.
int CommandMode::LoadRunOptions(const CommandLine& line, RunOptions& options, std::string& outcome) {
    ConsoleMessageBoxes boxes;
    bool readable = false;
    const auto status = LoadStatus(readable);
    if (!readable) {
        outcome = "設定を読めません。";
        return Failed;
    }
    if (!status->Exists(line.Title)) {
        Complain("no saved setting is titled \"" + line.Title + "\" (quorvel --list shows the titles)");
        outcome = "この名前の設定はありません。";
        return Refused;
    }
    status->SetItem(line.Title);
    if (const std::string problem = PathProblem(status->Path元(), status->Path先()); !problem.empty()) {
        Complain(problem);
        outcome = problem;
        return Refused;
    }
    options = OptionsFor(*status);
    return Completed;
}

int CommandMode::RunAndReport(const CommandLine& line, std::string& outcome) {
    RunOptions options;
    if (const int refused = LoadRunOptions(line, options, outcome); refused != Completed) return refused;
    ApplyLine(line, options);
    Cls_FileCopy job;
    bool succeeded = false;
    if (!RunWatched(job, options, succeeded)) {
        outcome = job.GetStr_RefusalReason();
        return Refused;
    }
    RecordHistory(line, job);
    if (line.IsDryRun) Print(stdout, ToLineFeeds(job.getReport_Plan()) + "\n");
    Print(stdout, ToLineFeeds(job.GetStr_Report()));
    if (line.IsFileList) Print(stdout, "\n" + ToLineFeeds(job.getReport_FileList()) + "\n");
    if (!Flushed()) {
        Complain("cannot write the report");
        outcome = "レポートを書けません。";
        return Failed;
    }
    outcome = succeeded ? FirstLine(job.GetStr_Report()) : FailureText(job);
    if (succeeded) return Completed;
    Complain(g_stopRequested ? "処理を中止しました。" : "失敗しました。");
    return Failed;
}

// The differences first, one a line, then the report; exit 0 only when the
// check went through and found every copy equal to its source.
int CommandMode::Check(const CommandLine& line) {
    RunOptions options;
    std::string refusal;
    if (const int ended = LoadRunOptions(line, options, refusal); ended != Completed) return ended;
    Cls_FileCopy job;
    bool succeeded = false;
    if (!RunWatched(job, RunSetting::CheckFor(options), succeeded)) return Refused;
    const std::string list = job.getReport_CheckList();
    if (!list.empty()) Print(stdout, ToLineFeeds(list) + "\n");
    Print(stdout, ToLineFeeds(job.GetStr_CheckReport()));
    if (!Flushed()) {
        Complain("cannot write the report");
        return Failed;
    }
    if (!succeeded) {
        Complain(g_stopRequested ? "処理を中止しました。" : "失敗しました。");
        return Failed;
    }
    return job.HasDifferences() ? Failed : Completed;
}
