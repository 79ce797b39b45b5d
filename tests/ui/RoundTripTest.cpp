// A user's whole first session and the next start, through the windows'
// named controls: a setting made with "new" (folders picked in the folder
// dialog), a backup, a filter saved as a preset, the preset made the start-up
// default, the window closed; then a fresh window over the same settings
// folder, as the next start of the program sees it.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"
#include "ScriptedShellBackend.h"
#include "UiTestSupport.h"
#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "storage/Cls_LimitItem.h"
#include "storage/Cls_MyStatus.h"
#include "storage/SettingsFolder.h"
#include "ui/Frm_FileView.h"
#include "ui/LinkLabel.h"
#include "ui/TextBox.h"
#include "ui/mdl_Toolkit.h"

using namespace ui_test;

namespace {

const std::string CrLf = "\r\n";
const std::string Title = "仕事";
const std::string Preset = "週次";

std::string Report(int selected, int copied, int total) {
    return "コピーを終えました。" + CrLf + std::string(49, '-') + CrLf + "条件選定対象のファイル数：【 " +
           std::to_string(selected) + " 】" + CrLf + "コピーしたファイルの数　：【 " + std::to_string(copied) +
           " 】" + CrLf + "指定ディレクトリ配下の全ファイル数：【 " + std::to_string(total) + " 】" + CrLf;
}

class RoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedAppPath_ = AppPath;
        AppPath = temp_.MakeDir("app");
        source_ = temp_.MakeDir("data/work");
        destination_ = temp_.MakeDir("backup/work");
        temp_.WriteFile("data/work/a.txt", "alpha");
        temp_.WriteFile("data/work/notes.tmp", "scratch");
        temp_.WriteFile("data/work/sub/b.txt", "beta");
        temp_.WriteFile("data/work/cache/c.txt", "cached");
        ClearClipboard();
    }

    void TearDown() override {
        window_.reset();
        gcls_MyStatus.reset();
        SetMousePointer(MousePointer::Default);
        AppPath = savedAppPath_;
    }

    // What the program's start does: the status store over the settings
    // folder under the program's folder, loaded, and the main window shown.
    // Quitting releases the store as the program's quit does.
    Frm_FileView& Start() {
        gcls_MyStatus = std::make_unique<Cls_MyStatus>();
        gcls_MyStatus->SetFilePath(SettingsFolder::Resolve(AppPath));
        gcls_MyStatus->LoadFile();
        window_ = std::make_unique<Frm_FileView>();
        window_->SetQuitHandler([this] {
            ++quits_;
            gcls_MyStatus.reset();
        });
        ShowAndWait(window_.get());
        return *window_;
    }

    std::unique_ptr<Cls_MyStatus> ReadStatusFile() const {
        auto store = std::make_unique<Cls_MyStatus>();
        store->SetFilePath(temp_ / "app/ini");
        store->LoadFile();
        return store;
    }

    template <class T = QWidget>
    T* Control(const char* name) const { return Find<T>(window_.get(), name); }
    QComboBox* Settings() const { return Control<QComboBox>("Cbo_フィルタ設定"); }
    QLineEdit* Source() const { return Control<QLineEdit>("Txt_CopyBase"); }
    QLineEdit* Destination() const { return Control<QLineEdit>("Txt_CopyNew"); }

    std::vector<std::string> Entries() const {
        std::vector<std::string> entries;
        for (int index = 0; index < Settings()->count(); ++index) {
            entries.push_back(FromQ(Settings()->itemText(index)));
        }
        return entries;
    }

    // Opens a dialog with the click on `opener` and lets `answer` work it
    // once it is on screen.
    static void WorkDialog(QWidget* opener, std::function<void(QWidget*)> answer) {
        bool reached = false;
        AnswerNextModal([&reached, answer](QWidget* dialog) {
            reached = true;
            (void)QTest::qWaitForWindowExposed(dialog, 2000);
            answer(dialog);
        });
        Click(opener);
        EXPECT_TRUE(reached) << "no dialog opened";
    }

    // Replaces the text of a box as typed; Japanese text arrives as an
    // input method's commit, the rest as key clicks.
    static void Enter(QLineEdit* box, const std::string& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        const QString typed = ToQ(text);
        bool ascii = true;
        for (QChar c : typed) ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            TypeText(box, typed);
            return;
        }
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QApplication::sendEvent(box, &commit);
        Wait();
    }

    // The setting "仕事" made with "new", both folders picked in the folder dialog.
    void CreateSettingWithNew() {
        ScriptedMessageBoxBackend boxes;
        ScriptedShellBackend shell;
        shell.folders = {source_, destination_};
        WorkDialog(Control("Lbl_CreateNew"), [this](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("個別設定"));
            Enter(Find<TextBox>(dialog, "Txt_Title"), Title);
            Click(Find<QToolButton>(dialog, "Cmd_決定ファイル(0)"));
            Click(Find<QToolButton>(dialog, "Cmd_決定ファイル(1)"));
            EXPECT_EQ(FromQ(Find<TextBox>(dialog, "Txt_Path(0)")->text()), source_);
            EXPECT_EQ(FromQ(Find<TextBox>(dialog, "Txt_Path(1)")->text()), destination_);
            Click(Find<QPushButton>(dialog, "Cmd_設定"));
        });
        EXPECT_EQ(shell.dialogTitles.size(), 2u);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].title, "確認");
        EXPECT_EQ(boxes.Boxes()[0].prompt, "新規登録しますか？");

        EXPECT_EQ(Entries(), (std::vector<std::string>{"", Title}));
        EXPECT_EQ(FromQ(Settings()->currentText()), Title);
        EXPECT_EQ(FromQ(Source()->text()), source_);
        EXPECT_EQ(FromQ(Destination()->text()), destination_);
        // Written at once, not only when the window closes.
        auto written = ReadStatusFile();
        EXPECT_EQ(written->List(), CrLf + Title);
        written->SetItem(Title);
        EXPECT_EQ(written->Path元(), source_);
        EXPECT_EQ(written->Path先(), destination_);
    }

    // Execute, OK in the confirmation; gives the boxes shown.
    std::vector<ScriptedMessageBoxBackend::Box> RunBackup() {
        ScriptedMessageBoxBackend boxes;
        boxes.QueueAnswer(MsgAnswer::Ok);
        Click(Control<QToolButton>("Cmd_実行"));
        EXPECT_FALSE(window_->IsRunning());
        EXPECT_FALSE(Control("Cmd_Report")->isHidden());
        return boxes.Boxes();
    }

    // Sub-folders walked, the folder "cache" and the ending ".tmp" excluded,
    // saved as the preset "週次", then OK.
    void SaveFilterAsPreset() {
        ScriptedMessageBoxBackend boxes;
        WorkDialog(Control("Img_File"), [](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("一時的設定"));
            Click(Find<QCheckBox>(dialog, "Chk_IsSubFolder"));
            Click(Find<QRadioButton>(dialog, "Opt_Switch_フォルダ(0)"));
            Click(Find<QCheckBox>(dialog, "Chk_Folder(0)"));
            Enter(Find<TextBox>(dialog, "Txt_Folder(0)"), "cache");
            Click(Find<QRadioButton>(dialog, "Opt_Switch_拡張子(0)"));
            Click(Find<QCheckBox>(dialog, "Chk_Extension(0)"));
            Enter(Find<TextBox>(dialog, "Txt_Extension(0)"), ".tmp");
            Enter(Find<QComboBox>(dialog, "Cbo_フィルタ設定")->lineEdit(), Preset);
            Click(Find<LinkLabel>(dialog, "Lbl_フィルタ保存"));
            EXPECT_EQ(FromQ(Find<QComboBox>(dialog, "Cbo_フィルタ設定")->currentText()), Preset);
            Click(Find<QPushButton>(dialog, "Cmd_設定"));
        });
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].title, "完了通知");
        EXPECT_EQ(boxes.Boxes()[0].prompt, "新たに[ " + Preset + " ]を作成しました。\r\n");
        EXPECT_EQ(gcls_MyStatus->SettingString(), Preset);
        ExpectPresetFilter(window_->LimitItem());
    }

    void TickDefaultSettingInCommonSettings() {
        ASSERT_FALSE(gcls_MyStatus->DefaultSetting());
        WorkDialog(Control("Img_Item"), [](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("共通設定"));
            Click(Find<QRadioButton>(dialog, "Opt_DefaultSetting(0)"));
            Click(Find<QPushButton>(dialog, "Cmd_設定"));
        });
        EXPECT_TRUE(gcls_MyStatus->DefaultSetting());
    }

    static void ExpectPresetFilter(Cls_LimitItem& filter) {
        EXPECT_EQ(filter.GetTitle(), Preset);
        EXPECT_TRUE(filter.IsSubDir());
        EXPECT_TRUE(filter.IsLimitDir());
        EXPECT_TRUE(filter.IsLimitExt());
        EXPECT_FALSE(filter.IsDate());
        EXPECT_FALSE(filter.IsSync());
        ASSERT_EQ(filter.GetSettingCountDirectory(), 0);
        EXPECT_EQ(filter.Directory(0), "cache");
        ASSERT_EQ(filter.GetSettingCountExtention(), 0);
        EXPECT_EQ(filter.Extention(0), ".tmp");
    }

    TempDir temp_;
    std::string source_;
    std::string destination_;
    std::unique_ptr<Frm_FileView> window_;
    int quits_ = 0;

private:
    std::string savedAppPath_;
};

TEST_F(RoundTripTest, FirstSessionThenRestartFindsTheSettingTheSelectionAndThePreset) {
    ASSERT_FALSE(temp_.Exists("app/ini/status_filecopy.xml"));
    {
        ScriptedMessageBoxBackend startBoxes;
        Start();
        EXPECT_TRUE(startBoxes.Boxes().empty());
    }
    EXPECT_TRUE(temp_.Exists("app/ini/status_filecopy.xml"));
    EXPECT_EQ(Entries(), std::vector<std::string>{""});

    CreateSettingWithNew();
    if (HasFatalFailure()) return;

    // First backup: the default filter takes the source folder's own files.
    const auto firstRun = RunBackup();
    ASSERT_EQ(firstRun.size(), 2u);
    EXPECT_EQ(firstRun[0].title, "実行確認");
    EXPECT_NE(firstRun[0].prompt.find("ｺﾋﾟｰ元[" + source_ + "]" + CrLf + "ｺﾋﾟｰ先[" + destination_ + "]"),
              std::string::npos);
    EXPECT_EQ(firstRun[1].title, "終了の合図");
    EXPECT_EQ(firstRun[1].prompt, Report(2, 2, 2));
    EXPECT_EQ(ClipboardText(), JoinPath(source_, "a.txt") + CrLf + JoinPath(source_, "notes.tmp") + CrLf);
    EXPECT_EQ(TempDir::ReadFile(destination_ + "/a.txt"), "alpha");
    EXPECT_EQ(TempDir::ReadFile(destination_ + "/notes.tmp"), "scratch");
    EXPECT_FALSE(temp_.Exists("backup/work/sub"));

    SaveFilterAsPreset();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(temp_.Exists("app/ini/setting_filecopy.ini"));
    EXPECT_TRUE(temp_.Exists("app/ini/setting_filecopy.txt"));
    TickDefaultSettingInCommonSettings();

    // Closing writes the status file and ends the program.
    window_->close();
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(gcls_MyStatus, nullptr);
    {
        auto written = ReadStatusFile();
        EXPECT_TRUE(written->DefaultSetting());
        EXPECT_EQ(written->SettingString(), Preset);
        EXPECT_EQ(written->LastItem(), Title);
        EXPECT_EQ(written->List(), CrLf + Title);
    }
    window_.reset();

    // The next start: the setting, the last selection and the preset.
    ScriptedMessageBoxBackend restartBoxes;
    Start();
    EXPECT_TRUE(restartBoxes.Boxes().empty()) << restartBoxes.Boxes().front().title;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"", Title}));
    EXPECT_EQ(FromQ(Settings()->currentText()), Title);
    EXPECT_EQ(FromQ(Source()->text()), source_);
    EXPECT_EQ(FromQ(Destination()->text()), destination_);
    ExpectPresetFilter(window_->LimitItem());

    // The second backup honours the preset: sub-folders walked, "cache" and
    // ".tmp" left out, the unchanged a.txt not copied again.
    const auto secondRun = RunBackup();
    ASSERT_EQ(secondRun.size(), 2u);
    EXPECT_EQ(secondRun[1].title, "終了の合図");
    EXPECT_NE(secondRun[1].prompt.find("コピーしたファイルの数　：【 1 】"), std::string::npos) << secondRun[1].prompt;
    EXPECT_EQ(ClipboardText(), JoinPath(JoinPath(source_, "sub"), "b.txt") + CrLf);
    EXPECT_EQ(TempDir::ReadFile(destination_ + "/sub/b.txt"), "beta");
    EXPECT_FALSE(temp_.Exists("backup/work/cache"));
}

// A status file cut short (its List element never closed) costs nothing: the
// start says where it went, the close writes a fresh file beside it.
TEST_F(RoundTripTest, DamagedStatusFileIsSetAsideAtTheStartAndKeptThroughTheClose) {
    const std::string damaged = "<?xml version = '1.0' encoding = 'Shift_JIS'?>\r\n<myItem>\r\n"
                                "\t<AutoSave>True</AutoSave>\r\n\t<LastItem>A</LastItem>\r\n\t<List>\r\nA\r\n"
                                "\t<A>\r\n\t\t<Path\x8C\xB3>" + source_ + "</Path\x8C\xB3>\r\n\t</A>\r\n\r\n</myItem>\r\n";
    temp_.WriteFile("app/ini/status_filecopy.xml", damaged);
    {
        ScriptedMessageBoxBackend startBoxes;
        Start();
        ASSERT_EQ(startBoxes.Boxes().size(), 1u);
        EXPECT_EQ(startBoxes.Boxes()[0].title, "設定ファイルの破損");
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{""});
    window_->close();
    EXPECT_EQ(quits_, 1);

    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(temp_ / "app/ini")) {
        const std::string name = entry.path().filename();
        if (name.starts_with("status_filecopy.damaged-")) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(TempDir::ReadFile(aside[0]), damaged);
    ScriptedMessageBoxBackend laterBoxes;
    auto written = ReadStatusFile();
    EXPECT_TRUE(written->AutoSave());
    EXPECT_EQ(written->EntryCount(), 0u);
    EXPECT_TRUE(laterBoxes.Boxes().empty()) << "the fresh file reads back whole";
}

}  // namespace
