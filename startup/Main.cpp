#include "startup/Main.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QSocketNotifier>

#include "app/InstanceSocket.h"
#include "app/mdlFileControl.h"
#include "startup/CommandLine.h"
#include "startup/CommandMode.h"
#include "app/mdl_ErrorFunction.h"
#include "storage/Cls_MyStatus.h"
#include "storage/SettingsFolder.h"
#include "ui/DesktopSetup.h"
#include "ui/Frm_FileView.h"
#include "ui/QtMessageBoxBackend.h"
#include "ui/ScreenPlacement.h"
#include "ui/mdl_Toolkit.h"

namespace {

// Held open for the life of the process; the kernel drops the lock with it.
int g_lockDescriptor = -1;

std::string UserName() {
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name && *entry->pw_name) {
        return entry->pw_name;
    }
    return std::to_string(getuid());
}

std::string RuntimeFolder() {
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value && *value == '/') return value;
    }
    return "/tmp";
}

// Opens the lock file without following a link, creating it only when it is
// missing, so a second start never creates anything.
int OpenLockFile(const std::string& path) {
    int descriptor = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0 && errno == ENOENT) {
        descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno == EEXIST) descriptor = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    }
    return descriptor;
}

// A file that another user placed under our name in a shared folder must
// not decide whether we may start.
bool OwnedByUs(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == getuid();
}

}  // namespace

std::string InstanceLockPath() { return JoinPath(RuntimeFolder(), "quorvel-" + UserName() + ".lock"); }

std::string InstanceSocketPath() { return JoinPath(RuntimeFolder(), "quorvel-" + UserName() + ".sock"); }

void WatchSecondStarts(InstanceSocket& channel, QWidget* window) {
    if (channel.Descriptor() < 0) return;
    auto* notifier = new QSocketNotifier(channel.Descriptor(), QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [&channel, window] {
        if (channel.AcceptCalls() > 0) ScreenPlacement::BringToFront(window);
    });
}

bool AcquireInstanceLock() {
    if (g_lockDescriptor >= 0) return true;
    const int descriptor = OpenLockFile(InstanceLockPath());
    if (descriptor < 0) return true;
    if (!OwnedByUs(descriptor)) {
        close(descriptor);
        return true;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        close(descriptor);
        return !heldElsewhere;
    }
    g_lockDescriptor = descriptor;
    return true;
}

void QuitProgram() {
    gcls_MyStatus.reset();
    if (!QCoreApplication::instance()) std::exit(0);
    QCoreApplication::exit(0);
}

int Main(int argc, char** argv) {
    CommandLine line;
    if (line.Parse(std::vector<std::string>(argv + std::min(argc, 1), argv + argc)) ==
        CommandLine::Outcome::UsageError) {
        std::fprintf(stderr, "quorvel: %s\nTry 'quorvel --help'.\n", line.ErrorText().c_str());
        return CommandMode::UsageError;
    }
    if (line.RunMode != CommandLine::Mode::Window) return CommandMode::Execute(line, argc > 0 ? argv[0] : nullptr);

    // Only the window writes the settings files, so only the window keeps to
    // one instance a user.
    if (!AcquireInstanceLock()) {
        // The running window comes to the front, so the user sees why no
        // second one opens.
        InstanceSocket::Notify(InstanceSocketPath());
        QuitProgram();
        return 0;
    }
    int toolkitArgc = argc > 0 ? 1 : 0;
    char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(toolkitArgc, toolkitArgv);
    QApplication::setApplicationName(QString::fromLatin1(QtMessageBoxBackend::ApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quorvel"));
    QApplication::setWindowIcon(DesktopSetup::ApplicationIcon());
    DesktopSetup::LoadJapaneseTranslations(application);
    QtMessageBoxBackend messageBoxes;
    SetMessageBoxBackend(&messageBoxes);

    AppPath = FromQ(QCoreApplication::applicationDirPath());
    std::string settingsFolder = SettingsFolder::FolderName;
    MakeDirChain(settingsFolder);
    // The status file lives in the settings folder itself, wherever the
    // program was started from.
    gcls_MyStatus = std::make_unique<Cls_MyStatus>();
    gcls_MyStatus->SetFilePath(SettingsFolder::Resolve(AppPath));
    gcls_MyStatus->LoadFile();

    DesktopSetup::NoticeMissingJapaneseFont(DesktopSetup::InstalledFamilies());
    auto* window = new Frm_FileView;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->SetQuitHandler(QuitProgram);
    messageBoxes.SetOwner(window);
    InstanceSocket channel;
    channel.Listen(InstanceSocketPath());
    WatchSecondStarts(channel, window);
    window->show();
    const int status = QApplication::exec();
    SetMessageBoxBackend(nullptr);
    return status;
}
