/*
 * Exercises the dialog Frm_Setting, which takes a title and two paths, checks them, asks for
 * confirmation and hands them back. The tests fill the fields, press a button or drop something,
 * then read the recorded message boxes, the dialog's flags and the values it returns. Scripted
 * message box and shell backends stand in for the real ones, and the fixture's status store knows
 * a single title, which decides between an update and a new entry. Separate tests without the
 * fixture check the layout and the window frame on a dialog that is not shown.
 */
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "ScriptedShellBackend.h"
#include "UiTestSupport.h"
#include "app/mdl_ErrorFunction.h"
#include "storage/Cls_MyStatus.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"
#include "ui/Frm_Setting.h"
#include "ui/TextBox.h"

using namespace ui_test;

namespace {
const std::string CrLf = "\r\n";
}

// A status store that knows the setting "Daily", a source folder that
// exists, and the dialog shown the way the main window shows it.
class Frm_SettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept so that TearDown can put it back; the tests work on a store whose file lies in the
        // temporary folder.
        saved = std::move(gcls_MyStatus);
        gcls_MyStatus = std::make_unique<Cls_MyStatus>();
        gcls_MyStatus->SetFilePath(temp.Path());
        // The one title the store knows: "Daily" leads to the update question, while other titles
        // count as new.
        gcls_MyStatus->SetItem("Daily");
        source = temp.MakeDir("work");
        // Only a path, no folder is created: the dialog must accept a destination that does not
        // exist yet.
        destination = temp / "backup/work";
    }
    void TearDown() override { gcls_MyStatus = std::move(saved); }

    // The values must be set before the dialog is shown, because the fields are filled from them
    // on the first activation only.
    void Open(const std::string& title = "", const std::string& from = "", const std::string& to = "") {
        dialog.Title(title);
        dialog.FilePath元(from);
        dialog.FilePath先(to);
        ShowAndWait(&dialog);
    }
    TextBox* Field(const char* name) { return Find<TextBox>(&dialog, name); }
    // Writes into the fields themselves, as a user would, and leaves the dialog's Title and
    // FilePath values alone. To be called after Open, whose first activation fills the fields.
    void Fill(const std::string& title, const std::string& from, const std::string& to) {
        Field("Txt_Title")->setText(Q(title));
        Field("Txt_Path(0)")->setText(Q(from));
        Field("Txt_Path(1)")->setText(Q(to));
    }
    void PressSet() { Click(Find<QPushButton>(&dialog, "Cmd_設定")); }

    TempDir temp;
    std::string source, destination;
    std::unique_ptr<Cls_MyStatus> saved;
    // The backends are declared before the dialog, so they are constructed before it and destroyed
    // after it.
    ScriptedMessageBoxBackend boxes;
    ScriptedShellBackend shell;
    Frm_Setting dialog;
};

TEST_F(Frm_SettingTest, OpenedForAnUpdateShowsThePresetsAndAsksToUpdate) {
    Open("Daily", source, destination);
    EXPECT_EQ(Field("Txt_Title")->text(), QStringLiteral("Daily"));
    EXPECT_EQ(Field("Txt_Path(0)")->text(), Q(source));
    EXPECT_EQ(Field("Txt_Path(1)")->text(), Q(destination));
    PressSet();
    // No answer was queued, yet the dialog closes below: the scripted box agrees by default. Tests
    // that need a refusal queue No.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The question is recorded with style 36; the refusals further down have 48 and the failed
    // drop 16.
    EXPECT_EQ(boxes.Boxes()[0].style, 36);
    EXPECT_EQ(boxes.Boxes()[0].title, "確認");
    EXPECT_EQ(boxes.Boxes()[0].prompt, "更新しますか？");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.isCancel());
    EXPECT_FALSE(dialog.isNew());
    EXPECT_TRUE(dialog.isUpdate());
    EXPECT_EQ(dialog.Title(), "Daily");
    EXPECT_EQ(dialog.FilePath元(), source);
    EXPECT_EQ(dialog.FilePath先(), destination);  // need not exist
}

// Activated again (after a message box, say), the dialog keeps what the user typed.
TEST_F(Frm_SettingTest, OnlyTheFirstActivationFillsTheFields) {
    Open("Daily", source, destination);
    Field("Txt_Title")->setText("typed");
    // Two kinds of reactivation are tried, a bare activation event and hiding and showing again.
    // The preset title is still "Daily", so a second filling would overwrite "typed". sendEvent
    // delivers before it returns, which is why the event can live on the stack.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&dialog, &activate);
    dialog.hide();
    ShowAndWait(&dialog);
    EXPECT_EQ(Field("Txt_Title")->text(), QStringLiteral("typed"));
}

TEST_F(Frm_SettingTest, TitleDifferingInCaseIsNewAndTextsAreHandedBackUntrimmed) {
    Open();
    // The store knows "Daily", so the lower-case title is a different one. The added slash and
    // blank must pass the checks and still come back unchanged.
    Fill("daily", source + "/", destination + " ");
    PressSet();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "新規登録しますか？");
    EXPECT_TRUE(dialog.isNew());
    EXPECT_FALSE(dialog.isUpdate());
    EXPECT_EQ(dialog.FilePath元(), source + "/");
    EXPECT_EQ(dialog.FilePath先(), destination + " ");
}

TEST_F(Frm_SettingTest, NoKeepsTheDialogOpenWithTheFlagsOfTheQuestion) {
    Open();
    Fill("Daily", source, destination);
    // Applies to the first question only; the second press falls back to the default consent.
    boxes.QueueAnswer(MsgAnswer::No);
    PressSet();
    EXPECT_TRUE(dialog.isVisible());
    // The flags are set when the question is asked, not when it is accepted, so after No they
    // already say update.
    EXPECT_TRUE(dialog.isUpdate());
    EXPECT_FALSE(dialog.isNew());
    EXPECT_EQ(dialog.Title(), "");  // nothing handed back yet
    // An unknown title, so the next press has to turn both flags round instead of keeping those of
    // the first question.
    Field("Txt_Title")->setText("Weekly");
    PressSet();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.isNew());
    EXPECT_FALSE(dialog.isUpdate());
    EXPECT_EQ(dialog.Title(), "Weekly");
}

// Shown modally, as the main window does, and answered through its buttons.
TEST_F(Frm_SettingTest, ModalShowReturnsAfterTheDialogClosed) {
    dialog.Title("Daily");
    dialog.FilePath元(source);
    dialog.FilePath先(destination);
    // Must be arranged before exec, which blocks until the dialog closes. Open is not used here
    // because exec does the showing itself.
    AnswerNextModal([](QWidget* modal) { Find<QPushButton>(modal, "Cmd_設定")->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isCancel());
    EXPECT_TRUE(dialog.isUpdate());
}

struct ValidationCase {
    const char* name;
    std::string title, source, destination;  // "<src>" stands for the existing source folder
    std::string text;                        // empty: accepted, the question follows
    // Object name of the control that must have the focus after a refusal; not looked at for
    // accepted cases.
    const char* focus;
};

// WithParamInterface adds GetParam to the existing fixture. TestWithParam would bring in
// ::testing::Test a second time.
class Frm_SettingValidationTest : public Frm_SettingTest, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(Frm_SettingValidationTest, RefusesWithItsTextAndFocus) {
    const ValidationCase& c = GetParam();
    // The temporary folder differs from run to run and is known only once SetUp has run, so the
    // cases carry a placeholder. The 5 is the length of "<src>"; the text around it stays, so "
    // <src>" keeps its leading blanks, and a text without it is returned as it is.
    auto expand = [this](std::string text) {
        const auto at = text.find("<src>");
        return at == std::string::npos ? text : text.replace(at, 5, source);
    };
    Open();
    Fill(c.title, expand(c.source), expand(c.destination));
    // Meant for the accepted cases, where the question appears and is then declined.
    boxes.QueueAnswer(MsgAnswer::No);
    PressSet();
    // Exactly one box: a refusal neither goes on to the next check nor asks the question
    // afterwards.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    if (c.text.empty()) {
        EXPECT_EQ(boxes.Boxes()[0].title, "確認");
        return;
    }
    EXPECT_EQ(boxes.Boxes()[0].style, 48);
    EXPECT_EQ(boxes.Boxes()[0].title, "エラー");
    EXPECT_EQ(boxes.Boxes()[0].prompt, c.text);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_NE(dialog.focusWidget(), nullptr);
    EXPECT_EQ(dialog.focusWidget()->objectName(), QString::fromUtf8(c.focus));
    // A refusal comes before the title is looked up, so neither flag may be set.
    EXPECT_FALSE(dialog.isNew() || dialog.isUpdate());
}

// CrLf is defined higher up in the same file and is therefore initialised before this text is put
// together.
const std::string BadTitleText = "『タイトル』に「<」「>」や改行は使えません。" + CrLf + "設定しなおしてください。";
// Used for both path fields, and also for the drop test, which expects the same text as the
// button.
std::string UnstorablePathText(const std::string& name) {
    return name + "に「<」「>」や改行は使えません。" + CrLf + "選択しなおしてください。";
}
std::string ReservedText(const std::string& name) {
    return "『タイトル』に「" + name + "」は使えません。" + CrLf + "別の名前を設定してください。";
}

// An empty text marks a case that must get through to the question: the blank title, the path
// ending in WORK beside the existing "work", and "list", which differs from the reserved name only
// in case. In EqualAfterTrimming the blanks stand on opposite sides, so the paths match only once
// both are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Frm_SettingValidationTest,
    ::testing::Values(
        ValidationCase{"EmptyTitle", "", "<src>", "/d", "『タイトル』を何かしら設定してください。" + CrLf, "Txt_Title"},
        ValidationCase{"EmptySource", "t", "", "/d", "『コピー元』を何かしら設定してください。" + CrLf, "Txt_Path(0)"},
        ValidationCase{"EmptyDestination", "t", "<src>", "", "『コピー先』を何かしら設定してください。" + CrLf,
                       "Txt_Path(1)"},
        ValidationCase{"EqualAfterTrimming", "t", "  <src>", "<src> ",
                       "『コピー元』と『コピー先』が同じです。" + CrLf + "選択しなおしてください。", "Txt_Path(0)"},
        ValidationCase{"SourceMissing", "t", "/no/such/folder", "/d",
                       "驚くべきことに指定のディレクトリ『コピー元』は存在しません。" + CrLf + "選択しなおしてください。",
                       "Txt_Path(0)"},
        ValidationCase{"BlankTitleCountsAsSet", " ", "<src>", "/d", "", ""},
        ValidationCase{"DifferentCaseIsNotEqual", "t", "<src>", "<src>/../WORK", "", ""},
        ValidationCase{"LessThanInTitle", "a<b", "<src>", "/d", BadTitleText, "Txt_Title"},
        ValidationCase{"GreaterThanInTitle", "</myItem>", "<src>", "/d", BadTitleText, "Txt_Title"},
        ValidationCase{"LineFeedInTitle", "a\nb", "<src>", "/d", BadTitleText, "Txt_Title"},
        ValidationCase{"CarriageReturnInTitle", "a\rb", "<src>", "/d", BadTitleText, "Txt_Title"},
        // A path the status file cannot carry back: refused before the folder check.
        ValidationCase{"LineFeedInSource", "t", "/a\nb", "/d", UnstorablePathText("『コピー元』"), "Txt_Path(0)"},
        ValidationCase{"CarriageReturnInSource", "t", "<src>\r", "/d", UnstorablePathText("『コピー元』"),
                       "Txt_Path(0)"},
        ValidationCase{"GreaterThanInDestination", "t", "<src>", "/d>e", UnstorablePathText("『コピー先』"),
                       "Txt_Path(1)"},
        ValidationCase{"LessThanInDestination", "t", "<src>", "/d</List>", UnstorablePathText("『コピー先』"),
                       "Txt_Path(1)"},
        ValidationCase{"ReservedList", "List", "<src>", "/d", ReservedText("List"), "Txt_Title"},
        ValidationCase{"ReservedPath", "Path元", "<src>", "/d", ReservedText("Path元"), "Txt_Title"},
        ValidationCase{"ReservedRoot", "myItem", "<src>", "/d", ReservedText("myItem"), "Txt_Title"},
        ValidationCase{"ReservedOnlyExactly", "list", "<src>", "/d", "", ""},
        // The title is checked before the paths, so its field gets the focus.
        ValidationCase{"TitleBeforePaths", "BaseItem", "", "", ReservedText("BaseItem"), "Txt_Title"}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

TEST_F(Frm_SettingTest, EveryReservedElementNameIsRefused) {
    // Includes the seven option elements that the property dialog's tests look up in the status
    // file. A title equal to one of these names is refused, so a new reserved name belongs in this
    // list.
    for (const char* name : {"myItem", "AutoSave", "DateCheckCopy", "DefaultSubFolder", "DefaultSetting",
                             "SettingString", "DefaultToday", "LastItem", "List", "BaseItem", "Path元", "Path先",
                             "Folder", "Extension", "DeleteToTrash", "KeepOverwritten"}) {
        // A new dialog for each name, since the preset title reaches the field only on the first
        // activation.
        Frm_Setting fresh;
        fresh.Title(name);
        fresh.FilePath元(source);
        fresh.FilePath先(destination);
        ShowAndWait(&fresh);
        // The recorder is shared by all rounds; without clearing, the count of one would fail from
        // the second name on.
        boxes.ClearBoxes();
        Click(Find<QPushButton>(&fresh, "Cmd_設定"));
        ASSERT_EQ(boxes.Boxes().size(), 1u) << name;
        EXPECT_EQ(boxes.Boxes()[0].prompt, ReservedText(name));
        EXPECT_TRUE(fresh.isVisible()) << name;
    }
}

TEST_F(Frm_SettingTest, EscapeInTheTitleFieldCancels) {
    Open("Daily", source, destination);
    Field("Txt_Title")->setText("edited");
    Focus(Field("Txt_Title"));
    KeyPress(Field("Txt_Title"), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.isCancel());
    // The edited text is dropped: the title handed back is still the preset, and no question was
    // asked.
    EXPECT_EQ(dialog.Title(), "Daily");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Frm_SettingTest, EscapeInAPathFieldOrOnAButtonDoesNothing) {
    Open();
    // QDialog rejects on Escape by default, so the dialog has to hold the key back everywhere but
    // in the title field.
    for (const char* name : {"Txt_Path(0)", "Txt_Path(1)", "Cmd_設定"}) {
        QWidget* control = Find(&dialog, name);
        Focus(control);
        KeyPress(control, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible()) << name;
        EXPECT_FALSE(dialog.isCancel()) << name;
    }
}

TEST_F(Frm_SettingTest, CloseBoxAndCancelButtonCancel) {
    Open("Daily", source, destination);
    // Values that differ from the presets, so that handing back the edited fields would show up
    // below.
    Fill("changed", "/x", "/y");
    dialog.close();
    Wait();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.isCancel());
    EXPECT_EQ(dialog.Title(), "Daily");
    EXPECT_EQ(dialog.FilePath元(), source);

    // The first dialog is closed by now, so the cancel button is tried on another one.
    Frm_Setting other;
    ShowAndWait(&other);
    Click(Find<QPushButton>(&other, "Cmd_キャンセル"));
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(other.isCancel());
}

TEST_F(Frm_SettingTest, DoubleClickSelectsTheWholeField) {
    // Title and source contain blanks, so selecting just the word under the pointer would fall
    // short of the whole text. The destination stays empty for the case without a selection.
    Open("My daily backup", source + "/sub folder", "");
    for (const char* name : {"Txt_Title", "Txt_Path(0)", "Txt_Path(1)"}) {
        DoubleClick(Field(name));
        // Qt reports -1 as the start when nothing is selected, as in the empty field.
        EXPECT_EQ(Field(name)->selectionStart(), Field(name)->text().isEmpty() ? -1 : 0) << name;
        EXPECT_EQ(Field(name)->selectedText(), Field(name)->text()) << name;
    }
}

TEST_F(Frm_SettingTest, DropOfOneItemTakesItsFullPath) {
    const std::string file = temp.WriteFile("notes.txt", "x");
    Open();
    EXPECT_TRUE(DropFiles(Field("Txt_Path(0)"), {source}));
    EXPECT_EQ(Field("Txt_Path(0)")->text(), Q(source));
    // A plain file is taken as well; the drop does not ask for a folder.
    EXPECT_TRUE(DropFiles(Field("Txt_Path(1)"), {file}));
    EXPECT_EQ(Field("Txt_Path(1)")->text(), Q(file));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Frm_SettingTest, DropOfSeveralItemsIsRefusedAndKeepsTheField) {
    Open("", "/kept", "");
    // Both items exist, so the refusal can only be due to their number.
    DropFiles(Field("Txt_Path(0)"), {source, temp.MakeDir("other")});
    EXPECT_EQ(Field("Txt_Path(0)")->text(), QStringLiteral("/kept"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].style, 48);
    EXPECT_EQ(boxes.Boxes()[0].title, "2つ以上はごめんなさい");
    EXPECT_EQ(boxes.Boxes()[0].prompt, "ドロップするのは１回に１つでお願いします。" + CrLf +
                                           "いっぱいやられると、こんがらがるのですいません(ﾉ_・｡)" + CrLf);
}

TEST_F(Frm_SettingTest, DropOfAPathTheStatusFileCannotCarryBackIsRefused) {
    Open("", "", "/kept");
    // The folders are really created, so it is their names that get refused and not a missing
    // path.
    for (const char* name : {"a<b", "a>b", "line\nbreak", "carriage\rreturn"}) {
        boxes.ClearBoxes();
        DropFiles(Field("Txt_Path(1)"), {temp.MakeDir(name)});
        EXPECT_EQ(Field("Txt_Path(1)")->text(), QStringLiteral("/kept")) << name;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << name;
        EXPECT_EQ(boxes.Boxes()[0].style, 48);
        EXPECT_EQ(boxes.Boxes()[0].title, "エラー");
        EXPECT_EQ(boxes.Boxes()[0].prompt, UnstorablePathText("『コピー先』"));
    }
}

TEST_F(Frm_SettingTest, DropWithoutAFileSystemItemIsReportedAndIgnored) {
    Open("", "/kept", "");
    // A drop that carries text but no file. Even though the text looks like a path it must not
    // reach the field.
    DropText(Field("Txt_Path(0)"), "/some/typed/text");
    EXPECT_EQ(Field("Txt_Path(0)")->text(), QStringLiteral("/kept"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].style, 16);
    EXPECT_EQ(boxes.Boxes()[0].title, RuntimeErrorTitle);
}

TEST_F(Frm_SettingTest, BrowseButtonsReplaceTheirRowOrKeepItOnCancel) {
    Open("", "/kept source", "/kept destination");
    // Answers for the folder dialog, used in this order: the first goes to row 1, the second,
    // empty, to row 0, which then keeps its text.
    shell.folders = {"/chosen/destination", ""};
    Click(Find<QToolButton>(&dialog, "Cmd_決定ファイル(1)"));
    EXPECT_EQ(Field("Txt_Path(1)")->text(), QStringLiteral("/chosen/destination"));
    EXPECT_EQ(Field("Txt_Path(0)")->text(), QStringLiteral("/kept source"));
    Click(Find<QToolButton>(&dialog, "Cmd_決定ファイル(0)"));
    EXPECT_EQ(Field("Txt_Path(0)")->text(), QStringLiteral("/kept source"));
    // Both clicks reached the shell, so row 0 was kept because of the answer and not because its
    // button did nothing.
    EXPECT_EQ(shell.dialogTitles.size(), 2u);
}

struct ControlCase {
    const char* name;
    // Left as {} where the position is not checked.
    QRect geometry;
    // Compared for labels and buttons only; for a text box the empty string here is not checked.
    const char* text;
    const char* tooltip;
};

class Frm_SettingLayoutTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(Frm_SettingLayoutTest, ControlHasItsPlaceCaptionAndTooltip) {
    const ControlCase& c = GetParam();
    // The dialog is not shown, so places, captions and tooltips must already be set by its
    // constructor.
    Frm_Setting dialog;
    QWidget* control = Find(&dialog, c.name);
    ASSERT_NE(control, nullptr);
    // A default QRect is null, which skips the check for the two Lbl_SpecialTitle entries.
    if (!c.geometry.isNull()) {
        EXPECT_EQ(control->geometry(), c.geometry);
    }
    // qobject_cast gives null for other classes, so a control gets the caption check that fits its
    // type, or none.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(control->toolTip(), QString::fromUtf8(c.tooltip));
}

// The tests are named by index, as control names contain brackets and Japanese characters that
// GoogleTest does not accept.
INSTANTIATE_TEST_SUITE_P(
    Controls, Frm_SettingLayoutTest,
    ::testing::Values(ControlCase{"Lbl_BGColor(9)", {4, 8, 84, 20}, "", ""},
                      ControlCase{"Lbl_SpecialTitle(0)", {}, "設定ﾀｲﾄﾙ", ""},
                      ControlCase{"Txt_Title", {88, 8, 133, 20}, "", ""},
                      ControlCase{"Lbl_BGColor(0)", {4, 28, 84, 20}, "", ""},
                      ControlCase{"Lbl_SpecialTitle(1)", {}, "ﾃﾞｨﾚｸﾄﾘ設定", "ﾄﾞﾗｯｸﾞ＆ﾄﾞﾛｯﾌﾟででも設定できます。"},
                      ControlCase{"Txt_Path(0)", {88, 28, 457, 20}, "", "ｺﾋﾟｰ元のﾃﾞｨﾚｸﾄﾘを設定してください。"},
                      ControlCase{"Cmd_決定ファイル(0)", {544, 28, 25, 20}, "", "設定するﾃﾞｨﾚｸﾄﾘを検索します"},
                      ControlCase{"Txt_Path(1)", {88, 48, 457, 20}, "", "ｺﾋﾟｰ先のﾃﾞｨﾚｸﾄﾘを設定してください。"},
                      ControlCase{"Cmd_決定ファイル(1)", {544, 48, 25, 20}, "", "設定するﾃﾞｨﾚｸﾄﾘを検索します"},
                      ControlCase{"Image1", {8, 42, 82, 92}, "", "ほし～"},
                      ControlCase{"Cmd_設定", {330, 80, 93, 19}, "設定", ""},
                      ControlCase{"Cmd_キャンセル", {458, 80, 89, 19}, "ｷｬﾝｾﾙ", ""}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return "Control" + std::to_string(info.index); });

TEST(Frm_SettingWindowTest, CaptionFrameAndSize) {
    Frm_Setting dialog;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("個別設定"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::Tool);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    // The two hints are combined, so the check fails if either of them is set.
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dialog.size(), QSize(573, 104));
    // Only path fields take drops; a file dropped on the title must not turn into a name.
    EXPECT_TRUE(Find<TextBox>(&dialog, "Txt_Path(0)")->AcceptsFileDrops());
    EXPECT_FALSE(Find<TextBox>(&dialog, "Txt_Title")->AcceptsFileDrops());
}
