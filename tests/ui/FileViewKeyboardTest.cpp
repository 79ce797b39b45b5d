// The main window from the keyboard: Tab reaches every command, the links
// and pictures included, the focused one looks different, and Space on a
// link acts as a click.
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QImage>
#include <gtest/gtest.h>

#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"
#include "FreshStatusStore.h"
#include "UiTestSupport.h"
#include "app/mdlFileControl.h"
#include "storage/Cls_MyStatus.h"
#include "ui/Frm_FileView.h"
#include "ui/LinkLabel.h"

using namespace ui_test;

namespace {

// Sends key events to the shown main window and watches which widget has the focus, how it is
// drawn and whether a dialog opens. The fixture builds the status store on a temporary directory
// before the window, and drops the window before the store. Controls are found by object name, so
// renaming one breaks these tests.
class FileViewKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        status_ = std::make_unique<FreshStatusStore>(temp_);
        window_ = std::make_unique<Frm_FileView>();
        ShowAndWait(window_.get());
        // Qt reports a focus widget only while a window of the application is active, so the
        // window is activated and given time before a key is sent.
        window_->activateWindow();
        Wait();
    }
    void TearDown() override {
        window_.reset();
        status_.reset();
    }

    QWidget* Control(const char* name) { return Find<QWidget>(window_.get(), name); }

    TempDir temp_;
    std::unique_ptr<FreshStatusStore> status_;
    std::unique_ptr<Frm_FileView> window_;
};

TEST_F(FileViewKeyboardTest, TabReachesEveryCommandInOrderAndTheFocusShows) {
    Control("Cmd_Report")->show();  // shown after a run
    const std::vector<const char*> order = {
        "Cbo_フィルタ設定", "Lbl_CreateNew",     "Lbl_CreateUpdate", "Lbl_フィルタ削除", "Cmd_Report",
        "Lbl_ChangeNormal", "Txt_CopyBase",      "Cmd_Explore01",    "Lbl_ChangeReverse", "Txt_CopyNew",
        "Cmd_Explore02",    "Cmd_実行",          "Img_Item",         "Img_File"};
    Focus(Control(order[0]));
    ASSERT_EQ(QApplication::focusWidget(), Control(order[0]));
    for (std::size_t index = 1; index < order.size(); ++index) {
        QWidget* control = Control(order[index]);
        // The picture is taken before Tab moves the focus here, so the focus is what should make
        // the two differ.
        const QImage unfocused = control->grab().toImage();
        KeyPress(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), control) << "Tab after " << order[index - 1] << " reaches " << order[index];
        control->repaint();
        EXPECT_NE(control->grab().toImage(), unfocused) << order[index] << " shows that it has the focus";
    }
    KeyPress(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Control(order[0])) << "the round starts again";
}

// Space on a link or a picture opens what a click opens.
TEST_F(FileViewKeyboardTest, SpaceOnALinkActsAsAClick) {
    ScriptedMessageBoxBackend boxes;
    for (const char* name : {"Lbl_CreateNew", "Img_File", "Img_Item"}) {
        QString opened;
        // Set up before the key press, because a modal dialog would hold the test until something
        // closes it.
        AnswerNextModal([&opened](QWidget* dialog) {
            // The name is noted while the dialog is open; if it is still empty after the wait,
            // none opened.
            opened = dialog->objectName();
            static_cast<QDialog*>(dialog)->reject();
        });
        Focus(Control(name));
        KeyPress(Control(name), Qt::Key_Space);
        Wait(50);
        EXPECT_FALSE(opened.isEmpty()) << name << " opened no dialog";
    }
}

}  // namespace
