/*
 * Drives the saving, loading and deleting of filter presets through the dialog's controls and
 * compares the results with the INI file, the list file, the recorded message boxes and the filter
 * record. A test writes its files first, opens the dialog, fills rows or picks an entry, clicks,
 * and then reads everything back; expected INI text comes from one builder, so it is checked to
 * the last line end. The closing tests apply a preset at start-up without showing the dialog, and
 * hold that result against the filter built without widgets.
 */
#include <map>

#include <QLabel>

#include "LimitFileFixture.h"
#include "engine/RunSetting.h"
#include "storage/Cls_MyStatus.h"
#include "storage/FilterPreset.h"

namespace {

using ui_test::Click;

const std::string CrLf = "\r\n";

// The section a save writes, key by key in the written order. `rows` holds
// the non-default rows: "dir3" -> {mark, name}.
std::string Section(const std::string& name, const std::string& subDir, const std::string& isDir,
                    const std::string& readOnly, const std::string& isExt,
                    const std::map<std::string, std::pair<std::string, std::string>>& rows = {}) {
    // Four switch keys come first, then two keys for each of the 10 folder and 12 extension rows:
    // 4 + 2 * 22 = 48 keys.
    std::string text = "[" + name + "]" + CrLf + "isSubDir=" + subDir + CrLf + "isDir=" + isDir + CrLf +
                       "chkReadOnly=" + readOnly + CrLf + "isExt=" + isExt + CrLf;
    auto addRows = [&](const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i) {
            const std::string id = prefix + std::to_string(i);
            // An id that matches no row, such as "dir10", is ignored without an error, and the
            // expected text then holds the default row.
            const auto found = rows.find(id);
            // A row left out of the map is still written, as mark 0 with an empty name, because a
            // save writes every row.
            const auto row = found == rows.end() ? std::pair<std::string, std::string>{"0", ""} : found->second;
            text += prefix + "ChkMark_" + std::to_string(i) + "=" + row.first + CrLf;
            text += prefix + "Name_" + std::to_string(i) + "=" + row.second + CrLf;
        }
    };
    addRows("dir", 10);
    addRows("ext", 12);
    // The blank line closes the section. With the extra line end from IniFile, the last key of a
    // file is followed by three line ends in a row.
    return text + CrLf;
}

// A whole INI file as the store writes it: the sections, then one more line end.
std::string IniFile(const std::string& sections) { return sections + CrLf; }

class FilterPresetsTest : public LimitFileFixture {
protected:
    void ClickSave() const { Click(Control("Lbl_フィルタ保存")); }
    void ClickDelete() const { Click(Control("Lbl_フィルタ削除")); }
    // The blank entry counts as well, so the expected lists contain an empty string.
    std::vector<std::string> ListEntries() const {
        std::vector<std::string> entries;
        for (int i = 0; i < Presets()->count(); ++i) entries.push_back(Presets()->itemText(i).toStdString());
        return entries;
    }
    // Rows and switches of a typical preset.
    void FillTypicalRows() const {
        // Button (0) is the excluding mode and is stored as isDir=True; button (1) is stored as
        // False.
        Click(Control("Opt_Switch_フォルダ(0)"));
        FillRow("Folder", 0, true, "node_modules");
        // An unticked row with spaces around its name: both the name and the spaces have to
        // survive the save.
        FillRow("Folder", 6, false, " tmp ");
        FillRow("Extension", 11, true, ".bak");
    }
    static std::string TypicalSection(const std::string& name) {
        // Sub-folders unticked (the record's switch), folders excluded,
        // extensions limited (the record's mode), read-only box ticked.
        return Section(name, "0", "True", "1", "False",
                       {{"dir0", {"1", "node_modules"}}, {"dir6", {"0", " tmp "}}, {"ext11", {"1", ".bak"}}});
    }
};

// ---------------------------------------------------------------- save

TEST_F(FilterPresetsTest, SavingANewNameWritesTheFortyEightKeysAndListsTheNameFirst) {
    temp_.WriteFile("ini/setting_filecopy.txt", "older" + CrLf + CrLf);
    Open();
    FillTypicalRows();
    TypePresetName("写真");
    ClickSave();

    // Shift_JIS on disk: 写真 is 8E CA 90 5E.
    const std::string sjis = "\x8E\xCA\x90\x5E";
    // The file holds the name in Shift_JIS, while the message and the list entry below are
    // compared as UTF-8.
    EXPECT_EQ(Read(IniPath()), IniFile(TypicalSection(sjis)));
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].style, 64);
    EXPECT_EQ(boxes_.Boxes()[0].title, "完了通知");
    EXPECT_EQ(boxes_.Boxes()[0].prompt, "新たに[ 写真 ]を作成しました。\r\n");
    EXPECT_EQ(Read(ListPath()), sjis + CrLf + "older" + CrLf + CrLf);
    EXPECT_EQ(ListEntries(), (std::vector<std::string>{"写真", "older", ""}));
    EXPECT_EQ(Presets()->currentText().toStdString(), "写真");
    // The saved preset was loaded again: the rows are as saved.
    EXPECT_EQ(RowText("Folder", 6)->text().toStdString(), " tmp ");
    EXPECT_TRUE(RowCheck("Extension", 11)->isChecked());
}

TEST_F(FilterPresetsTest, SavingAgainUnderTheSameNameUpdatesTheSection) {
    Open();
    FillTypicalRows();
    TypePresetName("daily");
    ClickSave();
    // Drops the completion box of the first save, so that the count below belongs to the second
    // one.
    boxes_.ClearBoxes();

    // Three changes: row 0 becomes unticked with a new name, the sub-folder box goes from 0 to 1,
    // and the extension mode from False to True. Folder row 6 and extension row 11 are left alone
    // and must be written again as they were.
    FillRow("Folder", 0, false, "cache");
    Click(Control("Chk_IsSubFolder"));
    Click(Control("Opt_Switch_拡張子(0)"));
    ClickSave();
    EXPECT_EQ(Read(IniPath()), IniFile(Section("daily", "1", "True", "1", "True",
                                               {{"dir0", {"0", "cache"}},
                                                {"dir6", {"0", " tmp "}},
                                                {"ext11", {"1", ".bak"}}})));
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].prompt, "[ daily ]を更新しました。\r\n");
    // The text and the list entry are both written; reading folds them.
    EXPECT_EQ(Read(ListPath()), "daily" + CrLf + "daily" + CrLf + CrLf);
    EXPECT_EQ(ListEntries(), (std::vector<std::string>{"daily", ""}));
}

TEST_F(FilterPresetsTest, AnotherPresetIsKeptWhenANewOneIsAdded) {
    // Three of its four switches and one row differ from what the freshly opened dialog holds, so
    // values slipping from one section into the other would show.
    const std::string other = Section("other", "1", "False", "0", "True", {{"ext0", {"1", ".o"}}});
    temp_.WriteFile("ini/setting_filecopy.ini", IniFile(other));
    temp_.WriteFile("ini/setting_filecopy.txt", "other" + CrLf + CrLf);
    Open();
    TypePresetName("new");
    ClickSave();
    // The new section goes after the existing one. Its values 0, False, 1, False are those of a
    // dialog in which nothing was touched.
    EXPECT_EQ(Read(IniPath()), IniFile(other + Section("new", "0", "False", "1", "False")));
    EXPECT_EQ(ListEntries(), (std::vector<std::string>{"new", "other", ""}));
}

TEST_F(FilterPresetsTest, AListedNameWithoutSectionIsRefusedByTheStoreAndNothingIsWritten) {
    const std::string before = IniFile(Section("kept", "1", "True", "1", "True"));
    temp_.WriteFile("ini/setting_filecopy.ini", before);
    // The list decides between update and insert, not the INI file. "ghost" is listed, so the save
    // is an update, and the store refuses to update a section that does not exist.
    temp_.WriteFile("ini/setting_filecopy.txt", "ghost" + CrLf + "kept" + CrLf + CrLf);
    Open();
    TypePresetName("ghost");
    ClickSave();
    EXPECT_EQ(Read(IniPath()), before);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].style, 16) << "the store's runtime-error box only";
    // The list is refreshed all the same.
    EXPECT_EQ(Read(ListPath()), "ghost" + CrLf + "ghost" + CrLf + "kept" + CrLf + CrLf);
    EXPECT_EQ(ListEntries().front(), "ghost");
}

TEST_F(FilterPresetsTest, ASectionMissingFromTheListIsRefusedOnInsert) {
    // The reverse case: the section exists but the name is not listed, so the save is an insert,
    // which the store refuses for an existing section.
    const std::string before = IniFile(Section("hidden", "1", "True", "1", "True"));
    temp_.WriteFile("ini/setting_filecopy.ini", before);
    Open();
    TypePresetName("hidden");
    ClickSave();
    EXPECT_EQ(Read(IniPath()), before);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].style, 16);
    // The name entered the list, and its (untouched) section was loaded.
    EXPECT_EQ(Read(ListPath()), "hidden" + CrLf + CrLf);
    // The box is unticked in a fresh dialog, so a tick here can only come from isSubDir=1 in the
    // stored section.
    EXPECT_TRUE(Control<QCheckBox>("Chk_IsSubFolder")->isChecked());
}

TEST_F(FilterPresetsTest, AnUnreadableIniFileEndsTheSaveWithTheStoresOwnMessages) {
    // A key that stands before the first section header makes the whole file unreadable to the
    // store.
    const std::string before = "orphan=1" + CrLf;
    temp_.WriteFile("ini/setting_filecopy.ini", before);
    Open();
    TypePresetName("p");
    ClickSave();
    EXPECT_EQ(Read(IniPath()), before);
    // The store's runtime-error box and its "設定ミス" box; no completion message.
    ASSERT_FALSE(boxes_.Boxes().empty());
    for (const auto& box : boxes_.Boxes()) EXPECT_NE(box.title, "完了通知");
    EXPECT_EQ(boxes_.Boxes()[0].style, 16);
    EXPECT_EQ(boxes_.Boxes().back().title, "設定ミス");
    // The list is refreshed all the same.
    EXPECT_EQ(Read(ListPath()), "p" + CrLf + CrLf);
}

TEST_F(FilterPresetsTest, ALeadingSpaceStaysInTheSectionAndTheFileButNotInTheList) {
    Open();
    TypePresetName(" spaced");
    ClickSave();
    EXPECT_EQ(Read(IniPath()), IniFile(Section(" spaced", "0", "False", "1", "False")));
    EXPECT_EQ(Read(ListPath()), " spaced" + CrLf + CrLf);
    EXPECT_EQ(ListEntries(), (std::vector<std::string>{"spaced", ""}));
}

// Names the dialog refuses before anything is written: the empty name, and
// names that would not come back as the same section.
struct RefusedName {
    const char* name;
    const char* prompt;
};

// PrintToString escapes control characters, so a name such as "cr\rname" stays readable on one
// line of the test output.
void PrintTo(const RefusedName& c, std::ostream* out) { *out << testing::PrintToString(std::string(c.name)); }

class RefusedNameTest : public FilterPresetsTest, public ::testing::WithParamInterface<RefusedName> {};

TEST_P(RefusedNameTest, SaveShowsTheErrorAndChangesNothing) {
    temp_.WriteFile("ini/setting_filecopy.txt", "one" + CrLf + CrLf);
    Open();
    FillRow("Folder", 3, true, "keep");
    // Taken after opening and before the refused save, so the comparison covers the entries
    // exactly as the dialog showed them.
    const std::vector<std::string> listBefore = ListEntries();
    // Set in one call, so the line breaks in some of the names reach the field as they are.
    Presets()->setEditText(QString::fromUtf8(GetParam().name));
    // Moves the focus away from the name field first; otherwise the last check could not show that
    // the refusal brings it back.
    ui_test::Focus(Control("Cmd_設定"));
    ClickSave();

    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].style, 48);
    EXPECT_EQ(boxes_.Boxes()[0].title, "エラー");
    EXPECT_EQ(boxes_.Boxes()[0].prompt, GetParam().prompt);
    // The refusal comes before the store is used, so not even an empty INI file is created.
    EXPECT_FALSE(temp_.Exists("ini/setting_filecopy.ini"));
    EXPECT_EQ(Read(ListPath()), "one" + CrLf + CrLf);
    EXPECT_EQ(ListEntries(), listBefore);
    EXPECT_EQ(Presets()->currentText().toStdString(), GetParam().name);
    EXPECT_TRUE(RowCheck("Folder", 3)->isChecked());
    EXPECT_EQ(RowText("Folder", 3)->text().toStdString(), "keep");
    // Either the combo box or the line edit inside it may hold the focus; both mean that the user
    // can type at once.
    EXPECT_TRUE(Presets()->hasFocus() || Presets()->lineEdit()->hasFocus());
}

const char* const EmptyNamePrompt = "保存名が設定されていません。\r\n設定名称を入力してください。";
const char* const BadNamePrompt =
    "保存名に使用できない文字が含まれています。\r\n設定名称には「]」「=」と改行を使用しないでください。";

// The bracket is tried inside a name and alone, and the line break characters both together and
// singly, one of them at the very end. The empty name has its own prompt.
INSTANTIATE_TEST_SUITE_P(Presets, RefusedNameTest,
                         ::testing::Values(RefusedName{"", EmptyNamePrompt}, RefusedName{"a]b", BadNamePrompt},
                                           RefusedName{"]", BadNamePrompt}, RefusedName{"x=1", BadNamePrompt},
                                           RefusedName{"two\r\nlines", BadNamePrompt},
                                           RefusedName{"cr\rname", BadNamePrompt},
                                           RefusedName{"lf\n", BadNamePrompt}));

// Saving refuses the empty name without trimming first, so two spaces are a valid name. Deleting
// is stricter and treats spaces as blank.
TEST_F(FilterPresetsTest, ANameOfSpacesOnlyIsSaved) {
    Open();
    TypePresetName("  ");
    ClickSave();
    EXPECT_EQ(Read(IniPath()), IniFile(Section("  ", "0", "False", "1", "False")));
    // Two spaces of the name plus one on either side from the message make four between the
    // brackets.
    EXPECT_EQ(boxes_.Boxes().at(0).prompt, "新たに[    ]を作成しました。\r\n");
}

// ---------------------------------------------------------------- load

TEST_F(FilterPresetsTest, PickingAPresetLoadsItsRowsAndModesButNoDates) {
    // Written by hand because a save would not produce it: the keys are out of the saved order,
    // isExt is a number, and some rows have only a mark or only a name.
    std::string ini = "[mixed]" + CrLf + "isSubDir=1" + CrLf + "isDir=False" + CrLf + "isExt=1" + CrLf +
                      "chkReadOnly=0" + CrLf + "dirChkMark_0=1" + CrLf + "dirName_0=alpha" + CrLf +
                      "dirName_3=only a name" + CrLf + "extChkMark_10=2" + CrLf + "extName_10=.x" + CrLf +
                      "dirChkMark_9=0" + CrLf + CrLf;
    temp_.WriteFile("ini/setting_filecopy.ini", ini);
    temp_.WriteFile("ini/setting_filecopy.txt", "mixed" + CrLf);
    record_.SetIsDate(true);
    record_.SetStartDate("20230101");
    record_.SetIsSync(true);
    // Opens the dialog in the excluding folder mode, so that isDir=False visibly switches it to
    // the other button.
    record_.SetIsLimitDir(true);
    Open();
    // Rows 3 and 9 are filled before the pick, so that what the incomplete keys leave alone can be
    // told from what they overwrite.
    FillRow("Folder", 3, true, "untouched");
    FillRow("Folder", 9, true, "nine");
    ASSERT_EQ(ListEntries(), (std::vector<std::string>{"", "mixed"}));
    PickPreset(1);

    EXPECT_EQ(Presets()->currentText().toStdString(), "mixed");
    EXPECT_TRUE(Control<QCheckBox>("Chk_IsSubFolder")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>("Opt_Switch_フォルダ(1)")->isChecked());
    EXPECT_EQ(Control<QLabel>("Lbl_Titleフォルダ")->text().toStdString(), "以下のﾌｫﾙﾀﾞのみを対象とする");
    EXPECT_TRUE(Control<QRadioButton>("Opt_Switch_拡張子(0)")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("Chk_IsWithoutReadOnly")->isChecked());
    EXPECT_TRUE(RowCheck("Folder", 0)->isChecked());
    EXPECT_EQ(RowText("Folder", 0)->text().toStdString(), "alpha");
    // No check-state key: row 3 keeps what it had, its name key unread.
    EXPECT_TRUE(RowCheck("Folder", 3)->isChecked());
    EXPECT_EQ(RowText("Folder", 3)->text().toStdString(), "untouched");
    // A check-state key without a name key sets the box only.
    EXPECT_FALSE(RowCheck("Folder", 9)->isChecked());
    EXPECT_EQ(RowText("Folder", 9)->text().toStdString(), "nine");
    // isChecked() is also true for a grayed box, so the check state itself is compared.
    EXPECT_EQ(RowCheck("Extension", 10)->checkState(), Qt::PartiallyChecked);
    // Dates, the date box and the synchronize box stay as they were.
    EXPECT_TRUE(Control<QCheckBox>("Chk_IsDate")->isChecked());
    EXPECT_EQ(Control<QLineEdit>("Txt_Date01")->text().toStdString(), "20230101");
    EXPECT_TRUE(Control<QCheckBox>("Chk_IsSynchronized")->isChecked());
    EXPECT_TRUE(boxes_.Boxes().empty());
    // A grayed row is not ticked: OK leaves it out.
    Click(Control("Cmd_設定"));
    EXPECT_EQ(record_.GetTitle(), "mixed");
    // The count is the last index, not the number of names. Folder rows 0 and 3 are ticked, which
    // gives 1; no extension row is fully ticked, which gives -1.
    EXPECT_EQ(record_.GetSettingCountDirectory(), 1);
    EXPECT_EQ(record_.GetSettingCountExtention(), -1);
}

TEST_F(FilterPresetsTest, PickingTheEmptyEntryClearsTheTwentyTwoRowsOnly) {
    temp_.WriteFile("ini/setting_filecopy.txt", "a" + CrLf);
    Open();
    for (int i = 0; i < 10; ++i) FillRow("Folder", i, true, "f" + QString::number(i));
    // Ticks every other extension row, so the clearing is tried on ticked and unticked rows that
    // both hold a name.
    for (int i = 0; i < 12; ++i) FillRow("Extension", i, i % 2 == 0, "e" + QString::number(i));
    Click(Control("Chk_IsSubFolder"));
    Click(Control("Opt_Switch_拡張子(0)"));
    PickPreset(1);  // "a" has no section: nothing loads
    PickPreset(0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(RowCheck("Folder", i)->isChecked()) << i;
        EXPECT_TRUE(RowText("Folder", i)->text().isEmpty()) << i;
    }
    for (int i = 0; i < 12; ++i) {
        EXPECT_FALSE(RowCheck("Extension", i)->isChecked()) << i;
        EXPECT_TRUE(RowText("Extension", i)->text().isEmpty()) << i;
    }
    // The switches were changed before the pick and must stay so: the blank entry clears rows, not
    // modes.
    EXPECT_TRUE(Control<QCheckBox>("Chk_IsSubFolder")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>("Opt_Switch_拡張子(0)")->isChecked());
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(FilterPresetsTest, AnUnreadableValueStopsTheLoadWithARuntimeError) {
    // A load applies each key as it reads it and takes nothing back on an error: isSubDir=1 is in
    // effect by the time isDir=maybe stops it, and folder row 0 is not reached.
    temp_.WriteFile("ini/setting_filecopy.ini", "[bad]" + CrLf + "isSubDir=1" + CrLf + "isDir=maybe" + CrLf +
                                                   "dirChkMark_0=1" + CrLf + "dirName_0=never" + CrLf);
    temp_.WriteFile("ini/setting_filecopy.txt", "bad" + CrLf);
    Open();
    PickPreset(1);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].style, 16);
    EXPECT_TRUE(Control<QCheckBox>("Chk_IsSubFolder")->isChecked()) << "read before the bad key";
    EXPECT_TRUE(RowText("Folder", 0)->text().isEmpty()) << "not read after it";
}

TEST_F(FilterPresetsTest, ACheckStateOutsideZeroToTwoIsARuntimeError) {
    // 3 is a valid number but not a check state, so being numeric is not enough.
    temp_.WriteFile("ini/setting_filecopy.ini", "[bad]" + CrLf + "isSubDir=3" + CrLf);
    temp_.WriteFile("ini/setting_filecopy.txt", "bad" + CrLf);
    Open();
    PickPreset(1);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].style, 16);
}

TEST_F(FilterPresetsTest, TypingAListedNameAndLeavingTheFieldLoadsNothing) {
    // Loading this section would untick and empty folder row 0 and tick the sub-folder box. The
    // row and the record are checked below to show that neither happened.
    temp_.WriteFile("ini/setting_filecopy.ini", IniFile(Section("daily", "1", "True", "1", "True")));
    temp_.WriteFile("ini/setting_filecopy.txt", "daily" + CrLf);
    Open();
    FillRow("Folder", 0, true, "mine");
    ui_test::Focus(Presets()->lineEdit());
    TypePresetName("daily");
    // The name field must really have the focus here, or moving it to the next control would not
    // count as leaving the field.
    ASSERT_TRUE(Presets()->hasFocus());
    ui_test::Focus(Control("Chk_IsDate"));
    EXPECT_EQ(Presets()->currentText().toStdString(), "daily");
    EXPECT_EQ(RowText("Folder", 0)->text().toStdString(), "mine");
    Click(Control("Cmd_設定"));
    EXPECT_EQ(record_.GetTitle(), "daily");
    // 0 is the last index, so exactly one folder is in the record.
    ASSERT_EQ(record_.GetSettingCountDirectory(), 0);
    EXPECT_EQ(record_.Directory(0), "mine");
    EXPECT_FALSE(record_.IsSubDir());
}

// How stored values read back: numbers for check states (0 to 2), "True",
// "False" or a number for the modes; anything else stops the load.
struct StoredValue {
    // The test looks at the folder mode button for isDir and at the sub-folder box for any other
    // key, so a case with a third key needs its own branch.
    const char* key;
    const char* value;
    int expected;  // check state, or 1/0 for the mode; -1: a runtime error
};

void PrintTo(const StoredValue& c, std::ostream* out) { *out << c.key << "=" << c.value; }

class StoredValueTest : public FilterPresetsTest, public ::testing::WithParamInterface<StoredValue> {};

TEST_P(StoredValueTest, ReadsAsTheControlsStateOrStopsTheLoad) {
    const StoredValue& c = GetParam();
    // One key is enough for a section: keys that are missing are skipped without an error.
    temp_.WriteFile("ini/setting_filecopy.ini", "[v]" + CrLf + c.key + "=" + c.value + CrLf);
    temp_.WriteFile("ini/setting_filecopy.txt", "v" + CrLf);
    Open();
    PickPreset(1);
    if (c.expected < 0) {
        ASSERT_EQ(boxes_.Boxes().size(), 1u);
        EXPECT_EQ(boxes_.Boxes()[0].style, 16);
        // After a runtime error the control has no expected state to compare.
        return;
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
    if (std::string(c.key) == "isDir") {
        EXPECT_EQ(Control<QRadioButton>("Opt_Switch_フォルダ(0)")->isChecked(), c.expected == 1);
    } else {
        // The file and Qt number the states differently: 1 is ticked and 2 grayed in the file,
        // while Qt::PartiallyChecked is 1 and Qt::Checked is 2. The value is therefore translated
        // and not compared directly.
        EXPECT_EQ(static_cast<int>(Control<QCheckBox>("Chk_IsSubFolder")->checkState()),
                  c.expected == 2 ? Qt::PartiallyChecked : c.expected == 1 ? Qt::Checked : Qt::Unchecked);
    }
}

// Spaces around a number are ignored and 1.0 counts as 1. An empty value is an error, although a
// missing key is not. -1 is refused as a check state but means true as a mode, and the words are
// read in either case.
INSTANTIATE_TEST_SUITE_P(Presets, StoredValueTest,
                         ::testing::Values(StoredValue{"isSubDir", "1", 1}, StoredValue{"isSubDir", " 2 ", 2},
                                           StoredValue{"isSubDir", "0", 0}, StoredValue{"isSubDir", "1.0", 1},
                                           StoredValue{"isSubDir", "3", -1}, StoredValue{"isSubDir", "-1", -1},
                                           StoredValue{"isSubDir", "", -1}, StoredValue{"isSubDir", "x", -1},
                                           StoredValue{"isDir", "True", 1}, StoredValue{"isDir", "false", 0},
                                           StoredValue{"isDir", "-1", 1}, StoredValue{"isDir", "0", 0},
                                           StoredValue{"isDir", "yes", -1}));

// ---------------------------------------------------------------- delete

TEST_F(FilterPresetsTest, DeleteRemovesTheSectionTheEntryAndClearsTheRows) {
    const std::string keep = Section("keep", "1", "True", "1", "True");
    temp_.WriteFile("ini/setting_filecopy.ini", IniFile(Section("gone", "0", "True", "1", "True") + keep));
    temp_.WriteFile("ini/setting_filecopy.txt", "gone" + CrLf + "keep" + CrLf + CrLf);
    Open();
    PickPreset(1);
    // Filled after the pick, so the cleared row below is the work of the delete and not of the
    // load.
    FillRow("Folder", 2, true, "x");
    ClickDelete();
    EXPECT_EQ(Read(IniPath()), IniFile(keep));
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].style, 64);
    EXPECT_EQ(boxes_.Boxes()[0].title, "完了通知");
    EXPECT_EQ(boxes_.Boxes()[0].prompt, "[ gone ]を削除しました\r\n");
    EXPECT_EQ(Read(ListPath()), "keep" + CrLf + CrLf);
    EXPECT_EQ(ListEntries(), (std::vector<std::string>{"", "keep"}));
    EXPECT_TRUE(Presets()->currentText().isEmpty());
    EXPECT_FALSE(RowCheck("Folder", 2)->isChecked());
}

TEST_F(FilterPresetsTest, DeletingANameWithoutSectionStillRewritesAndReports) {
    // The file holds a line with a single space. It comes back as a bare line end, which shows
    // that the file was rewritten although there was no section to remove.
    temp_.WriteFile("ini/setting_filecopy.ini", " " + CrLf);
    temp_.WriteFile("ini/setting_filecopy.txt", "nothing" + CrLf);
    Open();
    PickPreset(1);
    ClickDelete();
    EXPECT_EQ(Read(IniPath()), CrLf);
    EXPECT_EQ(boxes_.Boxes().at(0).prompt, "[ nothing ]を削除しました\r\n");
    // Just the blank entry is left in the list, and it is written as one empty line.
    EXPECT_EQ(Read(ListPath()), CrLf);
    EXPECT_EQ(ListEntries(), (std::vector<std::string>{""}));
}

TEST_F(FilterPresetsTest, DeleteWithABlankNameAsksForOne) {
    temp_.WriteFile("ini/setting_filecopy.txt", "a" + CrLf);
    Open();
    FillRow("Folder", 0, true, "x");
    // Both count as blank here, since the delete ignores spaces.
    for (const char* blank : {"", "   "}) {
        boxes_.ClearBoxes();
        TypePresetName(blank);
        ClickDelete();
        ASSERT_EQ(boxes_.Boxes().size(), 1u);
        EXPECT_EQ(boxes_.Boxes()[0].style, 48);
        EXPECT_EQ(boxes_.Boxes()[0].title, "未選択");
        EXPECT_EQ(boxes_.Boxes()[0].prompt, "削除を行う設定名称を選択してください。\r\n");
    }
    EXPECT_FALSE(temp_.Exists("ini/setting_filecopy.ini"));
    EXPECT_EQ(Read(ListPath()), "a" + CrLf);
    EXPECT_TRUE(RowCheck("Folder", 0)->isChecked());
}

// ---------------------------------------------------------------- start-up default

TEST_F(FilterPresetsTest, DefaultSettingAppliesThePresetWithoutShowingTheDialog) {
    temp_.WriteFile("ini/setting_filecopy.ini",
                    IniFile(Section("start", "1", "True", "1", "False",
                                    {{"dir1", {"1", " b "}}, {"dir0", {"1", "a"}}, {"dir2", {"0", "c"}},
                                     {"dir3", {"1", ""}}, {"ext5", {"1", ".jpg"}}})));
    temp_.WriteFile("ini/setting_filecopy.txt", "start" + CrLf);
    // A preset has no keys for the dates or for synchronizing, so these values must still be in
    // the record at the end.
    record_.SetIsDate(true);
    record_.SetStartDate("20240101");
    record_.SetIsSync(true);
    Load().SetDefaultSetting("start");
    EXPECT_FALSE(dialog_->isVisible());
    // The dialog ends as if it had been confirmed, which is how the values reach the record.
    EXPECT_FALSE(dialog_->isCancel());
    EXPECT_EQ(record_.GetTitle(), "start");
    EXPECT_TRUE(record_.IsSubDir());
    EXPECT_TRUE(record_.IsLimitDir());
    EXPECT_FALSE(record_.IsLimitExt());
    // Only ticked rows with a name count: rows 0 and 1 stay, while the unticked row 2 and the
    // nameless row 3 drop out, so the last index is 1.
    ASSERT_EQ(record_.GetSettingCountDirectory(), 1);
    EXPECT_EQ(record_.Directory(0), "a");
    // Stored as " b ": the spaces stay in the preset but are trimmed on the way into the record.
    EXPECT_EQ(record_.Directory(1), "b");
    ASSERT_EQ(record_.GetSettingCountExtention(), 0);
    EXPECT_EQ(record_.Extention(0), ".jpg");
    EXPECT_TRUE(record_.IsDate());
    EXPECT_EQ(record_.GetStartDate(), "20240101");
    EXPECT_TRUE(record_.IsSync());
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(FilterPresetsTest, DefaultSettingWithAnEmptyNameDoesNothing) {
    // A marker title: had a preset been applied, it would have been replaced.
    record_.SetTitle("as it was");
    Load().SetDefaultSetting("");
    EXPECT_EQ(record_.GetTitle(), "as it was");
    EXPECT_FALSE(temp_.Exists("ini/setting_filecopy.ini"));
}

TEST_F(FilterPresetsTest, DefaultSettingLeavesTheRecordWhenTheFileCannotBeOpened) {
    temp_.WriteFile("ini/setting_filecopy.ini", "orphan=1" + CrLf);
    record_.SetTitle("as it was");
    Load().SetDefaultSetting("start");
    EXPECT_EQ(record_.GetTitle(), "as it was");
    EXPECT_FALSE(boxes_.Boxes().empty());
}

// The start-up filter built without any widget is the one the dialog built
// when it applied the preset unseen, for presets with every kind of row.
struct StartupCase {
    // Also becomes the end of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::string ini;
    std::string preset;  // SettingString
    // This and the next field set the state before the preset is applied; it stays in force
    // wherever the preset has no key for it.
    bool today;
    bool subFolders;
};

void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }

class StartupFilterTest : public FilterPresetsTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(StartupFilterTest, IsTheFilterTheDialogMadeUnseen) {
    const StartupCase& c = GetParam();
    temp_.WriteFile("ini/setting_filecopy.ini", c.ini);
    temp_.WriteFile("ini/setting_filecopy.txt", "start" + CrLf);
    // The same starting values are given twice: here as program settings for the builder without
    // widgets, and further down in the record that the dialog works on.
    Cls_MyStatus status;
    status.DefaultToday(c.today);
    status.DefaultSubFolder(c.subFolders);
    status.DefaultSetting(true);
    status.SettingString(c.preset);

    record_.SetStartDateToday(c.today);
    record_.SetIsSubDir(c.subFolders);
    Load().SetDefaultSetting(c.preset);
    // Both ways report to the same recorder, so the dialog's share is counted before the second
    // one runs. If the dialog raised two boxes, four are expected in the end.
    const std::size_t dialogBoxes = boxes_.Boxes().size();
    const Cls_LimitItem filter = FilterPreset::StartupFilter(status);

    EXPECT_EQ(filter.GetTitle(), record_.GetTitle());
    // The filters are compared through the run options they produce; the two paths are
    // placeholders and the same on both sides.
    EXPECT_EQ(RunSetting::OptionsFor("/a", "/b", true, true, filter),
              RunSetting::OptionsFor("/a", "/b", true, true, record_));
    EXPECT_EQ(filter.GetLimitDate(), record_.GetLimitDate());
    EXPECT_EQ(boxes_.Boxes().size(), 2 * dialogBoxes) << "the same boxes, as many";
}

// The cases set the preset against the starting values. In EveryKindOfRow isSubDir=1 has to
// override false, in KeysMissing the starting true has to stay, and UnreadableValue breaks off
// after its first key. In NoPresetNamed a section exists, but the empty name must keep it from
// being applied.
INSTANTIATE_TEST_SUITE_P(
    Presets, StartupFilterTest,
    ::testing::Values(
        StartupCase{"EveryKindOfRow",
                    IniFile(Section("start", "1", "False", "1", "True",
                                    {{"dir0", {"1", " a "}}, {"dir2", {"2", "grayed"}}, {"dir4", {"0", "off"}},
                                     {"dir9", {"1", "last"}}, {"ext0", {"1", ".log"}}, {"ext11", {"1", ""}}})),
                    "start", true, false},
        StartupCase{"KeysMissing", "[start]" + CrLf + "isExt=0" + CrLf + "extChkMark_3=1" + CrLf + "extName_3=.tmp" + CrLf,
                    "start", false, true},
        StartupCase{"GrayedSubFolders", "[start]" + CrLf + "isSubDir=2" + CrLf, "start", false, true},
        StartupCase{"NoSuchPreset", IniFile(Section("other", "1", "True", "0", "True")), "start", true, true},
        StartupCase{"UnreadableValue", "[start]" + CrLf + "isSubDir=1" + CrLf + "isDir=maybe" + CrLf, "start", false,
                    false},
        StartupCase{"NoPresetNamed", IniFile(Section("start", "1", "True", "0", "True")), "", true, false}),
    [](const ::testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

}  // namespace
