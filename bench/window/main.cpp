// Runs one backup through the main window on the offscreen platform, the way
// a user does it: both folders typed in, the execute button pressed, the
// confirmation and the result answered with OK. Prints the run's report.
//
// usage: quorvel-window-driver [--date-check] [--time-file FILE] SOURCE DESTINATION
//
// --time-file writes the microseconds from the click to the result box into
// FILE, so a benchmark can leave the toolkit's start-up out of the figure.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/MessageBoxBackend.h"
#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "storage/Cls_LimitItem.h"
#include "storage/Cls_MyStatus.h"
#include "ui/Frm_FileView.h"
#include "ui/mdl_Toolkit.h"

namespace {

// Answers every box with its first button and keeps the last one.
class AnsweringBackend : public MessageBoxBackend {
public:
    int Show(int style, const std::string& prompt, const std::string& title) override {
        lastTitle = title;
        lastPrompt = prompt;
        return (style & 7) == MsgStyle::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    }
    std::string lastTitle;
    std::string lastPrompt;
};

int Usage() {
    std::fprintf(stderr, "usage: quorvel-window-driver [--date-check] [--time-file FILE] SOURCE DESTINATION\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    bool dateCheck = false;
    std::string timeFile;
    for (int index = 1; index < argc; ++index) {
        const std::string arg = argv[index];
        if (arg == "--date-check") {
            dateCheck = true;
        } else if (arg == "--time-file" && index + 1 < argc) {
            timeFile = argv[++index];
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2) return Usage();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    QApplication application(toolkitArgc, toolkitArgv);

    QTemporaryDir settings;
    AppPath = settings.path().toStdString();
    gcls_MyStatus = std::make_unique<Cls_MyStatus>();
    gcls_MyStatus->SetFilePath(settings.path().toStdString());
    gcls_MyStatus->DateCheckCopy(dateCheck);
    gcls_MyStatus->AutoSave(false);
    AnsweringBackend boxes;
    SetMessageBoxBackend(&boxes);

    int status = 1;
    {
        Frm_FileView window;
        window.LimitItem().SetIsSubDir(true);
        window.show();
        QCoreApplication::processEvents();
        window.findChild<QLineEdit*>(QStringLiteral("Txt_CopyBase"))->setText(ToQ(paths[0]));
        window.findChild<QLineEdit*>(QStringLiteral("Txt_CopyNew"))->setText(ToQ(paths[1]));
        QElapsedTimer run;
        run.start();
        window.findChild<QToolButton*>(QStringLiteral("Cmd_実行"))->click();
        const long long microseconds = run.nsecsElapsed() / 1000;
        if (!timeFile.empty()) {
            if (std::FILE* out = std::fopen(timeFile.c_str(), "w")) {
                std::fprintf(out, "%lld\n", microseconds);
                std::fclose(out);
            }
        }
        std::fputs(boxes.lastPrompt.c_str(), stdout);
        if (boxes.lastTitle == "終了の合図") status = 0;
        else std::fprintf(stderr, "%s: %s\n", boxes.lastTitle.c_str(), boxes.lastPrompt.c_str());
    }
    SetMessageBoxBackend(nullptr);
    gcls_MyStatus.reset();
    return status;
}
