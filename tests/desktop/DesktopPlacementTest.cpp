// The main window and its dialogs on a real X server with a window manager
// (run_desktop_tests.sh starts Xvfb and openbox, at screen scale 1 and 2):
// the main window's frame at the top left corner, the dialogs placed beside
// it kept on the screen.
#include <cstdlib>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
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
#include "ui/QtMessageBoxBackend.h"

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

    // Once `open` has shown a modal window, hands it to `act`, which closes it.
    static void OnNextModal(const std::function<void(QWidget*)>& act) {
        QTimer::singleShot(0, [act] {
            QElapsedTimer timer;
            timer.start();
            while (!QApplication::activeModalWidget() && timer.elapsed() < 5000) Wait(20);
            if (QWidget* modal = QApplication::activeModalWidget()) act(modal);
        });
    }

    // Opens a dialog through `open` and gives its settled frame.
    QRect DialogFrame(const std::function<void()>& open) {
        QRect frame;
        OnNextModal([&frame](QWidget* dialog) {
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

// "共通設定" opens framed, with its caption, centred on the main window, and
// the user can move it.
TEST_F(DesktopPlacementTest, CommonSettingsDialogHasAFrameWithItsCaptionCentredOnTheWindow) {
    ScriptedMessageBoxBackend boxes;
    window_->move(screen_.center() - QPoint(frame_.width() / 2, frame_.height() / 2));
    frame_ = SettledFrame(window_.get());
    QRect dialog, inner, moved;
    QString caption;
    OnNextModal([&](QWidget* shown) {
        dialog = SettledFrame(shown);
        inner = shown->geometry();
        caption = shown->windowTitle();
        shown->move(dialog.topLeft() + QPoint(40, 30));
        moved = SettledFrame(shown);
        static_cast<QDialog*>(shown)->reject();
    });
    window_->OpenPropertyDialog();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(caption, QString::fromUtf8("共通設定"));
    EXPECT_GT(inner.top() - dialog.top(), 4) << "a title bar above the client area: " << Text(dialog);
    EXPECT_NE(dialog, inner) << "the window manager framed the dialog";
    ExpectOnScreen(dialog);
    EXPECT_LE(std::abs(dialog.center().x() - frame_.center().x()), 2) << Text(dialog) << " over " << Text(frame_);
    EXPECT_LE(std::abs(dialog.center().y() - frame_.center().y()), 2) << Text(dialog) << " over " << Text(frame_);
    EXPECT_EQ(moved.topLeft(), dialog.topLeft() + QPoint(40, 30)) << Text(moved);
}

// A box opens centred over the main window wherever the user moved it.
TEST_F(DesktopPlacementTest, MessageBoxOpensCentredOverTheMovedWindow) {
    QtMessageBoxBackend backend;
    backend.SetOwner(window_.get());
    MessageBoxBackend* const previous = SetMessageBoxBackend(&backend);
    // Both places keep the window and the box whole on the screen at scale 2 too.
    for (const QPoint at : {QPoint(screen_.left() + 10, screen_.top() + 100), QPoint(screen_.left() + 30, screen_.top() + 240)}) {
        window_->move(at);
        frame_ = SettledFrame(window_.get());
        QRect box;
        OnNextModal([&](QWidget* shown) {
            box = SettledFrame(shown);
            static_cast<QMessageBox*>(shown)->done(QMessageBox::Ok);
        });
        ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation, "処理を中止しました。", "失敗の合図");
        ASSERT_FALSE(box.isNull());
        EXPECT_LE(std::abs(box.center().x() - frame_.center().x()), 4) << Text(box) << " over " << Text(frame_);
        EXPECT_LE(std::abs(box.center().y() - frame_.center().y()), 4) << Text(box) << " over " << Text(frame_);
    }
    SetMessageBoxBackend(previous);
}

}  // namespace
