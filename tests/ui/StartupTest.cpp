// The program started as real processes: the settings folder and status file
// of a first start, and the single-instance rule between two processes.
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include "support/FileSystemFixture.h"

#include "support/TempDir.h"

namespace {

// Copies the built program into folders of its own and runs it with runtime and configuration
// folders inside the test's temporary folder. Processes of one test share the runtime folder,
// which is how a second start can find the first, while their separate program folders show which
// of them wrote ini/status_filecopy.xml. The tests take the appearance of that file as the sign
// that a start has got through, and poll for it with WaitFor.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The program binary sits at the top of the build folder, beside tests/.
QString ProgramBinary() {
    // For a test binary in build/tests this gives build/tests/../quorvel.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absoluteFilePath(QStringLiteral("quorvel"));
}

// Sleeps without running the event loop, so the condition should look at something outside the
// process, such as a file, and not wait for a Qt signal. It is tested before the clock, hence at
// least once.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QThread::msleep(20);
    }
    return true;
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        QV_REQUIRE(QFileInfo::exists(ProgramBinary()), "the program is not built");
        runtime_ = temp_.MakeDir("runtime");
        // A runtime folder is expected to be open to its owner alone; the execute right is what
        // allows entering it.
        QFile::setPermissions(Q(runtime_), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void TearDown() override {
        for (QProcess* process : {&first_, &second_}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                // Waits for the end so that no process still writes into the temporary folder when
                // that is removed.
                process->waitForFinished(5000);
            }
        }
    }

    // A copy of the program in its own folder, so that folder is its
    // application folder.
    std::string InstallCopy(const std::string& folder) {
        const std::string target = temp_.MakeDir(folder) + "/quorvel";
        // QFile::copy does not overwrite, so a test can use each folder name only once.
        EXPECT_TRUE(QFile::copy(ProgramBinary(), Q(target)));
        return target;
    }

    void Start(QProcess& process, const std::string& program, const std::string& workingFolder) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Q(runtime_));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(temp_.MakeDir("config")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(Q(workingFolder));
        // Sends the program's error output to that of the test, where it helps to explain a failed
        // start.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(Q(program), {});
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    std::string StatusFile(const std::string& folder) const { return temp_ / (folder + "/ini/status_filecopy.xml"); }

    TempDir temp_;
    std::string runtime_;
    QProcess first_;
    QProcess second_;
};

TEST_F(StartupTest, SecondStartEndsAtOnceWithoutCreatingAnything) {
    const std::string firstProgram = InstallCopy("first");
    const std::string secondProgram = InstallCopy("second");
    Start(first_, firstProgram, temp_ / "first");
    ASSERT_TRUE(WaitFor([&] { return temp_.Exists("first/ini/status_filecopy.xml"); }));
    const std::string statusBefore = TempDir::ReadFile(StatusFile("first"));
    // The status file alone does not show that the first instance has finished starting, so it
    // gets a little more time.
    QThread::msleep(200);

    QElapsedTimer timer;
    timer.start();
    Start(second_, secondProgram, temp_.MakeDir("elsewhere"));
    ASSERT_TRUE(second_.waitForFinished(5000));
    EXPECT_EQ(second_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second_.exitCode(), 0);
    // The measured time includes launching the process. The limit is tighter than the 5000 ms wait
    // above, so a slow exit fails as well.
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_FALSE(temp_.Exists("second/ini"));
    EXPECT_FALSE(temp_.Exists("elsewhere/ini"));
    // Hidden entries are listed too, so a lock or temporary file beside the program would also be
    // noticed.
    EXPECT_EQ(QDir(Q(temp_ / "second")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("quorvel")});
    EXPECT_EQ(first_.state(), QProcess::Running);
    EXPECT_EQ(TempDir::ReadFile(StatusFile("first")), statusBefore);

    // Once the first instance has gone, the program starts again.
    first_.kill();
    // On Unix, kill gives the process no chance to tidy up. The next start therefore has to
    // succeed despite anything left in the runtime folder.
    ASSERT_TRUE(first_.waitForFinished(5000));
    Start(second_, secondProgram, temp_ / "elsewhere");
    EXPECT_TRUE(WaitFor([&] { return temp_.Exists("second/ini/status_filecopy.xml"); }));
    EXPECT_EQ(second_.state(), QProcess::Running);
}

TEST_F(StartupTest, SettingsFolderIsUnderTheProgramFolderWhateverTheCurrentFolder) {
    const std::string program = InstallCopy("app");
    Start(first_, program, temp_.MakeDir("cwd"));
    ASSERT_TRUE(WaitFor([&] { return temp_.Exists("app/ini/status_filecopy.xml"); }));
    EXPECT_FALSE(temp_.Exists("cwd/ini"));
    const std::string status = TempDir::ReadFile(StatusFile("app"));
    // rfind with position 0 can match only at the very beginning, so this tests for a prefix
    // without searching the whole file.
    EXPECT_EQ(status.rfind("<?xml version = '1.0' encoding = 'Shift_JIS'?>\r\n<myItem>\r\n\t<AutoSave>True</AutoSave>", 0),
              0u);
}

}  // namespace
