#pragma once

// A filter dialog on a record of its own, with a temporary settings folder,
// a pinned clock and scripted message boxes, driven through its controls.

#include <memory>
#include <string>

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/mdlFileControl.h"
#include "storage/Cls_LimitItem.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"
#include "ui/Frm_LimitFile.h"
#include "ui/LinkLabel.h"
#include "ui/TextBox.h"
#include "UiTestSupport.h"

class LimitFileFixture : public ::testing::Test {
protected:
    // 1 March 2024 (a leap year), 09:05:07 local time.
    static QDateTime FixedNow() { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)); }

    void SetUp() override {
        savedAppPath_ = AppPath;
        AppPath = temp_.Path();
        settings_ = temp_.MakeDir("ini");
        savedToday_ = Cls_LimitItem::SetTodaySource([] { return std::string("20240301"); });
    }
    void TearDown() override {
        dialog_.reset();
        AppPath = savedAppPath_;
        Cls_LimitItem::SetTodaySource(savedToday_);
    }

    // A fresh dialog on record_, as the main window prepares it.
    Frm_LimitFile& Load() {
        dialog_ = std::make_unique<Frm_LimitFile>();
        dialog_->SetLimitItem(&record_);
        dialog_->SetClock(&FixedNow);
        return *dialog_;
    }
    // Loaded and shown (the first activation runs).
    Frm_LimitFile& Open() {
        Load();
        ui_test::ShowAndWait(dialog_.get());
        return *dialog_;
    }

    template <class T = QWidget>
    T* Control(const QString& name) const { return ui_test::Find<T>(dialog_.get(), name); }
    template <class T = QWidget>
    T* Control(const char* name) const { return Control<T>(QString::fromUtf8(name)); }
    QString Member(const char* array, int index) const {
        return QString::fromUtf8(array) + "(" + QString::number(index) + ")";
    }

    QComboBox* Presets() const { return Control<QComboBox>("Cbo_フィルタ設定"); }
    QCheckBox* RowCheck(const char* kind, int index) const {
        return Control<QCheckBox>(Member((std::string("Chk_") + kind).c_str(), index));
    }
    TextBox* RowText(const char* kind, int index) const {
        return Control<TextBox>(Member((std::string("Txt_") + kind).c_str(), index));
    }
    QPushButton* RowClear(const char* kind, int index) const {
        return Control<QPushButton>(Member((std::string("Cmd_Clear") + kind).c_str(), index));
    }

    // Replaces a text box's text by typing, as the user would; Japanese
    // text arrives as an input method's commit.
    static void Retype(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        bool ascii = true;
        for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            ui_test::TypeText(box, text);
            return;
        }
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(box, &commit);
        ui_test::Wait();
    }
    // Types a name into the preset field.
    void TypePresetName(const QString& name) const { Retype(Presets()->lineEdit(), name); }
    // Ticks (or unticks) a row and types its text.
    void FillRow(const char* kind, int index, bool ticked, const QString& text) const {
        if (RowCheck(kind, index)->isChecked() != ticked) ui_test::Click(RowCheck(kind, index));
        Retype(RowText(kind, index), text);
    }
    // Picks an entry of the preset list as the user does.
    void PickPreset(int index) const {
        QComboBox* box = Presets();
        box->showPopup();
        ui_test::Wait();
        QAbstractItemView* list = box->view();
        const QRect item = list->visualRect(list->model()->index(index, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
        ui_test::Wait();
    }

    std::string IniPath() const { return settings_ + "/setting_filecopy.ini"; }
    std::string ListPath() const { return settings_ + "/setting_filecopy.txt"; }
    static std::string Read(const std::string& path) { return TempDir::ReadFile(path); }

    TempDir temp_;
    std::string settings_;
    ScriptedMessageBoxBackend boxes_;
    Cls_LimitItem record_;
    std::unique_ptr<Frm_LimitFile> dialog_;

private:
    std::string savedAppPath_;
    Cls_LimitItem::TodaySource savedToday_;
};
