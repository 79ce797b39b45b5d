// Renders every registered window into PNG files: quorvel_screenshots OUTDIR [NAME...]
// Run under a real X server (xvfb-run); windows see a status store in a
// temporary settings folder, and message boxes never wait for anyone.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include "app/mdlFileControl.h"
#include "storage/Cls_MyStatus.h"
#include "ui/screenshots/ScreenshotRegistry.h"

// Registrations in other source files run before main, in an order between files that C++ leaves
// open. A function-local static is built on first use, so whichever registers first finds a ready
// list.
std::vector<Screenshot>& Screenshots() {
    static std::vector<Screenshot> shots;
    return shots;
}

namespace {

// Keeps handling events for the whole time instead of sleeping, so that paints and timers get
// their turn.
void Settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// With only OUTDIR given, argc is 2 and every window is wanted. Otherwise the name must equal one
// of argv[2] onwards exactly; a name that matches nothing is no failure.
bool Wanted(const std::string& name, int argc, char** argv) {
    if (argc <= 2) return true;
    return std::any_of(argv + 2, argv + argc, [&](const char* wanted) { return name == wanted; });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [NAME...]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QTemporaryDir settings;
    AppPath = settings.path().toStdString();
    std::string folder = "ini";
    MakeDirChain(folder);
    gcls_MyStatus = std::make_unique<Cls_MyStatus>();
    gcls_MyStatus->SetFilePath(folder);

    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    int failures = 0;
    for (const Screenshot& shot : Screenshots()) {
        if (!Wanted(shot.name, argc, argv)) continue;
        // Takes ownership, so a factory must return a non-null widget created with new.
        std::unique_ptr<QWidget> window(shot.make());
        window->move(40, 40);
        window->show();
        window->raise();
        window->activateWindow();
        Settle(300);
        const QString file = QDir(out).filePath(QString::fromStdString(shot.name) + ".png");
        if (window->grab().save(file)) {
            std::printf("%s\n", file.toLocal8Bit().constData());
        } else {
            std::fprintf(stderr, "could not write %s\n", file.toLocal8Bit().constData());
            ++failures;
        }
        window->hide();
        // Lets the events from hiding be handled before the window is deleted at the end of the
        // pass.
        Settle(50);
    }
    // The store is a global and would otherwise outlive app and the temporary folder, both locals
    // of main.
    gcls_MyStatus.reset();
    // A failed save doesn't stop the loop; it only turns the exit code to 1.
    return failures == 0 ? 0 : 1;
}
