/*
 * Checks an object that keeps a combo box's entries in a text file: reading names in, adding
 * single names, and saving the list explicitly or on destruction. ListFileTest gives each test its
 * own temporary folder and a scripted message box backend, so both the bytes written and the boxes
 * shown can be compared. An object needs FirstInit with a combo box before it can add or save, and
 * auto-save is on by default, so most tests switch it off to keep destruction from writing.
 * Reading and adding share one ordering rule: a new name goes to the end, a listed one moves to
 * the top.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeControls.h"
#include "app/mdl_ErrorFunction.h"
#include "storage/Cls_ListMakeCombo.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"

namespace {

using Items = std::vector<std::string>;

// Goes through unsigned char because plain char may be signed, in which case bytes from 0x80 up
// would compare as negative and pass.
bool IsAscii(const std::string& text) {
    for (const unsigned char ch : text) {
        if (ch >= 0x80) return false;
    }
    return true;
}

class ListFileTest : public ::testing::Test {
protected:
    // A bound list object that never writes on its own.
    void Bind(Cls_ListMakeCombo& list, FakeComboBox& combo, const std::string& fileName = "names.txt") {
        // The object works on the caller's combo box through this pointer, so tests declare the
        // combo box before the list object and it is destroyed after it.
        list.FirstInit(&combo);
        list.IsAutoSave_Prop(false);
        list.FileName_Prop(dir_ / fileName);
    }

    TempDir dir_;
    ScriptedMessageBoxBackend boxes_;
};

struct ReadCase {
    const char* name;
    Items before;
    std::string file;
    Items after;
};

// Uses WithParamInterface because ListFileTest already derives from ::testing::Test; TestWithParam
// would bring in a second Test base.
class ReadNames : public ListFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadNames, MoveRepeatsToTopAndAppendNewNames) {
    const ReadCase& c = GetParam();
    dir_.WriteFile("names.txt", c.file);
    // The text "typed" stands for what is in the edit field; reading the file must change the
    // entries and leave it as it is.
    FakeComboBox combo(c.before, "typed");
    Cls_ListMakeCombo list;
    Bind(list, combo);
    EXPECT_TRUE(list.SetDefaultList_FncBln());
    EXPECT_EQ(combo.Items(), c.after);
    EXPECT_EQ(combo.Text(), "typed");

    // For plain ASCII files: the same names added one by one give the same list.
    if (!IsAscii(c.file)) return;
    FakeComboBox oneByOne(c.before);
    Cls_ListMakeCombo reference;
    Bind(reference, oneByOne, "unused.txt");
    std::string name;
    // The added line break closes the last name in files that end without one, such as "a\nb\rc".
    // A "\r\n" pair just yields one empty name, which is dropped below.
    for (const char ch : c.file + "\n") {
        if (ch != '\r' && ch != '\n') {
            name += ch;
            continue;
        }
        // Blank names must be filtered here, because AddList_FncBln accepts an empty name as an
        // entry while reading a file skips blank lines.
        if (name.find_first_not_of(' ') != std::string::npos) reference.AddList_FncBln(name);
        name.clear();
    }
    EXPECT_EQ(oneByOne.Items(), c.after);
}

// Names are applied in file order. With x, y, z listed, reading y gives y, x, z and then z gives
// z, y, x. Only the first of equal entries moves, so b, a, c, a becomes a, b, c, a. An empty entry
// already in the list stays. Files starting with the UTF-8 byte order mark are read as UTF-8, and
// the unmarked Japanese row as code page 932.
INSTANTIATE_TEST_SUITE_P(
    Cls_ListMakeComboTest, ReadNames,
    ::testing::Values(ReadCase{"RepeatAfterAnother", {}, "b\r\na\r\nb\r\n", {"b", "a"}},
                      ReadCase{"RepeatAtTheEnd", {}, "a\r\nb\r\nb\r\n", {"b", "a"}},
                      ReadCase{"ListedNamesMoveUpInTurn", {"x", "y", "z"}, "y\r\nz\r\n", {"z", "y", "x"}},
                      ReadCase{"BlankLinesSkippedNamesTrimmed", {""}, "b\r\n\r\n   \r\n  a  \r\n", {"", "b", "a"}},
                      ReadCase{"EmptyEntryStaysWhenTheFileRepeats", {""}, "p\r\nq\r\np\r\n", {"p", "", "q"}},
                      ReadCase{"OnlyTheFirstOfEqualEntriesMoves", {"b", "a", "c", "a"}, "a\r\n", {"a", "b", "c", "a"}},
                      ReadCase{"LoneLineEndsAndNoFinalBreak", {}, "a\nb\rc", {"a", "b", "c"}},
                      ReadCase{"CodePage932", {}, "\x8E\xCA\x90\x5E\r\n\x95\x5C\r\n", {"写真", "表"}},
                      ReadCase{"Utf8WithByteOrderMark", {}, "\xEF\xBB\xBF絵文字😀\r\n", {"絵文字😀"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListFileTest, MissingFileLeavesTheListAlone) {
    FakeComboBox combo({"x"});
    Cls_ListMakeCombo list;
    Bind(list, combo);
    EXPECT_FALSE(list.SetDefaultList_FncBln());
    // A folder at the given path counts as a missing file: the result is false, with no box and no
    // change to the entries.
    list.FileName_Prop(dir_.MakeDir("folder"));
    EXPECT_FALSE(list.SetDefaultList_FncBln());
    EXPECT_EQ(combo.Items(), Items{"x"});
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(ListFileTest, AddTrimsTheCallersTextAndMovesListedNamesToTop) {
    FakeComboBox combo({"a", "b"});
    Cls_ListMakeCombo list;
    Bind(list, combo);
    std::string name = "  b ";
    EXPECT_TRUE(list.AddList_FncBln(name));
    EXPECT_EQ(name, "b");
    // An empty name is a valid entry and goes to the end. The comparison is case-sensitive, so "B"
    // is then added as well, although "b" is listed.
    std::string empty;
    EXPECT_TRUE(list.AddList_FncBln(empty));
    std::string other = "B";
    EXPECT_TRUE(list.AddList_FncBln(other));
    EXPECT_EQ(combo.Items(), (Items{"b", "a", "", "B"}));
}

// The check for a combo box comes before trimming, so a refused add leaves the caller's text with
// its blanks.
TEST_F(ListFileTest, UnboundObjectRefusesToAddAndReadsNothing) {
    dir_.WriteFile("names.txt", "a\r\n\r\nb\r\n");
    Cls_ListMakeCombo list;
    list.IsAutoSave_Prop(false);
    list.FileName_Prop(dir_ / "names.txt");
    std::string name = " a ";
    EXPECT_FALSE(list.AddList_FncBln(name));
    EXPECT_EQ(name, " a ");
    EXPECT_TRUE(boxes_.Boxes().empty());

    list.MsgDisplayFlg_Prop(true);
    EXPECT_TRUE(list.SetDefaultList_FncBln());
    // The file has three lines but the blank one is skipped before any add, so only a and b each
    // raise a box. The read still returns true, so its result does not tell whether names were
    // added.
    ASSERT_EQ(boxes_.Boxes().size(), 2u);
    EXPECT_EQ(boxes_.Boxes()[0].style, 16);
    EXPECT_EQ(boxes_.Boxes()[0].title, "設定ミス");
    EXPECT_EQ(boxes_.Boxes()[0].prompt,
              "初期設定が行われておりません。\r\n以下のメソッドをまず実行してください\r\n"
              "*----------------------------------------*\r\nName : [ FirstInit ]");
}

TEST_F(ListFileTest, SavedFileHoldsTheTextThenTheListAndReadsBackFolded) {
    FakeComboBox combo({"", "a", " b ", "名前"}, "名前");
    Cls_ListMakeCombo list;
    Bind(list, combo);
    ASSERT_TRUE(list.SaveList_FncBln(true));
    // The edit text comes first, then the entries with their blanks kept. The empty entry is
    // skipped, and one blank line ends the file. Reading this back trims " b " and folds the
    // repeated first name into one entry at the top.
    const std::string written = "\x96\xBC\x91\x4F\r\na\r\n b \r\n\x96\xBC\x91\x4F\r\n\r\n";
    EXPECT_EQ(TempDir::ReadFile(dir_ / "names.txt"), written);

    FakeComboBox fresh;
    Cls_ListMakeCombo reader;
    Bind(reader, fresh);
    ASSERT_TRUE(reader.SetDefaultList_FncBln());
    EXPECT_EQ(fresh.Items(), (Items{"名前", "a", "b"}));
    ASSERT_TRUE(reader.SaveList_FncBln(true));
    EXPECT_EQ(TempDir::ReadFile(dir_ / "names.txt"), "\x96\xBC\x91\x4F\r\na\r\nb\r\n\r\n");
}

// Passing false keeps lines queued earlier with AddSaveList_Sub ahead of the entries. Blank text
// is not queued, and InitSaveList_Sub empties the queue, so the second save holds only a.
TEST_F(ListFileTest, SaveWithoutInitKeepsEarlierLinesFirst) {
    FakeComboBox combo({"a"}, "");
    Cls_ListMakeCombo list;
    Bind(list, combo);
    list.AddSaveList_Sub("first");
    list.AddSaveList_Sub("   ");
    ASSERT_TRUE(list.SaveList_FncBln(false));
    EXPECT_EQ(TempDir::ReadFile(dir_ / "names.txt"), "first\r\na\r\n\r\n");
    list.InitSaveList_Sub();
    ASSERT_TRUE(list.SaveList_FncBln(false));
    EXPECT_EQ(TempDir::ReadFile(dir_ / "names.txt"), "a\r\n\r\n");
}

// One character that code page 932 cannot hold switches the whole file to UTF-8 with a byte order
// mark, which the reader then uses to pick the encoding.
TEST_F(ListFileTest, NameOutsideCodePage932SurvivesSaveAndLoad) {
    FakeComboBox combo({"〜波", "😀"});
    Cls_ListMakeCombo list;
    Bind(list, combo);
    ASSERT_TRUE(list.SaveList_FncBln(true));
    EXPECT_EQ(TempDir::ReadFile(dir_ / "names.txt"), "\xEF\xBB\xBF〜波\r\n😀\r\n\r\n");
    FakeComboBox fresh;
    Cls_ListMakeCombo reader;
    Bind(reader, fresh);
    ASSERT_TRUE(reader.SetDefaultList_FncBln());
    EXPECT_EQ(fresh.Items(), (Items{"〜波", "😀"}));
}

struct SaveFailureCase {
    const char* name;
    bool bound;
    std::string fileName;  // relative to the test folder unless it starts with "/"; "" stays empty
    int style;             // of the box shown with messages on
    std::string title;
};

class SaveFailures : public ListFileTest, public ::testing::WithParamInterface<std::tuple<SaveFailureCase, bool>> {};

TEST_P(SaveFailures, ReturnFalseWithTheBoxOfTheSwitch) {
    const auto& [c, messagesOn] = GetParam();
    FakeComboBox combo({"a"});
    Cls_ListMakeCombo list;
    if (c.bound) list.FirstInit(&combo);
    list.IsAutoSave_Prop(false);
    list.MsgDisplayFlg_Prop(messagesOn);
    // An empty name is passed on bare, since joining it to the folder would no longer test an
    // unset file name.
    list.FileName_Prop(c.fileName.empty() || c.fileName[0] == '/' ? c.fileName : dir_ / c.fileName);
    EXPECT_FALSE(list.SaveList_FncBln(true));
    // The switch affects only the box; the save returns false either way.
    if (!messagesOn) {
        EXPECT_TRUE(boxes_.Boxes().empty());
        return;
    }
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].style, c.style);
    EXPECT_EQ(boxes_.Boxes()[0].title, c.title);
    if (c.title == "設定ミス") {
        EXPECT_EQ(boxes_.Boxes()[0].prompt, "ファイル名が設定されてません。");
    }
}

// Three failures times two switch settings give six tests. The MissingFolder row shows that saving
// does not create folders.
INSTANTIATE_TEST_SUITE_P(
    Cls_ListMakeComboTest, SaveFailures,
    ::testing::Combine(::testing::Values(SaveFailureCase{"EmptyFileName", true, "", 48, "設定ミス"},
                                         SaveFailureCase{"Unbound", false, "names.txt", 16, RuntimeErrorTitle},
                                         SaveFailureCase{"MissingFolder", true, "no/such/names.txt", 16,
                                                         RuntimeErrorTitle}),
                       ::testing::Bool()),
    [](const auto& info) {
        // Both settings share a row's name, so the suffix keeps the test names unique, as
        // GoogleTest requires.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_MessagesOn" : "_MessagesOff");
    });

// Messages are off by default, yet this box appears: FirstInit reports a null combo box whatever
// the switch says, and the object stays unbound.
TEST_F(ListFileTest, FirstInitWithoutAComboBoxAlwaysShowsARuntimeError) {
    Cls_ListMakeCombo list;
    list.IsAutoSave_Prop(false);
    list.FirstInit(nullptr);
    EXPECT_EQ(list.cbo_Display(), nullptr);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].title, RuntimeErrorTitle);
    std::string name = "a";
    EXPECT_FALSE(list.AddList_FncBln(name));
}

TEST_F(ListFileTest, DestructionWritesTheListOnlyWithAutoSave) {
    FakeComboBox combo({"a", "b"}, "b");
    {
        // The inner scope makes the destructor run before the file is checked. Auto-save writes
        // the same layout as an explicit save: edit text b, then a and b, then the blank line.
        Cls_ListMakeCombo list;
        list.FirstInit(&combo);
        list.FileName_Prop(dir_ / "auto.txt");
        EXPECT_TRUE(list.IsAutoSave_Prop());
        EXPECT_EQ(list.cbo_Display(), &combo);
    }
    EXPECT_EQ(TempDir::ReadFile(dir_ / "auto.txt"), "b\r\na\r\nb\r\n\r\n");
    {
        Cls_ListMakeCombo list;
        list.FirstInit(&combo);
        list.FileName_Prop(dir_ / "manual.txt");
        list.IsAutoSave_Prop(false);
    }
    EXPECT_FALSE(dir_.Exists("manual.txt"));
    {
        Cls_ListMakeCombo unbound;  // fails quietly: its messages are off
        unbound.FileName_Prop(dir_ / "unbound.txt");
    }
    EXPECT_FALSE(dir_.Exists("unbound.txt"));
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST(Cls_ListMakeComboTest, DefaultsOfANewObject) {
    Cls_ListMakeCombo list;
    // Keeps the destructor from attempting a save to the default path in the working directory.
    list.IsAutoSave_Prop(false);
    EXPECT_EQ(list.FileName_Prop(), "./ComboList.txt");
    EXPECT_FALSE(list.MsgDisplayFlg_Prop());
    EXPECT_EQ(list.cbo_Display(), nullptr);
}

}  // namespace
