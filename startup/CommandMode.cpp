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
#include "storage/Cls_LimitItem.h"
#include "storage/Cls_MyStatus.h"
#include "storage/FilterPreset.h"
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

bool Flushed() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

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
        return Run(line);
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

int CommandMode::Run(const CommandLine& line) {
    RunOptions options;
    {
        ConsoleMessageBoxes boxes;
        bool readable = false;
        const auto status = LoadStatus(readable);
        if (!readable) return Failed;
        if (!status->Exists(line.Title)) {
            Complain("no saved setting is titled \"" + line.Title + "\" (quorvel --list shows the titles)");
            return Refused;
        }
        status->SetItem(line.Title);
        if (const std::string problem = PathProblem(status->Path元(), status->Path先()); !problem.empty()) {
            Complain(problem);
            return Refused;
        }
        options = OptionsFor(*status);
    }
    options.dryRun = line.IsDryRun;
    Cls_FileCopy job;
    job.SetOptions(options);
    // The figures line only where a person watches: a log or a pipe gets none.
    std::function<void(const std::string&)> showLine;
    if (::isatty(STDERR_FILENO) == 1) showLine = [](const std::string& text) { Print(stderr, text); };
    CommandObserver observer([] { return g_stopRequested != 0; }, Complain, std::move(showLine));
    job.SetObserver(&observer);
    bool succeeded = false;
    {
        StopSignals catchStops;
        succeeded = job.PFncBln_FileCopy_withCreateFolder();
    }
    if (!job.GetStr_RefusalReason().empty()) {
        Complain(job.GetStr_RefusalReason());
        return Refused;
    }
    if (line.IsDryRun) Print(stdout, ToLineFeeds(job.getReport_Plan()) + "\n");
    Print(stdout, ToLineFeeds(job.GetStr_Report()));
    if (line.IsFileList) Print(stdout, "\n" + ToLineFeeds(job.getReport_FileList()) + "\n");
    if (!Flushed()) {
        Complain("cannot write the report");
        return Failed;
    }
    if (succeeded) return Completed;
    Complain(g_stopRequested ? "処理を中止しました。" : "失敗しました。");
    return Failed;
}
