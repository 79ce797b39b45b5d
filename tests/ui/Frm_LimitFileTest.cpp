/*
 * Tests a dialog that edits a filter record: its controls, its look, how it fills from the record
 * and how its ways of ending treat that record. The tests share a fixture holding the dialog, the
 * record, a fixed clock and a log of message boxes. Load gives a dialog whose controls still have
 * their initial values, while Open also brings it on screen filled from the record, so a test sets
 * up the record before calling Open. Tests then drive the controls by object name, as a user
 * would, and read back either the controls or the record. Three parameterized suites run one body
 * over tables of controls, rows and links.
 */
#include <QFontInfo>
#include <QLabel>

#include "LimitFileFixture.h"
#include "ui/Look.h"

namespace {

using ui_test::Click;

// ---------------------------------------------------------------- controls

struct ControlCase {
    const char* name;
    // Compared through the meta-object, so a subclass of the named class passes too.
    const char* className;
    const char* caption;  // text of a label, button, check box or field
    const char* tooltip;
    bool enabled;
    // 0 and 1 are the expected unchecked and checked states, and may be given only for widgets
    // derived from QAbstractButton.
    int checked;  // -1: not a check box or option
};

// GoogleTest finds this overload by argument lookup and prints the control's name for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

// Tries the widget kinds in turn and returns an empty string for the rest, which is why the frames
// in the table carry an empty caption. A combo box reports its current text, not its list.
QString CaptionOf(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* box = qobject_cast<QLineEdit*>(widget)) return box->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    return {};
}

class ControlTableTest : public LimitFileFixture, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlTableTest, HasItsCaptionTooltipAndInitialState) {
    // Load, not Open: the table holds the values before the record is applied. Txt_Date02, for
    // example, is 20000101 here but 20240301 once an empty record has been shown.
    Load();
    const ControlCase& c = GetParam();
    QWidget* widget = Control(c.name);
    // Stops this case on a wrong name, since the lines below dereference the widget.
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->inherits(c.className)) << widget->metaObject()->className();
    EXPECT_EQ(CaptionOf(widget).toStdString(), c.caption);
    EXPECT_EQ(widget->toolTip().toStdString(), c.tooltip);
    EXPECT_EQ(widget->isEnabled(), c.enabled);
    // The guard keeps the cast result from being dereferenced for labels, fields and frames, where
    // it would be null.
    if (c.checked >= 0) {
        EXPECT_EQ(qobject_cast<QAbstractButton*>(widget)->isChecked(), c.checked == 1);
    }
}

// Initial state of the named controls. The date and time fields start disabled because Chk_IsDate
// starts unchecked, and option (0) of both pairs starts chosen.
const ControlCase ControlCases[] = {
    {"Cmd_設定", "QPushButton", "設定", "", true, -1},
    {"Cmd_キャンセル", "QPushButton", "ｷｬﾝｾﾙ", "", true, -1},
    {"Chk_IsSynchronized", "QCheckBox", "ｺﾋﾟｰ元に無いﾃﾞｨﾚｸﾄﾘとﾌｧｲﾙを削除する", "", true, 0},
    {"Chk_IsDate", "QCheckBox", "", "", true, 0},
    {"Txt_Date01", "QLineEdit", "20000101", "日付制限の開始年月日をYYYYMMDDの形式で指定してください", false, -1},
    {"Txt_Time01", "QLineEdit", "000000", "開始の時分秒をHHMMSSの形式で指定してください", false, -1},
    {"Lbl_Text", "QLabel", "～", "", true, -1},
    {"Txt_Date02", "QLineEdit", "20000101", "日付制限の終了年月日をYYYYMMDDの形式で指定してください", false, -1},
    {"Txt_Time02", "QLineEdit", "235959", "終了の時分秒をHHMMSSの形式で指定してください", false, -1},
    {"Lbl_Date011Week", "LinkLabel", "1week", "", true, -1},
    {"Lbl_Date01Today", "LinkLabel", "today", "", true, -1},
    {"Lbl_Time01Zero", "LinkLabel", "0", "", true, -1},
    {"Lbl_Time01Now", "LinkLabel", "now", "", true, -1},
    {"Lbl_Date02Today", "LinkLabel", "today", "", true, -1},
    {"Lbl_Time02Now", "LinkLabel", "now", "", true, -1},
    {"Lbl_Time02Max", "LinkLabel", "max", "", true, -1},
    {"Label2", "QLabel", "設定選択", "", true, -1},
    {"Cbo_フィルタ設定", "QComboBox", "", "", true, -1},
    {"Lbl_フィルタ保存", "LinkLabel", "Save", "", true, -1},
    {"Lbl_フィルタ削除", "LinkLabel", "delete", "↑の設定値を削除します。", true, -1},
    {"Fra_フォルダArea", "QFrame", "", "指定ﾌｫﾙﾀﾞ以下の階層も対象とされません。", true, -1},
    {"Chk_IsSubFolder", "QCheckBox", "ｻﾌﾞﾌｫﾙﾀﾞにあるﾌｧｲﾙも対象とする", "", true, 1},
    {"Opt_Switch_フォルダ(0)", "QRadioButton", "指定物を除外", "", true, 1},
    {"Opt_Switch_フォルダ(1)", "QRadioButton", "指定物のみに制限", "", true, 0},
    {"Lbl_Titleフォルダ", "QLabel", "以下のﾌｫﾙﾀﾞは対象としない", "", true, -1},
    {"Frame1", "QFrame", "", "", true, -1},
    {"Opt_Switch_拡張子(0)", "QRadioButton", "指定物を除外", "", true, 1},
    {"Opt_Switch_拡張子(1)", "QRadioButton", "指定物のみに制限", "", true, 0},
    {"Lbl_Title拡張子", "QLabel", "以下の拡張子のﾌｧｲﾙを対象としない", "", true, -1},
    {"Chk_IsWithoutReadOnly", "QCheckBox", "ReadOnly属性を無視する", "", true, 1},
    {"Image1", "QLabel", "", "ほし～", true, -1},
    {"Lbl_SpecialTitle(0)", "QLabel", "ﾌｨﾙﾀの追加設定", "", true, -1},
    {"Lbl_SpecialTitle(1)", "QLabel", "日付範囲", "", true, -1},
    {"Lbl_SpecialTitle(2)", "QLabel", "ﾌｫﾙﾀﾞのﾌｨﾙﾀ", "", true, -1},
    {"Lbl_SpecialTitle(3)", "QLabel", "拡張子のﾌｨﾙﾀ", "", true, -1},
};

INSTANTIATE_TEST_SUITE_P(Dialog, ControlTableTest, ::testing::ValuesIn(ControlCases));

// The 22 rows: folder rows 0-4 left, 5-9 right; extension rows 0-4 and 11
// left, 5-9 and 10 right, each column top to bottom.
struct RowCase {
    // Either "Folder" or "Extension"; it selects the family of row controls and is compared as
    // text in the test.
    const char* kind;
    int index;
    // True when the row belongs to the left column.
    bool left;
    int line;  // 0 = top line of its column
};

// Names a case by kind and index, for example Extension(11).
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.kind << "(" << c.index << ")"; }

// Runs the row test once for each entry built by AllRows.
class RowTest : public LimitFileFixture, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowTest, StartsEmptySitsInItsColumnAndClearsWithItsButton) {
    Open();
    const RowCase& c = GetParam();
    QCheckBox* check = RowCheck(c.kind, c.index);
    TextBox* text = RowText(c.kind, c.index);
    QPushButton* clear = RowClear(c.kind, c.index);
    // A missing control ends the case here, before the pointers are used.
    ASSERT_TRUE(check && text && clear);
    EXPECT_FALSE(check->isChecked());
    EXPECT_TRUE(text->text().isEmpty());
    EXPECT_TRUE(clear->text().isEmpty());
    // The sizes are checked within a tolerance: 96 to 104 pixels for the text box, and 6 to 10 for
    // the clear button.
    EXPECT_NEAR(text->width(), 100, 4);
    EXPECT_NEAR(clear->width(), 8, 2);
    EXPECT_LT(check->x(), text->x());
    EXPECT_LT(text->x(), clear->x());
    // The column is judged by the left edge of the text box against half the dialog's width.
    EXPECT_EQ(text->x() < dialog_->width() / 2, c.left);
    // The row above in the same column sits higher by one row pitch.
    if (c.line > 0) {
        // Finds the index of the row directly above. Normally that is index - 1, so Folder(7) is
        // compared with Folder(6). Extension rows 10 and 11 are out of sequence: 11 sits under 4
        // on the left and 10 under 9 on the right.
        const int above = std::string(c.kind) == "Extension" && c.index >= 10 ? (c.left ? 4 : 9) : c.index - 1;
        EXPECT_GT(text->y(), RowText(c.kind, above)->y() + 15);
    }
    if (std::string(c.kind) == "Extension") {
        EXPECT_EQ(clear->toolTip().toStdString(), "拡張子の設定をｸﾘｱします。");
    }

    // Ticks the row and gives it text first, so the checks after the click show that the button
    // resets both parts.
    FillRow(c.kind, c.index, true, QStringLiteral("  name.x "));
    EXPECT_TRUE(check->isChecked());
    Click(clear);
    EXPECT_FALSE(check->isChecked());
    EXPECT_TRUE(text->text().isEmpty());

    // Double-clicking the row's text selects all of it.
    Retype(text, QStringLiteral("abc def"));
    // The text has two words on purpose: a plain QLineEdit selects just the word under the pointer
    // on a double click, so selecting "abc def" takes handling of the box's own.
    ui_test::DoubleClick(text);
    EXPECT_EQ(text->selectedText().toStdString(), "abc def");
}

std::vector<RowCase> AllRows() {
    std::vector<RowCase> rows;
    for (int i = 0; i < 10; ++i) rows.push_back({"Folder", i, i < 5, i % 5});
    for (int i = 0; i < 12; ++i) rows.push_back({"Extension", i, i < 5 || i == 11, i < 10 ? i % 5 : 5});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Dialog, RowTest, ::testing::ValuesIn(AllRows()));

// ---------------------------------------------------------------- look

TEST_F(LimitFileFixture, LooksLikeAFixedToolWindowInTheCommonLook) {
    Open();
    EXPECT_EQ(dialog_->windowTitle().toStdString(), "一時的設定");
    EXPECT_EQ(dialog_->objectName().toStdString(), "Frm_LimitFile");
    const Qt::WindowFlags flags = dialog_->windowFlags();
    // windowType() masks the flags down to the window kind, so hint bits do not disturb the
    // comparison.
    EXPECT_EQ(dialog_->windowType(), Qt::Tool);
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are what stop the user from resizing the window.
    EXPECT_EQ(dialog_->minimumSize(), dialog_->maximumSize());
    // Accepts widths from 285 to 301 and, on the next line, heights from 530 to 580.
    EXPECT_NEAR(dialog_->width(), 293, 8);
    EXPECT_NEAR(dialog_->height(), 555, 25);
    EXPECT_EQ(Look::BackColorOf(dialog_.get()), QColor(0xC0, 0xC0, 0xFF));
    for (const char* name : {"Chk_IsSynchronized", "Chk_IsDate", "Chk_IsSubFolder", "Opt_Switch_フォルダ(0)",
                             "Opt_Switch_拡張子(1)", "Chk_Folder(4)", "Chk_Extension(11)", "Fra_フォルダArea",
                             "Frame1"}) {
        EXPECT_EQ(Look::BackColorOf(Control(name)), QColor(0xC0, 0xC0, 0xFF)) << name;
    }
    // Member combines a base name and an index into the object name of one control of a group; the
    // four headers have indexes 0 to 3.
    for (int header = 0; header < 4; ++header) {
        EXPECT_EQ(Look::BackColorOf(Control(Member("Lbl_BGColor", header))), QColor(0x80, 0x00, 0x80));
        EXPECT_EQ(Look::ForeColorOf(Control(Member("Lbl_SpecialTitle", header))), QColor(Qt::white));
    }
    for (const char* name : {"Lbl_Date011Week", "Lbl_Date01Today", "Lbl_Time01Zero", "Lbl_Time01Now",
                             "Lbl_Date02Today", "Lbl_Time02Now", "Lbl_Time02Max"}) {
        QWidget* link = Control(name);
        EXPECT_EQ(Look::ForeColorOf(link), QColor(0x40, 0x00, 0x40)) << name;
        // 8.25 points is the size before the mouse has touched a link; the press effect changes it
        // later.
        EXPECT_DOUBLE_EQ(link->font().pointSizeF(), 8.25) << name;
        EXPECT_TRUE(link->font().underline()) << name;
    }
    QWidget* save = Control("Lbl_フィルタ保存");
    QWidget* remove = Control("Lbl_フィルタ削除");
    EXPECT_EQ(Look::ForeColorOf(save), QColor(0x00, 0x00, 0xC0));
    EXPECT_EQ(Look::ForeColorOf(remove), QColor(0x00, 0x00, 0xC0));
    // Both preset links are underlined, but only the save link is bold.
    EXPECT_TRUE(save->font().bold() && save->font().underline());
    EXPECT_TRUE(!remove->font().bold() && remove->font().underline());
    EXPECT_LT(save->y(), remove->y());
    // QFontInfo reports the font actually in use, not the one asked for, so a silent fallback to
    // another family fails here.
    EXPECT_EQ(QFontInfo(Control("Label2")->font()).family(), Look::FontFamily());
    EXPECT_DOUBLE_EQ(Control("Label2")->font().pointSizeF(), 9.0);
    for (int line = 0; line < 2; ++line) {
        QWidget* dark = Control(Member("line_Dark", line));
        QWidget* white = Control(Member("Line_White", line));
        EXPECT_EQ(Look::BackColorOf(dark), QColor(0x80, 0x80, 0x80));
        EXPECT_EQ(Look::BackColorOf(white), QColor(Qt::white));
        // The white line lies directly below the one-pixel dark line, so the two form a single
        // engraved separator.
        EXPECT_EQ(white->y(), dark->y() + 1);
        EXPECT_EQ(dark->height(), 1);
    }
    // This box exists and is checked, as the control table shows, yet it stays hidden even while
    // the dialog is open.
    EXPECT_FALSE(Control("Chk_IsWithoutReadOnly")->isVisible());
    EXPECT_EQ(Control("Image1")->size(), QSize(32, 32));

    // Bands top to bottom, at about the designed heights.
    auto top = [this](const char* name) { return Control(name)->mapTo(dialog_.get(), QPoint(0, 0)).y(); };
    EXPECT_NEAR(top("Cmd_設定"), 0, 4);
    EXPECT_NEAR(top("Chk_IsSynchronized"), 26, 4);
    EXPECT_NEAR(top("Lbl_SpecialTitle(1)"), 46, 4);
    EXPECT_NEAR(top("Cbo_フィルタ設定"), 114, 6);
    EXPECT_NEAR(top("Fra_フォルダArea"), 140, 4);
    EXPECT_NEAR(top("Frame1"), 324, 4);
    EXPECT_GT(top("Image1"), top("Txt_Extension(11)"));
    EXPECT_GT(Control("Cmd_キャンセル")->x(), Control("Cmd_設定")->x());
}

// ---------------------------------------------------------------- filling and storing

TEST_F(LimitFileFixture, EmptyRecordOpensWithTheRecordDefaults) {
    Open();
    EXPECT_FALSE(Control<QCheckBox>("Chk_IsDate")->isChecked());
    // The end date default is the fixture clock's current day, 1 March 2024, while the other three
    // are fixed values.
    const std::pair<const char*, const char*> fields[] = {
        {"Txt_Date01", "20000101"}, {"Txt_Date02", "20240301"}, {"Txt_Time01", "000000"}, {"Txt_Time02", "235959"}};
    for (const auto& [name, text] : fields) {
        EXPECT_EQ(Control<QLineEdit>(name)->text().toStdString(), text) << name;
        EXPECT_FALSE(Control(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(Control<QCheckBox>("Chk_IsSubFolder")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("Chk_IsSynchronized")->isChecked());
    // An unset limit flag in the record corresponds to option (1). That moves the choice away from
    // the initial option (0), so both title lines change as well.
    EXPECT_TRUE(Control<QRadioButton>("Opt_Switch_フォルダ(1)")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>("Opt_Switch_拡張子(1)")->isChecked());
    EXPECT_EQ(Control<QLabel>("Lbl_Titleフォルダ")->text().toStdString(), "以下のﾌｫﾙﾀﾞのみを対象とする");
    EXPECT_EQ(Control<QLabel>("Lbl_Title拡張子")->text().toStdString(), "以下の拡張子のﾌｧｲﾙのみを対象とする");
    EXPECT_TRUE(Presets()->currentText().isEmpty());
    // The list holds the empty entry only; no box appeared.
    EXPECT_EQ(Presets()->count(), 1);
    // Opening with an empty record must not raise a message box.
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(LimitFileFixture, FilledRecordShowsItsValuesAndKeepsTheInitialTitleLines) {
    // The blanks around the title are part of the check: the preset box shows them untrimmed.
    record_.SetTitle(" mine ");
    record_.SetStartDate("20231224");
    record_.SetStartTime("081500");
    record_.SetLimitDate("20231231");
    record_.SetLimitTime("170000");
    record_.SetIsDate(true);
    record_.SetIsSync(true);
    record_.SetIsSubDir(true);
    // A set limit flag corresponds to option (0), which is already chosen when the dialog loads.
    record_.SetIsLimitDir(true);
    record_.SetIsLimitExt(true);
    for (std::string folder : {"docs", "src"}) record_.AddDirectory(folder);
    for (std::string ext : {".txt", ".bak", ".tmp"}) record_.AddExtention(ext);
    Open();

    EXPECT_EQ(Presets()->currentText().toStdString(), " mine ");
    EXPECT_EQ(Control<QLineEdit>("Txt_Date01")->text().toStdString(), "20231224");
    EXPECT_EQ(Control<QLineEdit>("Txt_Time01")->text().toStdString(), "081500");
    EXPECT_EQ(Control<QLineEdit>("Txt_Date02")->text().toStdString(), "20231231");
    EXPECT_EQ(Control<QLineEdit>("Txt_Time02")->text().toStdString(), "170000");
    for (const char* name : {"Txt_Date01", "Txt_Date02", "Txt_Time01", "Txt_Time02"}) {
        EXPECT_TRUE(Control(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(Control<QCheckBox>("Chk_IsSynchronized")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>("Chk_IsSubFolder")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>("Opt_Switch_フォルダ(0)")->isChecked());
    // The selection did not change, so the title lines keep their first texts...
    EXPECT_EQ(Control<QLabel>("Lbl_Titleフォルダ")->text().toStdString(), "以下のﾌｫﾙﾀﾞは対象としない");
    EXPECT_EQ(Control<QLabel>("Lbl_Title拡張子")->text().toStdString(), "以下の拡張子のﾌｧｲﾙを対象としない");
    // ...until an option is clicked, even the one already chosen.
    Click(Control("Opt_Switch_フォルダ(0)"));
    // The text written by a click differs from the initial one by a single particle, を instead of
    // は, so this line proves that the click handler ran.
    EXPECT_EQ(Control<QLabel>("Lbl_Titleフォルダ")->text().toStdString(), "以下のﾌｫﾙﾀﾞを対象としない");
    // The extension title reads the same initially and after a click on option (0), so the test
    // goes through option (1) first to make the rewrite visible.
    Click(Control("Opt_Switch_拡張子(1)"));
    EXPECT_EQ(Control<QLabel>("Lbl_Title拡張子")->text().toStdString(), "以下の拡張子のﾌｧｲﾙのみを対象とする");
    Click(Control("Opt_Switch_拡張子(0)"));
    EXPECT_EQ(Control<QLabel>("Lbl_Title拡張子")->text().toStdString(), "以下の拡張子のﾌｧｲﾙを対象としない");

    EXPECT_TRUE(RowCheck("Folder", 1)->isChecked());
    EXPECT_EQ(RowText("Folder", 1)->text().toStdString(), "src");
    // Two folders fill rows 0 and 1; rows beyond the record's entries stay unticked.
    EXPECT_FALSE(RowCheck("Folder", 2)->isChecked());
    EXPECT_TRUE(RowCheck("Extension", 2)->isChecked());
    EXPECT_EQ(RowText("Extension", 2)->text().toStdString(), ".tmp");
    EXPECT_FALSE(RowCheck("Extension", 3)->isChecked());
}

TEST_F(LimitFileFixture, OkRebuildsTheRecordFromTheControls) {
    // Gives the record an entry that must be gone after OK, which shows that the lists are rebuilt
    // and not appended to.
    std::string old = "old";
    record_.AddDirectory(old);
    Open();
    TypePresetName(QStringLiteral(" name "));
    Click(Control("Chk_IsDate"));
    Retype(Control<QLineEdit>("Txt_Date01"), "2024011");   // seven digits: zero-filled
    Retype(Control<QLineEdit>("Txt_Date02"), "2024021");   // the limit date is kept as typed
    Retype(Control<QLineEdit>("Txt_Time01"), "93000");
    Retype(Control<QLineEdit>("Txt_Time02"), "");
    Click(Control("Chk_IsSynchronized"));
    Click(Control("Chk_IsSubFolder"));
    Click(Control("Opt_Switch_フォルダ(0)"));
    FillRow("Folder", 0, false, "");  // the record's "old" row unticked
    // Ticked but empty: such a row adds no entry.
    FillRow("Folder", 1, true, "");
    FillRow("Folder", 2, true, "  docs ");
    // Text without a tick is dropped too.
    FillRow("Folder", 4, false, "typed but not ticked");
    FillRow("Folder", 7, true, "src");
    // Row 11 is filled before row 10 to show that the stored order follows the index, not the
    // order of typing.
    FillRow("Extension", 11, true, ".log");
    FillRow("Extension", 10, true, ".tmp");
    Click(Control("Cmd_設定"));

    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_FALSE(dialog_->isCancel());
    // The title keeps its outer blanks, whereas the folder text "  docs " is stored trimmed.
    EXPECT_EQ(record_.GetTitle(), " name ");
    EXPECT_TRUE(record_.IsDate());
    // The zero goes in front, to reach eight characters: 2024011 becomes 02024011.
    EXPECT_EQ(record_.GetStartDate(), "02024011");
    EXPECT_EQ(record_.GetLimitDate(), "2024021");
    // Padded in front to six characters: 93000 becomes 093000.
    EXPECT_EQ(record_.GetStartTime(), "093000");
    // An empty limit time is stored as the last second of the day.
    EXPECT_EQ(record_.GetLimitTime(), "235959");
    EXPECT_TRUE(record_.IsSync());
    EXPECT_TRUE(record_.IsSubDir());
    EXPECT_TRUE(record_.IsLimitDir());
    // The extension options were not touched, so option (1), chosen on opening, is stored as
    // false.
    EXPECT_FALSE(record_.IsLimitExt());
    // This getter returns the highest index, not the number of entries: 1 means two folders, 0 one
    // and -1 none. Rows 2 and 7 close up to entries 0 and 1.
    ASSERT_EQ(record_.GetSettingCountDirectory(), 1);
    EXPECT_EQ(record_.Directory(0), "docs");
    EXPECT_EQ(record_.Directory(1), "src");
    ASSERT_EQ(record_.GetSettingCountExtention(), 1);
    EXPECT_EQ(record_.Extention(0), ".tmp");  // row order: 10 before 11
    EXPECT_EQ(record_.Extention(1), ".log");
}

TEST_F(LimitFileFixture, DateCheckBoxEnablesTheFourFields) {
    Open();
    QCheckBox* date = Control<QCheckBox>("Chk_IsDate");
    // The box starts unchecked, so three clicks give on, off and on again, covering both
    // directions.
    for (bool expected : {true, false, true}) {
        Click(date);
        for (const char* name : {"Txt_Date01", "Txt_Date02", "Txt_Time01", "Txt_Time02"}) {
            EXPECT_EQ(Control(name)->isEnabled(), expected) << name;
        }
    }
}

// ---------------------------------------------------------------- quick-set links

struct LinkCase {
    // Object name of the link to click; field is the line edit it writes to, and expected the text
    // that must then stand there.
    const char* link;
    const char* field;
    const char* expected;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.link; }

// Runs one link and field pair per case, against the fixture's fixed clock.
class QuickSetLinkTest : public LimitFileFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(QuickSetLinkTest, WritesItsFieldFromTheClockEvenWhenDisabled) {
    Open();
    const LinkCase& c = GetParam();
    auto* field = Control<QLineEdit>(c.field);
    // The marker text matters: Lbl_Time01Zero expects 000000, which the field already holds by
    // default, so without it a dead link would pass.
    Retype(field, "x");
    // Confirms the premise of the first half: with the date check box off the field is disabled,
    // and the link must still write to it.
    ASSERT_FALSE(field->isEnabled());
    Click(Control(c.link));
    EXPECT_EQ(field->text().toStdString(), c.expected);
    // Enables the field, then the same click is checked again from a fresh marker.
    Click(Control("Chk_IsDate"));
    Retype(field, "y");
    Click(Control(c.link));
    EXPECT_EQ(field->text().toStdString(), c.expected);
}

// The clock stands at 1 March 2024, 09:05:07: a week back crosses 29 February.
INSTANTIATE_TEST_SUITE_P(Dialog, QuickSetLinkTest,
                         ::testing::Values(LinkCase{"Lbl_Date011Week", "Txt_Date01", "20240223"},
                                           LinkCase{"Lbl_Date01Today", "Txt_Date01", "20240301"},
                                           LinkCase{"Lbl_Time01Zero", "Txt_Time01", "000000"},
                                           LinkCase{"Lbl_Time01Now", "Txt_Time01", "090507"},
                                           LinkCase{"Lbl_Date02Today", "Txt_Date02", "20240301"},
                                           LinkCase{"Lbl_Time02Now", "Txt_Time02", "090507"},
                                           LinkCase{"Lbl_Time02Max", "Txt_Time02", "235959"}));

TEST_F(LimitFileFixture, NowUsesTheTwentyFourHourClockAtTheMomentOfTheClick) {
    // Uses Load so that the clock can be replaced before the dialog is shown.
    Load();
    QDateTime now(QDate(2023, 12, 31), QTime(23, 59, 58));
    // The lambda captures now by reference, so the assignment further down moves the dialog's time
    // without setting a new clock.
    dialog_->SetClock([&now] { return now; });
    ui_test::ShowAndWait(dialog_.get());
    Click(Control("Lbl_Time02Now"));
    EXPECT_EQ(Control<QLineEdit>("Txt_Time02")->text().toStdString(), "235958");
    now = QDateTime(QDate(2024, 1, 7), QTime(13, 0, 1));
    // Seven days before 7 January 2024 is 31 December 2023, so the step also crosses a year
    // boundary.
    Click(Control("Lbl_Date011Week"));
    Click(Control("Lbl_Time01Now"));
    EXPECT_EQ(Control<QLineEdit>("Txt_Date01")->text().toStdString(), "20231231");
    // 13:00:01 tells a 24-hour format from a 12-hour one, which would give 010001.
    EXPECT_EQ(Control<QLineEdit>("Txt_Time01")->text().toStdString(), "130001");
}

TEST_F(LimitFileFixture, MovingOverLinksGivesThemThePressEffect) {
    Open();
    QWidget* week = Control("Lbl_Date011Week");
    QWidget* today = Control("Lbl_Date01Today");
    QWidget* save = Control("Lbl_フィルタ保存");
    ui_test::MouseMove(week);
    ui_test::MousePress(week);
    // Pressing takes one point off the initial 8.25.
    EXPECT_DOUBLE_EQ(week->font().pointSizeF(), 7.25);
    ui_test::MouseRelease(week);
    // Release sets 9.0 points, not the 8.25 the link started with.
    EXPECT_DOUBLE_EQ(week->font().pointSizeF(), 9.0);
    ui_test::MouseMove(today);
    // Moving onto a link leaves its size alone; it is moving on to the next link that sets the one
    // left behind to 9.0.
    EXPECT_DOUBLE_EQ(today->font().pointSizeF(), 8.25);
    ui_test::MouseMove(save);
    EXPECT_DOUBLE_EQ(today->font().pointSizeF(), 9.0);
    ui_test::MousePress(save);
    EXPECT_DOUBLE_EQ(save->font().pointSizeF(), 8.0);
}

// ---------------------------------------------------------------- select-all and ending

TEST_F(LimitFileFixture, DateFieldsSelectAllWhenTheyGetTheFocus) {
    Open();
    // Disabled widgets cannot take the focus in Qt, so the fields have to be enabled first.
    Click(Control("Chk_IsDate"));
    for (const char* name : {"Txt_Date01", "Txt_Date02", "Txt_Time01", "Txt_Time02"}) {
        auto* field = Control<QLineEdit>(name);
        // Parks the focus elsewhere and clears any selection, so that what is found afterwards
        // comes from the new focus event.
        ui_test::Focus(Control("Cmd_設定"));
        field->deselect();
        ui_test::Focus(field);
        // Without this check two empty strings would compare equal below and the selection test
        // would prove nothing.
        EXPECT_FALSE(field->text().isEmpty());
        EXPECT_EQ(field->selectedText(), field->text()) << name;
    }
}

TEST_F(LimitFileFixture, EscapeCancelsOnlyOnTheOkButton) {
    record_.SetTitle("kept");
    Open();
    EXPECT_EQ(QApplication::focusWidget(), Control("Cmd_設定")) << "the OK button has the focus at first";
    TypePresetName("changed");
    // A plain QDialog closes on Escape from any child and may press its default button on Return.
    // Here these keys, sent to a row's text box and the preset box, must leave the dialog open.
    ui_test::Focus(Control("Txt_Folder(0)"));
    ui_test::KeyPress(Control("Txt_Folder(0)"), Qt::Key_Escape);
    ui_test::KeyPress(Presets()->lineEdit(), Qt::Key_Escape);
    ui_test::KeyPress(Presets()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_FALSE(dialog_->isCancel());

    // The same key on the OK button does end the dialog, reports a cancel and discards the typed
    // title.
    ui_test::Focus(Control("Cmd_設定"));
    ui_test::KeyPress(Control("Cmd_設定"), Qt::Key_Escape);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_TRUE(dialog_->isCancel());
    EXPECT_EQ(record_.GetTitle(), "kept");
}

TEST_F(LimitFileFixture, CancelButtonLeavesTheRecordAndReportsCancel) {
    record_.SetTitle("kept");
    Open();
    TypePresetName("changed");
    FillRow("Folder", 0, true, "x");
    Click(Control("Cmd_キャンセル"));
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_TRUE(dialog_->isCancel());
    EXPECT_EQ(record_.GetTitle(), "kept");
    // -1 stands for an empty list, so the ticked folder row did not reach the record.
    EXPECT_EQ(record_.GetSettingCountDirectory(), -1);
}

TEST_F(LimitFileFixture, CloseBoxLeavesTheRecordAndIsNoCancel) {
    record_.SetTitle("kept");
    std::string folder = "docs";
    record_.AddDirectory(folder);
    Open();
    TypePresetName("changed");
    // Unticks the record's own folder row; closing must still leave "docs" stored.
    FillRow("Folder", 0, false, "");
    Click(Control("Chk_IsSynchronized"));
    dialog_->close();
    ui_test::Wait();
    EXPECT_FALSE(dialog_->isVisible());
    // The close box stores nothing, yet isCancel() stays false as it does after OK, so that flag
    // alone does not tell a caller whether the record was updated.
    EXPECT_FALSE(dialog_->isCancel());
    EXPECT_EQ(record_.GetTitle(), "kept");
    ASSERT_EQ(record_.GetSettingCountDirectory(), 0);
    EXPECT_EQ(record_.Directory(0), "docs");
    EXPECT_FALSE(record_.IsSync());
}

TEST_F(LimitFileFixture, ShownModallyItReturnsAfterOk) {
    Load();
    // The answer must be registered before exec(), which blocks until the dialog closes. It types
    // a title and clicks OK from inside the modal loop.
    ui_test::AnswerNextModal([](QWidget* modal) {
        auto* dialog = static_cast<QDialog*>(modal);
        QTest::keyClicks(dialog->findChild<QComboBox*>(QStringLiteral("Cbo_フィルタ設定"))->lineEdit(), "modal");
        dialog->findChild<QPushButton*>(QStringLiteral("Cmd_設定"))->click();
    });
    // Coming back from this call is part of the test: if OK did not end the dialog, the modal loop
    // would keep running.
    dialog_->exec();
    EXPECT_FALSE(dialog_->isCancel());
    EXPECT_EQ(record_.GetTitle(), "modal");
}

}  // namespace
