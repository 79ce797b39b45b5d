// The command line of the program, run as a real process on a temporary
// settings folder: each exit status, --list, --help and --version without a
// display, and a saved setting run as the main window would run it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include "engine/RunOptions.h"
#include "startup/CommandLine.h"
#include "startup/CommandMode.h"
#include "storage/Cls_MyStatus.h"
#include "support/ExternalCommand.h"
#include "support/FileSystemFixture.h"
#include "support/FuseDrive.h"
#include "support/TempDir.h"
#include "NotificationListener.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QString ProgramBinary() {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absoluteFilePath(QStringLiteral("quorvel"));
}

struct Result {
    bool normalExit = false;
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A saved setting of the status file.
struct Setting {
    std::string title;
    std::string source;
    std::string destination;
};

// Preferences that change how the window configures a run.
struct Preferences {
    bool dateCheck = true;
    bool subFolders = false;
    bool today = false;
    std::string preset;  // applied at start-up when not empty
};

class CommandModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        QV_REQUIRE(QFileInfo::exists(ProgramBinary()), "the program is not built");
        program_ = temp_.MakeDir("app") + "/quorvel";
        ASSERT_TRUE(QFile::copy(ProgramBinary(), Q(program_)));
        runtime_ = temp_.MakeDir("runtime");
        QFile::setPermissions(Q(runtime_), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        source_ = temp_.MakeDir("source");
        temp_.WriteFile("source/a.txt", "a");
        temp_.WriteFile("source/b.log", "b");
        temp_.WriteFile("source/sub/c.txt", "c");
        temp_.WriteFile("source/sub/d.log", "d");
        destination_ = temp_ / "backup";
    }

    std::string SettingsFolder() const { return temp_ / "app/ini"; }
    std::string StatusFile() const { return SettingsFolder() + "/status_filecopy.xml"; }

    // Writes the status file as the window does after "new".
    void SaveSettings(const std::vector<Setting>& settings, const Preferences& preferences = {},
                      const std::string& folder = {}) {
        Cls_MyStatus status;
        status.SetFilePath(folder.empty() ? SettingsFolder() : folder);
        std::string list;
        for (const Setting& setting : settings) {
            status.SetItem(setting.title);
            status.Path元(setting.source);
            status.Path先(setting.destination);
            status.SaveItem();
            list += "\r\n" + setting.title;
        }
        status.List(list);
        status.DateCheckCopy(preferences.dateCheck);
        status.DefaultSubFolder(preferences.subFolders);
        status.DefaultToday(preferences.today);
        status.DefaultSetting(!preferences.preset.empty());
        status.SettingString(preferences.preset);
        ASSERT_TRUE(status.SaveFile());
    }

    void SaveDaily(const Preferences& preferences = {}) {
        SaveSettings({{"Daily", source_, destination_}}, preferences);
    }

    // A preset that walks sub-folders and leaves out ".log" files.
    void SaveNoLogPreset(const std::string& name) {
        temp_.WriteFile("app/ini/setting_filecopy.ini", "[" + name +
                                                             "]\r\nisSubDir=1\r\nisExt=True\r\n"
                                                             "extChkMark_0=1\r\nextName_0=.log\r\n\r\n");
    }

    // Runs the program without a display: a toolkit that needed one would
    // fail to start on the X11 platform named here. `inChild` runs in the
    // new process before the program starts (a limit, another user).
    Result Run(const QStringList& arguments, const std::function<void()>& inChild = {}) {
        Result result = Launch(arguments, inChild);
        EXPECT_TRUE(result.normalExit) << "the program crashed";
        return result;
    }

    // Run without the demand that the program end normally.
    Result Launch(const QStringList& arguments, const std::function<void()>& inChild) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Q(runtime_));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(configHome_));
        environment.insert(QStringLiteral("HOME"), Q(home_));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), Q(stateHome_));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        if (!busAddress_.isEmpty()) environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
        process.setProcessEnvironment(environment);
        if (inChild) process.setChildProcessModifier(inChild);
        process.setWorkingDirectory(Q(temp_.Path()));
        process.start(Q(program_), arguments);
        Result result;
        if (!process.waitForStarted(5000) || !NotificationListener::ServeUntilFinished(process, 30000)) {
            process.kill();
            process.waitForFinished(5000);
            ADD_FAILURE() << "the program did not finish";
            return result;
        }
        result.normalExit = process.exitStatus() == QProcess::NormalExit;
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput().toStdString();
        result.err = process.readAllStandardError().toStdString();
        return result;
    }

    // Starts --run `title` without waiting for its end: the test acts on the running program.
    void StartRun(QProcess& process, const QString& title) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(temp_ / "config"));
        process.setProcessEnvironment(environment);
        process.start(Q(program_), {QStringLiteral("--run"), title});
    }

    bool Copied(const std::string& relative) const { return temp_.Exists("backup/" + relative); }

    TempDir temp_;
    std::string home_ = temp_ / "home";
    std::string configHome_ = temp_ / "config";
    std::string stateHome_ = temp_ / "state";
    QString busAddress_;  // the session bus the program is given; none when empty
    std::string program_;
    std::string runtime_;
    std::string source_;
    std::string destination_;
};

TEST_F(CommandModeTest, HelpAndVersionAnswerWithoutDisplayOrSettings) {
    const Result help = Run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--run TITLE"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
    const Result version = Run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "quorvel " QUORVEL_VERSION "\n");
    EXPECT_FALSE(temp_.Exists("app/ini"));
    EXPECT_FALSE(temp_.Exists("config"));
}

TEST_F(CommandModeTest, ListPrintsTitlesInOrderAndWritesNothing) {
    SaveSettings({{"Daily", source_, destination_}, {"写真", source_, temp_ / "photos"}, {"Weekly", source_, "/x"}});
    const std::string before = TempDir::ReadFile(StatusFile());
    const Result result = Run({QStringLiteral("--list")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Daily\n写真\nWeekly\n");
    EXPECT_EQ(TempDir::ReadFile(StatusFile()), before);
    EXPECT_EQ(fstest::NamesIn(SettingsFolder()), (std::set<std::string>{"status_filecopy.xml"}));
}

TEST_F(CommandModeTest, ListWithoutStatusFilePrintsNothingAndCreatesNoFile) {
    const Result result = Run({QStringLiteral("--list")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(QFileInfo::exists(Q(StatusFile())));
}

TEST_F(CommandModeTest, UsageErrorsExitTwoBeforeTouchingAnything) {
    const std::vector<QStringList> lines = {
        {QStringLiteral("--bogus")},
        {QStringLiteral("--run")},
        {QStringLiteral("--run=")},
        {QStringLiteral("--file-list")},
        {QStringLiteral("--list"), QStringLiteral("--file-list")},
        {QStringLiteral("--run"), QStringLiteral("Daily"), QStringLiteral("--list")},
        {QStringLiteral("--run"), QStringLiteral("Daily"), QStringLiteral("--run"), QStringLiteral("Daily")},
        {QStringLiteral("--list=all")},
        {QStringLiteral("Daily")},
    };
    for (const QStringList& line : lines) {
        const Result result = Run(line);
        EXPECT_EQ(result.exitCode, 2) << line.join(' ').toStdString();
        EXPECT_EQ(result.out, "") << line.join(' ').toStdString();
        EXPECT_EQ(result.err.rfind("quorvel: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("quorvel --help"), std::string::npos) << result.err;
    }
    EXPECT_FALSE(temp_.Exists("app/ini"));
    EXPECT_FALSE(temp_.Exists("backup"));
}

TEST_F(CommandModeTest, RunCompletesPrintsReportAndFileList) {
    SaveDaily();
    const Result result = Run({QStringLiteral("--run"), QStringLiteral("Daily"), QStringLiteral("--file-list")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Copied("a.txt"));
    EXPECT_TRUE(Copied("b.log"));
    EXPECT_EQ(result.out.find('\r'), std::string::npos) << "report lines end in LF";
    EXPECT_NE(result.out.find(source_ + "/a.txt"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(source_ + "/b.log"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find("失敗"), std::string::npos) << result.err;

    // Without --file-list only the report: its counts, no paths.
    const Result second = Run({QStringLiteral("--run=Daily")});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out.find(source_ + "/a.txt"), std::string::npos) << second.out;
    EXPECT_FALSE(second.out.empty());
}

// A dry run prints the decisions and the report and touches nothing.
TEST_F(CommandModeTest, DryRunPrintsThePlanAndChangesNothing) {
    SaveDaily();
    const Result result = Run({QStringLiteral("--run"), QStringLiteral("Daily"), QStringLiteral("--dry-run")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Copy : " + source_ + "/a.txt\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("コピーを終えました。"), std::string::npos) << result.out;
    EXPECT_FALSE(Copied("a.txt"));
    EXPECT_FALSE(temp_.Exists("backup"));
    // Without --run it is a usage error.
    EXPECT_EQ(Run({QStringLiteral("--dry-run")}).exitCode, 2);
}

// The preferences shape the run exactly as they shape a freshly started
// window: sub-folder switch, start-up preset, today's date window, date check.
struct PreferenceCase {
    const char* name;
    Preferences preferences;
    std::set<std::string> copied;
};

class CommandModePreferenceTest : public CommandModeTest, public ::testing::WithParamInterface<PreferenceCase> {};

TEST_P(CommandModePreferenceTest, RunTakesTheWindowsStartUpFilter) {
    const PreferenceCase& param = GetParam();
    SaveNoLogPreset("nolog");
    SaveDaily(param.preferences);
    fstest::SetMtime(source_ + "/a.txt", 946684800, 0);  // 2000-01-01: outside a window from today
    // A newer copy already there: the date check leaves it alone.
    temp_.WriteFile("backup/sub/c.txt", "newer");
    fstest::SetMtime(temp_ / "backup/sub/c.txt", static_cast<long>(std::time(nullptr)) + 3600, 0);
    const Result result = Run({QStringLiteral("--run"), QStringLiteral("Daily")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::set<std::string> copied;
    for (const char* name : {"a.txt", "b.log", "sub/c.txt", "sub/d.log"}) {
        if (Copied(name) && !(std::string(name) == "sub/c.txt" && TempDir::ReadFile(temp_ / "backup/sub/c.txt") == "newer")) {
            copied.insert(name);
        }
    }
    EXPECT_EQ(copied, param.copied);
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, CommandModePreferenceTest,
    ::testing::Values(
        PreferenceCase{"TopFolderOnly", {true, false, false, ""}, {"a.txt", "b.log"}},
        PreferenceCase{"SubFolders", {true, true, false, ""}, {"a.txt", "b.log", "sub/d.log"}},
        PreferenceCase{"NoDateCheck", {false, true, false, ""}, {"a.txt", "b.log", "sub/c.txt", "sub/d.log"}},
        PreferenceCase{"Preset", {false, false, false, "nolog"}, {"a.txt", "sub/c.txt"}},
        PreferenceCase{"Today", {false, true, true, ""}, {"b.log", "sub/c.txt", "sub/d.log"}}),
    [](const ::testing::TestParamInfo<PreferenceCase>& info) { return std::string(info.param.name); });

TEST_F(CommandModeTest, RefusedRunsExitThreeAndTouchNothing) {
    SaveSettings({{"Daily", source_, destination_},
                  {"NoSource", temp_ / "missing", destination_},
                  {"Empty", "", destination_},
                  {"Same", source_, source_ + "/."},
                  {"Inside", source_ + "/sub", source_}});
    struct Case {
        const char* title;
        const char* message;
    };
    for (const Case& refused : {Case{"Nothing", "Nothing"}, Case{"daily", "daily"},
                                Case{"NoSource", "『コピー元』は存在しません"}, Case{"Empty", "『コピー元』指定なし"},
                                Case{"Same", "同じフォルダ"},
                                Case{"Inside", "コピー元がコピー先のフォルダの中にあるため、コピーを行いませんでした。"}}) {
        const Result result = Run({QStringLiteral("--run"), QString::fromUtf8(refused.title)});
        EXPECT_EQ(result.exitCode, 3) << refused.title << ": " << result.err;
        EXPECT_NE(result.err.find(refused.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(temp_.Exists("backup"));
    EXPECT_EQ(fstest::NamesIn(source_), (std::set<std::string>{"a.txt", "b.log", "sub"}));
    EXPECT_EQ(fstest::NamesIn(source_ + "/sub"), (std::set<std::string>{"c.txt", "d.log"}));
}

TEST_F(CommandModeTest, RunWithFailuresExitsOne) {
    // A destination too small for the file: its copy fails, the rest goes on.
    fstest::SmallTmpfs full(temp_ / "full", 64);
    QV_REQUIRE(full.Mounted(), "no tmpfs can be mounted here");
    temp_.WriteFile("source/big.bin", std::string(300 * 1024, 'x'));
    SaveSettings({{"Daily", source_, temp_ / "full/backup"}});
    const Result result = Run({QStringLiteral("--run"), QStringLiteral("Daily")});
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(result.err.find("失敗しました。"), std::string::npos) << result.err;
    EXPECT_FALSE(result.out.empty()) << "the report is printed after a failure too";
    EXPECT_FALSE(temp_.Exists("full/backup/big.bin"));
}

// Every run that got under way leaves its report and file list in the
// history; a refused run, which touched nothing, leaves none.
TEST_F(CommandModeTest, RunsKeepTheirReportInTheHistory) {
    SaveSettings({{"Daily", source_, destination_}, {"Gone", temp_ / "no-such-source", destination_}});
    const std::string history = stateHome_ + "/quorvel/history";
    ASSERT_EQ(Run({QStringLiteral("--run"), QStringLiteral("Daily")}).exitCode, 0);
    const std::set<std::string> names = fstest::NamesIn(history);
    ASSERT_EQ(names.size(), 1u);
    const std::string name = *names.begin();
    EXPECT_EQ(name.substr(name.size() - 10), "-Daily.txt") << name;
    const std::string text = TempDir::ReadFile(history + "/" + name);
    for (const std::string& part : {std::string("Title: Daily\n"), "Source: " + source_ + "\n",
                                    std::string("コピーを終えました。"), source_ + "/a.txt\n"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
    EXPECT_EQ(Run({QStringLiteral("--run"), QStringLiteral("Gone")}).exitCode, 3);
    EXPECT_EQ(fstest::NamesIn(history).size(), 1u) << "a refused run is no run";
}

// A run that does not go well tells the desktop, naming the setting; one
// that does only with --notify. Each case starts its own session bus.
TEST_F(CommandModeTest, NotifiesTheDesktopOfARunThatDidNotGoWell) {
    fstest::SmallTmpfs full(temp_ / "full", 64);
    QV_REQUIRE(full.Mounted(), "no tmpfs can be mounted here");
    temp_.WriteFile("source/big.bin", std::string(300 * 1024, 'x'));
    SaveSettings({{"Daily", source_, destination_},
                  {"Full", source_, temp_ / "full/backup"},
                  {"Gone", temp_ / "no-such-source", destination_}});
    struct Case {
        QStringList arguments;
        int exitCode;
        bool notified;
        const char* bodyPart;
    };
    const Case cases[] = {
        {{"--run", "Full"}, 1, true, "失敗しました。（失敗 1 件）"},
        {{"--run", "Gone"}, 3, true, "存在しません"},
        {{"--run", "Daily"}, 0, false, ""},
        {{"--run", "Daily", "--notify"}, 0, true, "コピーを終えました。"},
    };
    for (const Case& c : cases) {
        NotificationListener listener;
        QV_REQUIRE(listener.Start(), "dbus-daemon cannot start a session bus");
        busAddress_ = listener.Address();
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(' ').toStdString() << result.err;
        ASSERT_EQ(listener.Calls().size(), c.notified ? 1 : 0) << c.arguments.join(' ').toStdString();
        if (!c.notified) continue;
        const NotificationListener::Call& call = listener.Calls().front();
        EXPECT_TRUE(call.summary.contains(c.arguments.at(1))) << call.summary.toStdString();
        EXPECT_TRUE(call.body.contains(QString::fromUtf8(c.bodyPart))) << call.body.toStdString();
    }
}

// Without a session bus nothing is sent and the run does not wait for one.
TEST_F(CommandModeTest, WithoutASessionBusNothingWaits) {
    SaveSettings({{"Gone", temp_ / "no-such-source", destination_}});
    QElapsedTimer timer;
    timer.start();
    const Result result = Run({QStringLiteral("--run"), QStringLiteral("Gone"), QStringLiteral("--notify")});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_LT(timer.elapsed(), 2500) << "a missing bus costs no wait";
}

// A stop signal in the middle of a run ends it at the next folder: copies
// made so far stay whole, no temporary file is left, and the run failed.
TEST_F(CommandModeTest, StopSignalEndsTheRunAtTheNextFolder) {
    constexpr int FolderCount = 2500;
    for (int index = 0; index < FolderCount; ++index) {
        temp_.WriteFile("source/many/d" + std::to_string(index) + "/f.txt", std::string(4096, 'x'));
    }
    SaveDaily({true, true, false, ""});
    QProcess process;
    StartRun(process, QStringLiteral("Daily"));
    ASSERT_TRUE(process.waitForStarted(5000));
    QElapsedTimer timer;
    timer.start();
    while (!temp_.Exists("backup/many/d10/f.txt") && timer.elapsed() < 20000) QThread::msleep(2);
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "the signal is caught, not fatal";
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_NE(process.readAllStandardError().toStdString().find("処理を中止しました。"), std::string::npos);
    std::size_t copied = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp_ / "backup/many")) {
        const std::string name = entry.path().filename();
        EXPECT_NE(name.front(), '.') << "a temporary file was left: " << entry.path();
        if (entry.is_regular_file()) {
            ++copied;
            EXPECT_EQ(entry.file_size(), 4096u) << entry.path();
        }
    }
    EXPECT_LT(copied, std::size_t(FolderCount)) << "the run stopped before the end";
}

// A stop signal inside a large file ends the run at once: the copy under
// way is dropped, its old copy stays as it was, no temporary is left, and
// the run failed.
TEST_F(CommandModeTest, StopSignalInsideALargeFileEndsTheRunAtOnce) {
    QV_REQUIRE(fstest::RunningAsRoot(), "root, to mount a FUSE drive");
    constexpr std::uint64_t Bytes = std::uint64_t(2048) << 20;
    fstest::FuseDrive drive(fstest::FuseDrive::Kind::ExFat, 2304);
    QV_REQUIRE(drive.Ok(), drive.Missing());
    const std::string large = temp_.MakeDir("large");
    ASSERT_TRUE(fstest::MakeAllocatedFile(large + "/big.bin", Bytes));
    const std::string backup = drive.Path() + "/backup";
    ASSERT_EQ(::mkdir(backup.c_str(), 0755), 0);
    std::ofstream(backup + "/big.bin") << "old copy";
    // Without the date check: the old copy is newer than the source.
    SaveSettings({{"Large", large, backup}}, {false, false, false, ""});
    // The drive shows the temporary's size only once it is closed: its
    // name tells that the copy has begun, and writing all of it takes
    // seconds here.
    const auto temporaries = [&backup] {
        int found = 0;
        for (const auto& entry : std::filesystem::directory_iterator(backup)) {
            if (entry.path().filename().string().find(".qvtmp-") != std::string::npos) ++found;
        }
        return found;
    };
    QProcess process;
    StartRun(process, QStringLiteral("Large"));
    ASSERT_TRUE(process.waitForStarted(5000));
    QElapsedTimer timer;
    timer.start();
    while (temporaries() == 0 && timer.elapsed() < 20000) QThread::msleep(2);
    // The drive's listing may miss the entry while it is written: the name seen once is enough.
    ASSERT_LT(timer.elapsed(), 20000) << "the copy did not begin";
    QThread::msleep(300);
    ASSERT_EQ(process.state(), QProcess::Running) << "the run ended before the signal";
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    timer.restart();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_LT(timer.elapsed(), 1000) << "the run went on inside the file";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_NE(process.readAllStandardError().toStdString().find("処理を中止しました。"), std::string::npos);
    EXPECT_EQ(temporaries(), 0) << "the temporary was left";
    std::ifstream oldCopy(backup + "/big.bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(oldCopy), {}), "old copy");
}

// The figures line goes to standard error only where a person watches: a
// terminal gets it, rewritten in place; a pipe gets none of it.
TEST_F(CommandModeTest, FiguresLineOnlyOnATerminal) {
    SaveDaily();
    const Result piped = Run({QStringLiteral("--run"), QStringLiteral("Daily")});
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err.find("ﾌｧｲﾙ"), std::string::npos) << piped.err;
    EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    // Held here too, so the reader ends only once this side lets go.
    const int held = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    std::string shown;
    std::thread reader([master, &shown] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, std::size_t(got));
    });
    const Result onTerminal = Run({QStringLiteral("--run"), QStringLiteral("Daily")}, [terminal] {
        const int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
        if (fd >= 0) ::dup2(fd, STDERR_FILENO);
    });
    ::close(held);
    reader.join();
    ::close(master);
    EXPECT_EQ(onTerminal.exitCode, 0);
    EXPECT_NE(shown.find("\r2 / 2 ﾌｧｲﾙ\u3000"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\u3000残り 約"), std::string::npos) << shown;
}

TEST_F(CommandModeTest, RunsBesideAnOpenWindowOfTheSameUser) {
    SaveDaily();
    QProcess window;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Q(runtime_));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(temp_ / "config"));
    window.setProcessEnvironment(environment);
    window.start(Q(program_), {});
    ASSERT_TRUE(window.waitForStarted(5000));
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(Q(runtime_ + "/quorvel-" + qEnvironmentVariable("USER", "root").toStdString() + ".lock")) &&
           timer.elapsed() < 5000) {
        QThread::msleep(20);
    }
    QThread::msleep(300);
    const Result result = Run({QStringLiteral("--run"), QStringLiteral("Daily")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Copied("a.txt"));
    EXPECT_EQ(window.state(), QProcess::Running);
    window.kill();
    window.waitForFinished(5000);
}

// A start-up preset whose file is missing is no preset: the run goes on
// without it and, unlike the window, creates no empty preset file.
TEST_F(CommandModeTest, RunWithAMissingPresetFileCreatesNone) {
    SaveDaily({true, false, false, "nolog"});
    const Result result = Run({QStringLiteral("--run"), QStringLiteral("Daily")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Copied("b.log"));
    EXPECT_EQ(fstest::NamesIn(SettingsFolder()), (std::set<std::string>{"status_filecopy.xml"}));
    EXPECT_FALSE(temp_.Exists("config"));
}

// Where the settings of a program whose own folder "ini" this user cannot
// write are: in that folder, or in the user's folder when the window fell
// back to it there. Read as the user "nobody", who owns only the home, the
// configuration folder and the backup.
struct ReadOnlyCase {
    const char* name;
    bool settingsBeside;      // the status file (and the preset) in the read-only folder
    bool settingsInUser;      // in the user's configuration folder
    bool emptyUserFolder;     // the user's folder is there but holds nothing
    int exitCode;
};

class CommandModeReadOnlyTest : public CommandModeTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(CommandModeReadOnlyTest, ReadsTheSettingsAndCreatesNothing) {
    const ReadOnlyCase& c = GetParam();
    QV_REQUIRE(fstest::RunningAsRoot(), "needs root to run as nobody");
    const std::string userFolder = configHome_ + "/quorvel/ini";
    temp_.MakeDir("app/ini");
    if (c.settingsBeside) {
        SaveNoLogPreset("nolog");
        SaveDaily({true, false, false, "nolog"});
    }
    if (c.settingsInUser || c.emptyUserFolder) temp_.MakeDir("config/quorvel/ini");
    if (c.settingsInUser) SaveSettings({{"Daily", source_, destination_}}, {}, userFolder);
    temp_.MakeDir("home");
    temp_.MakeDir("backup");
    // Everything readable by everyone, nothing but these writable by nobody.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp_.Path(), ignored)) {
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    }
    ::chmod(program_.c_str(), 0755);
    fstest::HandToNobody(temp_, {home_, destination_});
    if (c.settingsInUser || c.emptyUserFolder) {
        for (const std::string& folder : {configHome_, configHome_ + "/quorvel", userFolder}) {
            ASSERT_EQ(::chown(folder.c_str(), fstest::NobodyId, fstest::NobodyId), 0);
        }
    } else {
        temp_.MakeDir("config");
        fstest::HandToNobody(temp_, {configHome_});
    }
    const auto namesIn = [](const std::string& folder) {
        return std::filesystem::exists(folder) ? fstest::NamesIn(folder) : std::set<std::string>{};
    };
    const std::set<std::string> userFolderBefore = namesIn(userFolder);
    const std::string statusBefore = c.settingsBeside ? TempDir::ReadFile(StatusFile()) : std::string();

    const Result result = Run({QStringLiteral("--run"), QStringLiteral("Daily")}, [] {
        if (!fstest::BecomeNobody()) ::_exit(120);
    });
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    if (c.exitCode == 0) {
        EXPECT_TRUE(Copied("a.txt"));
        EXPECT_EQ(Copied("b.log"), !c.settingsBeside) << "the preset of the read-only folder leaves .log out";
    } else {
        EXPECT_NE(result.err.find("no saved setting is titled \"Daily\""), std::string::npos) << result.err;
    }
    EXPECT_TRUE(fstest::NamesIn(home_).empty());
    EXPECT_EQ(namesIn(userFolder), userFolderBefore);
    EXPECT_EQ(std::filesystem::exists(userFolder), c.settingsInUser || c.emptyUserFolder);
    if (!c.settingsInUser && !c.emptyUserFolder) {
        EXPECT_TRUE(fstest::NamesIn(configHome_).empty());
    }
    if (c.settingsBeside) {
        EXPECT_EQ(TempDir::ReadFile(StatusFile()), statusBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CommandModeReadOnlyTest,
    ::testing::Values(ReadOnlyCase{"BesideTheProgram", true, false, false, 0},
                      ReadOnlyCase{"BesideWithAnEmptyUserFolder", true, false, true, 0},
                      ReadOnlyCase{"UserFolderTheWindowFellBackTo", false, true, false, 0},
                      ReadOnlyCase{"NowhereIsRefused", false, false, false, 3}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& info) { return std::string(info.param.name); });

// A run whose memory runs out part way through ends as failed: exit 1, a
// report that does not say the copy finished, and LF line ends only on
// standard error. The room is the smallest that a run of one file needs,
// found by halving, and a little more: the long paths of the large run's
// file list alone take many times that little.
TEST_F(CommandModeTest, RunOutOfMemoryExitsOneWithLineFeedsOnly) {
    std::string deep;
    for (int level = 0; level < 13; ++level) deep += "/" + std::string(240, 'a' + level);
    temp_.MakeDir("tiny" + deep);
    temp_.WriteFile("tiny" + deep + "/one.txt", "1");
    const std::string folder = temp_.MakeDir("source/deep" + deep);
    for (int file = 0; file < 8000; ++file) std::ofstream(folder + "/f" + std::to_string(file)) << 'x';
    SaveSettings({{"Tiny", temp_ / "tiny", temp_ / "tinycopy"}, {"Large", source_, destination_}},
                 {true, true, false, ""});
    const auto within = [](rlim_t bytes) {
        return [bytes] {
            const struct rlimit limit {bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        };
    };
    const QStringList tiny = {QStringLiteral("--run"), QStringLiteral("Tiny")};
    rlim_t enough = rlim_t{8} << 30;
    rlim_t notEnough = rlim_t{16} << 20;
    ASSERT_EQ(Launch(tiny, within(enough)).exitCode, 0);
    while (enough - notEnough > (rlim_t{1} << 20)) {
        const rlim_t middle = notEnough + (enough - notEnough) / 2;
        const Result trial = Launch(tiny, within(middle));
        (trial.normalExit && trial.exitCode == 0 ? enough : notEnough) = middle;
    }
    const Result result = Run({QStringLiteral("--run"), QStringLiteral("Large")}, within(enough + (rlim_t{8} << 20)));
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_EQ(result.err.find('\r'), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("失敗しました。"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find('\r'), std::string::npos);
    EXPECT_EQ(result.out.rfind("コピーを途中で終えました。\n", 0), 0u) << result.out;
    EXPECT_EQ(result.out.find("コピーを終えました。"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("処理できなかったファイルとディレクトリがあります。"), std::string::npos) << result.out;
}

// --no-trash covers removals and overwritten copies; the pair of its own
// decides for the overwritten copies alone, whatever the preference.
TEST(CommandLineTest, TrashSwitchesChangeWhatThePreferencesGive) {
    const struct {
        std::vector<std::string> args;
        bool useTrash, keepOverwritten;
    } cases[] = {
        {{"--run", "a"}, true, false},  // the preferences below: removals to the trash, overwritten not kept
        {{"--run", "a", "--no-trash"}, false, false},
        {{"--run", "a", "--keep-overwritten"}, true, true},
        {{"--keep-overwritten", "--no-trash", "--run", "a"}, false, true},
        {{"--run", "a", "--no-keep-overwritten", "--no-keep-overwritten"}, true, false},
    };
    for (const auto& c : cases) {
        CommandLine line;
        ASSERT_EQ(line.Parse(c.args), CommandLine::Outcome::Ok) << line.ErrorText();
        RunOptions options;
        options.useTrash = true;
        options.keepOverwritten = false;
        CommandMode::ApplyLine(line, options);
        EXPECT_EQ(options.useTrash, c.useTrash) << testing::PrintToString(c.args);
        EXPECT_EQ(options.keepOverwritten, c.keepOverwritten) << testing::PrintToString(c.args);
    }
    CommandLine line;
    EXPECT_EQ(line.Parse({"--run", "a", "--keep-overwritten", "--no-keep-overwritten"}),
              CommandLine::Outcome::UsageError);
    EXPECT_EQ(line.ErrorText(), "--no-keep-overwritten cannot be combined with --keep-overwritten");
    EXPECT_EQ(line.Parse({"--no-trash"}), CommandLine::Outcome::UsageError);
    EXPECT_EQ(line.ErrorText(), "--no-trash needs --run");
    EXPECT_NE(CommandLine::UsageText().find("--no-keep-overwritten"), std::string::npos);
}

// A check prints one line per difference, then its report, and exits 0 only
// when every copy equals its source; it copies and changes nothing.
struct CheckCase {
    const char* name;
    std::function<void(const TempDir&)> change;  // after the backup was made
    int exitCode;
    std::string firstLine;  // "@" stands for the temporary folder
};

class CommandModeCheckTest : public CommandModeTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CommandModeCheckTest, PrintsTheDifferencesAndTheReport) {
    const CheckCase& c = GetParam();
    SaveDaily();
    ASSERT_EQ(Run({QStringLiteral("--run"), QStringLiteral("Daily")}).exitCode, 0);
    c.change(temp_);
    const std::string backupBefore = TempDir::ReadFile(temp_ / "backup/a.txt");

    const Result result = Run({QStringLiteral("--check"), QStringLiteral("Daily")});

    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    std::string first = c.firstLine;
    if (const std::size_t at = first.find('@'); at != std::string::npos) first.replace(at, 1, temp_.Path());
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), first) << result.out;
    EXPECT_EQ(result.out.find('\r'), std::string::npos) << "lines end in LF";
    EXPECT_NE(result.out.find("照合を終えました。\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("照合したファイルの数：【 2 】\n"), std::string::npos) << result.out;
    EXPECT_EQ(TempDir::ReadFile(temp_ / "backup/a.txt"), backupBefore);
    EXPECT_FALSE(Copied("sub")) << "the setting's run walks no sub-folders, nor does its check";
}

INSTANTIATE_TEST_SUITE_P(
    Findings, CommandModeCheckTest,
    ::testing::Values(
        CheckCase{"AllEqual", [](const TempDir&) {}, 0, "照合を終えました。"},
        CheckCase{"Differs", [](const TempDir& t) { t.WriteFile("backup/a.txt", "A"); }, 1,
                  "Differs : @/source/a.txt"},
        CheckCase{"Missing", [](const TempDir& t) { std::filesystem::remove(t / "backup/b.log"); }, 1,
                  "Missing : @/source/b.log"},
        // Newer than its copy: the run would copy it; the check compares content only.
        CheckCase{"TouchedButEqual", [](const TempDir& t) { fstest::SetMtime(t / "source/a.txt", 2000000000, 0); }, 0,
                  "照合を終えました。"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST_F(CommandModeTest, CheckOfAFileThatCannotBeReadExitsOne) {
    QV_REQUIRE(fstest::RunningAsRoot(), "needs root to run as nobody");
    SaveDaily();
    ASSERT_EQ(Run({QStringLiteral("--run"), QStringLiteral("Daily")}).exitCode, 0);
    fstest::GiveTreeToNobody(temp_);
    fstest::SetMode(source_ + "/a.txt", 0000);
    const Result result = Run({QStringLiteral("--check"), QStringLiteral("Daily")}, [] {
        if (!fstest::BecomeNobody()) ::_exit(120);
    });
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("Failed : " + source_ + "/a.txt (アクセスが拒否されました)\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("照合できなかったファイルの数：【 1 】\n"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("失敗しました。"), std::string::npos) << result.err;
}

TEST_F(CommandModeTest, CheckRefusalsAndUsageErrors) {
    SaveSettings({{"Daily", source_, destination_}, {"NoSource", temp_ / "missing", destination_}});
    for (const char* title : {"Nothing", "NoSource"}) {
        const Result result = Run({QStringLiteral("--check"), QString::fromUtf8(title)});
        EXPECT_EQ(result.exitCode, 3) << title << ": " << result.err;
        EXPECT_EQ(result.out, "");
    }
    const std::vector<QStringList> usage = {
        {QStringLiteral("--check")},
        {QStringLiteral("--check"), QStringLiteral("Daily"), QStringLiteral("--run"), QStringLiteral("Daily")},
        {QStringLiteral("--check"), QStringLiteral("Daily"), QStringLiteral("--check"), QStringLiteral("Daily")},
        {QStringLiteral("--check"), QStringLiteral("Daily"), QStringLiteral("--dry-run")},
    };
    for (const QStringList& line : usage) EXPECT_EQ(Run(line).exitCode, 2) << line.join(' ').toStdString();
    EXPECT_FALSE(temp_.Exists("backup"));
    const Result help = Run({QStringLiteral("--help")});
    EXPECT_NE(help.out.find("--check TITLE"), std::string::npos);
}

// Every option --help names, the manual page explains.
TEST_F(CommandModeTest, ManualPageListsEveryOptionOfTheHelp) {
    const Result help = Run({QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0);
    const auto optionsIn = [](const std::string& text) {
        std::set<std::string> options;
        for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
            std::size_t end = at + 2;
            while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
            if (end > at + 2) options.insert(text.substr(at, end - at));
            at = end - 2;
        }
        return options;
    };
    std::string manual = TempDir::ReadFile(QUORVEL_MANUAL_PAGE);
    for (std::size_t at = manual.find("\\-"); at != std::string::npos; at = manual.find("\\-", at)) manual.erase(at, 1);
    const std::set<std::string> helpOptions = optionsIn(help.out);
    const std::set<std::string> manualOptions = optionsIn(manual);
    EXPECT_GE(helpOptions.size(), 6u) << help.out;
    for (const std::string& option : helpOptions) EXPECT_TRUE(manualOptions.count(option)) << option << " is not in the manual page";
}

// The parser on its own: the forms of each option.
TEST(CommandLineTest, ReadsEachFormOfTheOptions) {
    CommandLine line;
    ASSERT_EQ(line.Parse({}), CommandLine::Outcome::Ok);
    EXPECT_EQ(line.RunMode, CommandLine::Mode::Window);
    ASSERT_EQ(line.Parse({"--run", "-dash title", "--file-list"}), CommandLine::Outcome::Ok);
    EXPECT_EQ(line.RunMode, CommandLine::Mode::Run);
    EXPECT_EQ(line.Title, "-dash title");
    EXPECT_TRUE(line.IsFileList);
    ASSERT_EQ(line.Parse({"--file-list", "--run=a=b"}), CommandLine::Outcome::Ok);
    EXPECT_EQ(line.Title, "a=b");
    ASSERT_EQ(line.Parse({"-h"}), CommandLine::Outcome::Ok);
    EXPECT_EQ(line.RunMode, CommandLine::Mode::Help);
    ASSERT_EQ(line.Parse({"--version"}), CommandLine::Outcome::Ok);
    EXPECT_EQ(line.RunMode, CommandLine::Mode::Version);
    EXPECT_FALSE(line.IsFileList) << "a parse starts afresh";
    ASSERT_EQ(line.Parse({"--list", "--list"}), CommandLine::Outcome::Ok);
    EXPECT_EQ(line.RunMode, CommandLine::Mode::List);
    ASSERT_EQ(line.Parse({"--version", "--help"}), CommandLine::Outcome::UsageError);
    EXPECT_EQ(line.ErrorText(), "--help cannot be combined with --version");
}

}  // namespace
