// The main window and its dialogs on a real X server with a window manager
// (run_desktop_tests.sh starts Xvfb and openbox, at screen scale 1 and 2):
// the main window's frame at the top left corner, the dialogs placed beside
// it kept on the screen.
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"
#include "../ui/FreshStatusStore.h"
#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "storage/Cls_MyStatus.h"
#include "ui/Frm_FileView.h"

namespace {

void Wait(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < milliseconds);
}

// Waits until the window manager has framed the window and the frame stops
// moving (a loaded machine may take seconds).
QRect SettledFrame(const QWidget* window) {
    QElapsedTimer timer;
    timer.start();
    QRect last;
    int stable = 0;
    while (timer.elapsed() < 15000 && stable < 5) {
        Wait(50);
        const QRect frame = window->frameGeometry();
        const bool framed = frame != window->geometry();
        stable = framed && frame == last ? stable + 1 : 0;
        last = frame;
    }
    return last;
}

std::string Text(const QRect& rect) {
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + std::to_string(rect.width()) + "x" +
           std::to_string(rect.height());
}

class DesktopPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs a real X server";
        status_ = std::make_unique<FreshStatusStore>(temp_);
        window_ = std::make_unique<Frm_FileView>();
        window_->show();
        frame_ = SettledFrame(window_.get());
        screen_ = window_->screen()->availableGeometry();
    }
    void TearDown() override {
        window_.reset();
        status_.reset();
    }

    // Opens a dialog through `open` and gives its settled frame.
    QRect DialogFrame(const std::function<void()>& open) {
        QRect frame;
        QTimer::singleShot(0, [&frame] {
            QElapsedTimer timer;
            timer.start();
            while (!QApplication::activeModalWidget() && timer.elapsed() < 5000) Wait(20);
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            frame = SettledFrame(dialog);
            static_cast<QDialog*>(dialog)->reject();
        });
        open();
        return frame;
    }

    // The whole frame on the screen; one taller than the screen (scale 2)
    // starts at its top.
    void ExpectOnScreen(const QRect& dialog) const {
        EXPECT_LE(dialog.right(), screen_.right()) << Text(dialog);
        EXPECT_GE(dialog.left(), screen_.left()) << Text(dialog);
        EXPECT_GE(dialog.top(), screen_.top()) << Text(dialog);
        if (dialog.height() <= screen_.height()) {
            EXPECT_LE(dialog.bottom(), screen_.bottom()) << Text(dialog);
        }
    }

    TempDir temp_;
    std::unique_ptr<FreshStatusStore> status_;
    std::unique_ptr<Frm_FileView> window_;
    QRect frame_;
    QRect screen_;
};

TEST_F(DesktopPlacementTest, MainWindowFrameStartsAtTheTopLeftCorner) {
    EXPECT_NE(frame_, window_->geometry()) << "the window manager framed the window";
    EXPECT_EQ(frame_.topLeft(), screen_.topLeft()) << Text(frame_);
}

TEST_F(DesktopPlacementTest, FilterDialogBesideTheWindowStaysOnTheScreen) {
    ScriptedMessageBoxBackend boxes;
    const QRect dialog = DialogFrame([this] { window_->OpenFilterDialog(); });
    ASSERT_FALSE(dialog.isNull());
    ExpectOnScreen(dialog);
    // Where it fits, it sits at the window's right edge, level with its top.
    if (frame_.right() + 1 + dialog.width() <= screen_.right() + 1) {
        EXPECT_EQ(dialog.left(), frame_.right() + 1) << Text(dialog);
    }
    if (frame_.top() + dialog.height() <= screen_.bottom() + 1) {
        EXPECT_EQ(dialog.top(), frame_.top()) << Text(dialog);
    }
}

TEST_F(DesktopPlacementTest, SettingDialogUnderTheWindowStaysOnTheScreen) {
    ScriptedMessageBoxBackend boxes;
    const QRect dialog = DialogFrame([this] { window_->EditSetting(false); });
    ASSERT_FALSE(dialog.isNull());
    ExpectOnScreen(dialog);
    if (frame_.bottom() + 1 + dialog.height() <= screen_.bottom() + 1) {
        EXPECT_EQ(dialog.topLeft(), QPoint(frame_.left(), frame_.bottom() + 1)) << Text(dialog);
    }
}

// Moved by the user to the bottom right corner, the window leaves no room at
// its right or below it: each dialog moves left and up onto the screen.
TEST_F(DesktopPlacementTest, DialogsMoveLeftAndUpWhenTheWindowSitsInTheCorner) {
    ScriptedMessageBoxBackend boxes;
    window_->move(screen_.right() + 1 - frame_.width(), screen_.bottom() + 1 - frame_.height());
    frame_ = SettledFrame(window_.get());
    ASSERT_EQ(frame_.bottomRight(), screen_.bottomRight()) << Text(frame_);
    for (const auto& open : std::vector<std::function<void()>>{[this] { window_->OpenFilterDialog(); },
                                                               [this] { window_->EditSetting(false); }}) {
        const QRect dialog = DialogFrame(open);
        ASSERT_FALSE(dialog.isNull());
        ExpectOnScreen(dialog);
    }
}

}  // namespace
