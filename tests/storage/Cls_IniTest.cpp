/*
 * Tests the ini store from the text rules up to the message boxes. Parsing and building are first
 * checked as plain text functions, then through real files opened, changed and saved in a
 * temporary folder. A store has to be opened with PFncBln_FirstInit or Init before entries are
 * read or changed, and changes reach the disk only when it is saved. A scripted backend records
 * the boxes, which shows that the message switch silences the store's own notices but not the
 * runtime-error ones. The last tests cover Merge, which picks insert or update from a combo box's
 * list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FakeControls.h"
#include "app/mdl_ErrorFunction.h"
#include "storage/Cls_Ini.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"

namespace {

using Box = ScriptedMessageBoxBackend::Box;

// One line per section: "[name]key=value|key=value".
std::string Dump(const Cls_Ini::SectionList& sections) {
    std::string text;
    for (const auto& section : sections) {
        text += "[" + section.key + "]";
        bool first = true;
        for (const auto& entry : section.value) {
            // Nothing is escaped, so a key or value that holds = or | appears as it is; the value
            // a=b under x gives x=a=b.
            text += (first ? "" : "|") + entry.key + "=" + entry.value;
            first = false;
        }
        text += "\n";
    }
    return text;
}

const std::string Rule = "*----------------------------------------*";
const std::string PQFile = "[P]\r\na=1\r\nb=2\r\n\r\n[Q]\r\nc=3\r\n";
// Saving PQFile adds two empty lines at the end: one that closes section Q like every other
// section, and one more that ends the file.
const std::string PQWritten = "[P]\r\na=1\r\nb=2\r\n\r\n[Q]\r\nc=3\r\n\r\n\r\n";

// ---- reading ----

struct ParseCase {
    const char* name;
    std::string text;
    std::string dump;  // empty with fails = true
    // Defaults to false so that the rows for readable text can leave it out.
    bool fails = false;
};

class ParseIniText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseIniText, ReadsLinesByTheRules) {
    const ParseCase& c = GetParam();
    if (c.fails) {
        EXPECT_THROW(Cls_Ini::ParseIniText(c.text), RuntimeError);
    } else {
        EXPECT_EQ(Dump(Cls_Ini::ParseIniText(c.text)), c.dump);
    }
}

// Within a section a line with = is an entry even in brackets: [a=b] gives key [a and value b].
// Before the first section the same line is a header named a=b. A header runs from the first [ to
// the first ] after it, so [[a]b] is named [a. Stray lines ahead of a section are skipped, but
// entries in a text with no section at all are an error, whereas an empty or blank text just gives
// no sections.
INSTANTIATE_TEST_SUITE_P(
    Cls_IniTest, ParseIniText,
    ::testing::Values(
        ParseCase{"TwoSections", PQFile, "[P]a=1|b=2\n[Q]c=3\n"},
        ParseCase{"NothingIsTrimmed", "[ S ]\r\nk = v\r\n", "[ S ]k = v\n"},
        ParseCase{"ValueKeepsLaterEquals", "[S]\r\nx=a=b\r\n", "[S]x=a=b\n"},
        ParseCase{"CommentLookingLineIsAnEntry", "[S]\r\n; note=1\r\n", "[S]; note=1\n"},
        ParseCase{"EntryTestFirstInsideASection", "[S]\r\n[a=b]\r\n", "[S][a=b]\n"},
        ParseCase{"FirstSectionLineMayHoldEquals", "[a=b]\r\nk=v\r\n", "[a=b]k=v\n"},
        ParseCase{"LinesBeforeTheFirstSectionAreIgnored", "x=1\r\njunk\r\n[S]\r\nk=v\r\n", "[S]k=v\n"},
        ParseCase{"TextAroundTheBracketsIsIgnored", "[S]\r\nk=v\r\nxx[T]yy\r\nm=n\r\n", "[S]k=v\n[T]m=n\n"},
        ParseCase{"NameEndsAtTheFirstClosingBracket", "[[a]b]\r\n", "[[a]\n"},
        ParseCase{"ClosingBeforeOpeningIsNoSection", "[S]\r\n]x[\r\n", "[S]\n"},
        ParseCase{"BlankLinesAndBlanksAreIgnored", " \r\n[S]\r\n\r\n   \r\nk=v\r\n", "[S]k=v\n"},
        ParseCase{"EmptySectionAndEmptyNames", "[]\r\n=\r\n[E]\r\n", "[]=\n[E]\n"},
        ParseCase{"LoneLineEnds", "[S]\na=1\rb=2", "[S]a=1|b=2\n"},
        ParseCase{"JapaneseText", "[設定 一]\r\ndirName_0=写真=表\r\n", "[設定 一]dirName_0=写真=表\n"},
        ParseCase{"EmptyText", "", ""},
        ParseCase{"OneBlankLine", " \r\n", ""},
        ParseCase{"EntriesWithoutAnySection", "a=1\r\nb=2\r\n", "", true},
        ParseCase{"SameSectionTwiceIgnoringCase", "[Abc]\r\n[aBC]\r\n", "", true},
        ParseCase{"SameKeyTwiceIgnoringCase", "[S]\r\nKey=1\r\nkey=2\r\n", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cls_IniTest, RefusalNamesTheNumberAndTheLine) {
    struct Refusal {
        std::string text;
        int number;
        std::string line;
    };
    for (const Refusal& r : {Refusal{"[S]\r\nk=1\r\nK=2\r\n", RuntimeError::KeyAlreadyExists, "(line 3)"},
                             Refusal{"[S]\r\n\r\n[s]\r\nk=1\r\n[T]\r\n", RuntimeError::KeyAlreadyExists, "(line 3)"},
                             Refusal{"\r\nx=1\r\n", RuntimeError::InvalidArgument, "(line 2)"}}) {
        try {
            Cls_Ini::ParseIniText(r.text);
            // Reached only when the text was accepted; without it a missing exception would let
            // the test pass.
            ADD_FAILURE() << "accepted: " << r.text;
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.Number(), r.number);
            EXPECT_NE(error.Description().find(r.line), std::string::npos) << error.Description();
        }
    }
}

TEST(Cls_IniTest, LookupIgnoresLetterCaseOfSectionAndKey) {
    TempDir dir;
    const std::string path = dir.WriteFile("s.ini", PQFile);
    Cls_Ini ini;
    ASSERT_TRUE(ini.PFncBln_FirstInit(path));
    // A starting value that is not in the file shows that the lookup really wrote its result.
    std::string value = "unchanged";
    EXPECT_TRUE(ini.PFncBln_Get_iniFile_Data("p", "A", value));
    EXPECT_EQ(value, "1");
}

// ---- writing ----

TEST(Cls_IniTest, BuildsTheDocumentedLayout) {
    Cls_Ini::SectionList sections;
    Cls_Ini::Entries a;
    a.Add("k", "red");
    a.Add("m", "blue");
    Cls_Ini::Entries b;
    b.Add("x", "1");
    sections.Add("A", std::move(a));
    sections.Add("B", std::move(b));
    // Each section is closed by an empty line, the last one too. The further empty line found in
    // saved files is not part of this text.
    EXPECT_EQ(Cls_Ini::BuildIniText(sections), "[A]\r\nk=red\r\nm=blue\r\n\r\n[B]\r\nx=1\r\n\r\n");
    EXPECT_EQ(Cls_Ini::BuildIniText({}), "");
}

// The first section exists so that the second is a later one, where the rule on = in names is
// stricter.
struct UnwritableCase {
    const char* name;
    std::string first;  // name of the first section
    std::string second;
    std::string key;
    std::string value;
};

class RefusesUnwritableText : public ::testing::TestWithParam<UnwritableCase> {};

// Written as they stand, these would read back as different sections or keys,
// or make the file unreadable.
TEST_P(RefusesUnwritableText, BuildThrows) {
    const UnwritableCase& c = GetParam();
    Cls_Ini::SectionList sections;
    sections.Add(c.first, {});
    Cls_Ini::Entries entries;
    entries.Add(c.key, c.value);
    sections.Add(c.second, std::move(entries));
    EXPECT_THROW(Cls_Ini::BuildIniText(sections), RuntimeError);
}

// Examples of the damage: a later header [b=c] would read back as key [b with value c], the key
// k=1 written as k=1=v would come back as k, and the value with a line break would add an entry w.
// The name b]c would be cut to b.
INSTANTIATE_TEST_SUITE_P(Cls_IniTest, RefusesUnwritableText,
                         ::testing::Values(UnwritableCase{"ClosingBracketInName", "a", "b]c", "k", "v"},
                                           UnwritableCase{"EqualsInLaterName", "a", "b=c", "k", "v"},
                                           UnwritableCase{"LineBreakInName", "a", "b\nc", "k", "v"},
                                           UnwritableCase{"EqualsInKey", "a", "b", "k=1", "v"},
                                           UnwritableCase{"LineBreakInKey", "a", "b", "k\r", "v"},
                                           UnwritableCase{"LineBreakInValue", "a", "b", "k", "v\r\nw=1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// No section is open when the first header is read, so its = cannot turn it into an entry. An
// opening bracket in a name is harmless too: [[c] is read from the first bracket to the closing
// one and gives [c.
TEST(Cls_IniTest, EqualsInTheFirstSectionNameIsWritable) {
    Cls_Ini::SectionList sections;
    sections.Add("a=b", {});
    sections.Add("[c", {});
    const std::string text = Cls_Ini::BuildIniText(sections);
    EXPECT_EQ(Dump(Cls_Ini::ParseIniText(text)), "[a=b]\n[[c]\n");
}

class IniFileTest : public ::testing::Test {
protected:
    // Loads the file into a new store, saves it over itself and returns the bytes now on disk. It
    // uses EXPECT because the ASSERT macros cannot be used in a function that returns a value.
    std::string Reopen(const std::string& path) {
        Cls_Ini ini;
        EXPECT_TRUE(ini.PFncBln_FirstInit(path));
        EXPECT_TRUE(ini.PFncBln_Saved_IniFile_OverWrite(path));
        return TempDir::ReadFile(path);
    }

    // Opens a fresh copy of PQFile and switches the messages off, as the
    // filter presets do; returns the file's path.
    std::string OpenQuietly(Cls_Ini& ini) {
        const std::string path = dir_.WriteFile("s.ini", PQFile);
        EXPECT_TRUE(ini.PFncBln_FirstInit(path));
        ini.Prop_MsgDisplayFlg(false);
        return path;
    }

    TempDir dir_;
    // Never handed to a store: its presence in the fixture is enough for it to collect the boxes
    // that the tests count.
    ScriptedMessageBoxBackend boxes_;
};

TEST_F(IniFileTest, MissingFileIsCreatedWithOneBlankLineAndWritesOneEmptyLine) {
    const std::string path = dir_ / "setting_filecopy.ini";
    Cls_Ini ini;
    ASSERT_TRUE(ini.PFncBln_FirstInit(path));
    EXPECT_TRUE(ini.IsOpened());
    EXPECT_EQ(ini.Sections()->Count(), 0u);
    // The new file holds a line with one blank in it, while saving the still empty store replaces
    // that with a bare line end.
    EXPECT_EQ(TempDir::ReadFile(path), " \r\n");
    ASSERT_TRUE(ini.PFncBln_Saved_IniFile_OverWrite(path));
    EXPECT_EQ(TempDir::ReadFile(path), "\r\n");
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(IniFileTest, WriteReadWriteGivesTheSameBytes) {
    const std::string path = dir_.WriteFile("s.ini", PQFile);
    // The first save brings the file into the written layout, the second must leave it alone.
    // Comparing both with PQWritten catches empty lines that pile up with every save.
    EXPECT_EQ(Reopen(path), PQWritten);
    EXPECT_EQ(Reopen(path), PQWritten);
}

TEST_F(IniFileTest, JapaneseTextIsCodePage932OnDisk) {
    // 設定 = 90 DD 92 E8, 表 = 95 5C (its second byte is a backslash).
    const std::string sjis = "[\x90\xDD\x92\xE8]\r\nk=\x95\x5C\r\n\r\n\r\n";
    const std::string path = dir_.WriteFile("s.ini", sjis);
    Cls_Ini ini;
    ASSERT_TRUE(ini.PFncBln_FirstInit(path));
    std::string value;
    ASSERT_TRUE(ini.PFncBln_Get_iniFile_Data("設定", "k", value));
    EXPECT_EQ(value, "表");
    ASSERT_TRUE(ini.PFncBln_Insert_iniFile_Data("設定", "名前", "写真"));
    ASSERT_TRUE(ini.PFncBln_Saved_IniFile_OverWrite(path));
    // The new key is appended to the section that was already there, and its text is encoded like
    // the rest. The bytes are written out in hex so that the test does not depend on the store's
    // own conversion.
    EXPECT_EQ(TempDir::ReadFile(path), "[\x90\xDD\x92\xE8]\r\nk=\x95\x5C\r\n\x96\xBC\x91\x4F=\x8E\xCA\x90\x5E\r\n\r\n\r\n");
    EXPECT_EQ(Reopen(path), TempDir::ReadFile(path));
}

TEST_F(IniFileTest, TextOutsideCodePage932SurvivesSaveAndLoad) {
    const std::string path = dir_ / "s.ini";
    {
        // The inner block ends this store before the next one opens, so the values below have to
        // come from the disk.
        Cls_Ini ini;
        ASSERT_TRUE(ini.PFncBln_FirstInit(path));
        ASSERT_TRUE(ini.PFncBln_Insert_iniFile_Data("絵文字😀", "波", "〜"));
        ASSERT_TRUE(ini.PFncBln_Saved_IniFile_OverWrite(path));
    }
    // The emoji has no code in page 932, so the whole file is written as UTF-8 behind the byte
    // order mark EF BB BF. The load below has to recognise that form again.
    EXPECT_EQ(TempDir::ReadFile(path), "\xEF\xBB\xBF[絵文字😀]\r\n波=〜\r\n\r\n\r\n");
    Cls_Ini ini;
    ASSERT_TRUE(ini.PFncBln_FirstInit(path));
    std::string value;
    ASSERT_TRUE(ini.PFncBln_Get_iniFile_Data("絵文字😀", "波", value));
    EXPECT_EQ(value, "〜");
}

// ---- changing ----

TEST_F(IniFileTest, UpdateMovesTheKeyToTheEndAndAddsMissingKeys) {
    Cls_Ini ini;
    const std::string path = OpenQuietly(ini);
    // Update removes the old entry and appends the new one with the spelling given, so a=1, b=2
    // becomes b=2, A=9. The section is found in spite of its letter case and keeps its own
    // spelling.
    EXPECT_TRUE(ini.PFncBln_UpDate_iniFile_Data("p", "A", "9"));
    EXPECT_TRUE(ini.PFncBln_UpDate_iniFile_Data("P", "z", ""));
    // Insert creates a section that is missing and puts it last, whereas Update refuses one, as
    // the next test shows.
    EXPECT_TRUE(ini.PFncBln_Insert_iniFile_Data("R", "r", "1"));
    EXPECT_TRUE(ini.PFncBln_Insert_iniFile_Data("q", "d", "4"));
    // Deleting a section that does not exist counts as success and changes nothing.
    EXPECT_TRUE(ini.PFncBln_Delete_iniFile_Data("absent"));
    EXPECT_EQ(Dump(*ini.Sections()), "[P]b=2|A=9|z=\n[Q]c=3|d=4\n[R]r=1\n");
    EXPECT_TRUE(ini.PFncBln_Delete_iniFile_Data("p"));
    ASSERT_TRUE(ini.PFncBln_Saved_IniFile_OverWrite(path));
    EXPECT_EQ(TempDir::ReadFile(path), "[Q]\r\nc=3\r\nd=4\r\n\r\n[R]\r\nr=1\r\n\r\n\r\n");
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(IniFileTest, RefusedChangesLeaveTheStoreAsItWas) {
    Cls_Ini ini;
    OpenQuietly(ini);
    // Update adds a missing key but not a missing section, and Insert will not replace a key that
    // differs only in letter case.
    EXPECT_FALSE(ini.PFncBln_UpDate_iniFile_Data("R", "a", "1"));
    EXPECT_FALSE(ini.PFncBln_Insert_iniFile_Data("P", "B", "x"));
    EXPECT_EQ(Dump(*ini.Sections()), "[P]a=1|b=2\n[Q]c=3\n");
    std::string value = "kept";
    EXPECT_FALSE(ini.PFncBln_Get_iniFile_Data("P", "zz", value));
    // A failed lookup leaves the caller's variable untouched, so a default put there beforehand
    // survives.
    EXPECT_EQ(value, "kept");
}

TEST_F(IniFileTest, ExistingUnreadablePathIsNeverReplaced) {
    // A folder with the file's name exists but cannot be read as a file. It must not be taken for
    // a missing file, which FirstInit would create.
    const std::string path = dir_.MakeDir("s.ini");
    dir_.WriteFile("s.ini/keep.txt", "x");
    Cls_Ini ini;
    ini.Prop_MsgDisplayFlg(false);
    EXPECT_FALSE(ini.PFncBln_FirstInit(path));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_TRUE(dir_.Exists("s.ini/keep.txt"));
    // The box appears although messages are switched off, since runtime errors do not obey that
    // switch.
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].title, RuntimeErrorTitle);
}

TEST_F(IniFileTest, FailedWriteKeepsThePreviousFile) {
    Cls_Ini ini;
    const std::string path = OpenQuietly(ini);
    // The store accepts this name in memory, but as a later section it cannot be written. The
    // failure therefore shows up at saving, and the file must still hold its old bytes.
    ASSERT_TRUE(ini.PFncBln_Insert_iniFile_Data("a=b", "k", "v"));
    EXPECT_FALSE(ini.PFncBln_Saved_IniFile_OverWrite(path));
    EXPECT_EQ(TempDir::ReadFile(path), PQFile);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].style, 16);
}

// ---- the boxes of every failure ----

struct FailureCase {
    const char* name;
    // Runs the failing call on a store whose messages are already set; the
    // folder holds PQFile as "s.ini".
    std::function<bool(Cls_Ini&, const TempDir&)> act;
    std::vector<Box> whenOn;  // a title of RuntimeErrorTitle matches any runtime-error text
    // The boxes expected with messages off; in these cases either none or the runtime-error box
    // alone.
    std::vector<Box> whenOff;
};

// "@" in an expected text stands for the test's folder.
std::string InTestFolder(std::string text, const TempDir& dir) {
    // Only the first @ is replaced, which is enough because the expected prompts hold at most one.
    const auto at = text.find('@');
    return at == std::string::npos ? text : text.replace(at, 1, dir.Path());
}

// The prompt is empty because it is not compared for boxes with this title; style and title still
// are.
const Box RuntimeBox{16, "", RuntimeErrorTitle};

Box CannotSetUp(const std::string& path) {
    return Box{48,
               "設定できませんでした。\r\n参考までに、今回扱ったIniファイル名は以下の通りです\r\n" + Rule +
                   "\r\nFileName : [" + path + "]",
               "設定ミス"};
}
Box CannotBuild(const std::string& path) {
    return Box{48, "保存データの設定ができませんでした。\r\n" + Rule + "\r\nFileName : [" + path + "]", "設定ミス"};
}
Box CannotCreate(const std::string& path) {
    return Box{48, "ファイルが作成できませんでした\r\n" + Rule + "\r\nFileName : [" + path + "]", "設定ミス"};
}
const Box NoFileName{48, "ファイル名が設定されてません。", "設定ミス"};
const Box NotOpened{16,
                    "初期化が行われておりません\r\nこの処理を行う前に本クラスの以下のメソッドを実行してください\r\n"
                    "『PFncBln_FirstInit』\r\n\r\nなお、実行結果がままならないままこの処理が実行された場合も同様"
                    "です。\r\nあしからず。",
                    "クラス内設定エラー"};

const std::string MissingFolderIni = "/nonexistent-quorvel-folder/s.ini";

std::vector<FailureCase> FailureCases() {
    // Opens the prepared file with messages off and then puts the caller's setting back, so an
    // open that goes wrong does not add the store's own notices. The cases capture this helper by
    // value, because they are run after this function has returned.
    auto open = [](Cls_Ini& ini, const TempDir& dir) {
        const bool flag = ini.Prop_MsgDisplayFlg();
        ini.Prop_MsgDisplayFlg(false);
        const bool opened = ini.PFncBln_FirstInit(dir / "s.ini");
        ini.Prop_MsgDisplayFlg(flag);
        return opened;
    };
    // The two lists of a case follow one pattern: the store's own notices disappear with the
    // switch off, and the runtime-error box stays. Where a failure raises both, the runtime error
    // comes first and the notice that names the file second.
    return {
        {"OpenWithEmptyPath", [](Cls_Ini& ini, const TempDir&) { return ini.PFncBln_FirstInit(""); },
         {NoFileName, CannotSetUp("")}, {}},
        {"OpenMissingFileInMissingFolder",
         [](Cls_Ini& ini, const TempDir&) { return ini.PFncBln_FirstInit(MissingFolderIni); },
         {RuntimeBox, CannotSetUp(MissingFolderIni)}, {RuntimeBox}},
        {"OpenEntriesWithoutSection",
         [](Cls_Ini& ini, const TempDir& dir) { return ini.PFncBln_FirstInit(dir.WriteFile("e.ini", "a=1\r\n")); },
         {RuntimeBox, CannotSetUp("@/e.ini")}, {RuntimeBox}},
        {"OpenDuplicateSection",
         [](Cls_Ini& ini, const TempDir& dir) {
             return ini.PFncBln_FirstInit(dir.WriteFile("e.ini", "[S]\r\n[s]\r\n"));
         },
         {RuntimeBox, CannotSetUp("@/e.ini")}, {RuntimeBox}},
        {"OpenDuplicateKey",
         [](Cls_Ini& ini, const TempDir& dir) {
             return ini.PFncBln_FirstInit(dir.WriteFile("e.ini", "[S]\r\nk=1\r\nK=2\r\n"));
         },
         {RuntimeBox, CannotSetUp("@/e.ini")}, {RuntimeBox}},
        {"GetBeforeOpen",
         [](Cls_Ini& ini, const TempDir&) {
             std::string value;
             return ini.PFncBln_Get_iniFile_Data("P", "a", value);
         },
         {NotOpened}, {}},
        {"UpdateBeforeOpen", [](Cls_Ini& ini, const TempDir&) { return ini.PFncBln_UpDate_iniFile_Data("P", "a", ""); },
         {NotOpened}, {}},
        {"InsertBeforeOpen", [](Cls_Ini& ini, const TempDir&) { return ini.PFncBln_Insert_iniFile_Data("P", "a", ""); },
         {NotOpened}, {}},
        {"DeleteBeforeOpen", [](Cls_Ini& ini, const TempDir&) { return ini.PFncBln_Delete_iniFile_Data("P"); },
         {NotOpened}, {}},
        {"GetMissingKey",
         [open](Cls_Ini& ini, const TempDir& dir) {
             std::string value;
             return open(ini, dir) && ini.PFncBln_Get_iniFile_Data("P", "zz", value);
         },
         {Box{48,
              "以下のKeyが見つかりませんでした\r\n" + Rule + "\r\nMainKey : [P]\r\nItem    : [zz]\r\n",
              "未取得でありんす"}},
         {}},
        {"UpdateMissingSection",
         [open](Cls_Ini& ini, const TempDir& dir) {
             // The missing section makes this fail; with section P the same call would have
             // updated the key a.
             return open(ini, dir) && ini.PFncBln_UpDate_iniFile_Data("R", "a", "1");
         },
         {RuntimeBox}, {RuntimeBox}},
        {"InsertExistingKey",
         [open](Cls_Ini& ini, const TempDir& dir) {
             return open(ini, dir) && ini.PFncBln_Insert_iniFile_Data("P", "A", "1");
         },
         {RuntimeBox}, {RuntimeBox}},
        {"WriteBeforeOpen",
         [](Cls_Ini& ini, const TempDir& dir) { return ini.PFncBln_Saved_IniFile_OverWrite(dir / "o.ini"); },
         {RuntimeBox, CannotBuild("@/o.ini")}, {RuntimeBox}},
        {"WriteEmptyPath",
         [open](Cls_Ini& ini, const TempDir& dir) { return open(ini, dir) && ini.PFncBln_Saved_IniFile_OverWrite(""); },
         {NoFileName, CannotCreate("")}, {}},
        {"WriteIntoMissingFolder",
         [open](Cls_Ini& ini, const TempDir& dir) {
             // The text is built without trouble and the failure comes from the file, hence
             // CannotCreate. Saving a store that was never opened fails one step earlier and shows
             // CannotBuild.
             return open(ini, dir) && ini.PFncBln_Saved_IniFile_OverWrite(MissingFolderIni);
         },
         {RuntimeBox, CannotCreate(MissingFolderIni)}, {RuntimeBox}},
    };
}

// Pairs each failure with both positions of the message switch, so the fifteen cases make thirty
// tests.
class FailureBoxes : public ::testing::TestWithParam<std::tuple<FailureCase, bool>> {};

TEST_P(FailureBoxes, ShowTheBoxesOfTheSwitch) {
    const auto& [c, messagesOn] = GetParam();
    TempDir dir;
    dir.WriteFile("s.ini", PQFile);
    // Created before the failing call, so that every box of that call is recorded; the call may
    // open the store itself.
    ScriptedMessageBoxBackend boxes;
    Cls_Ini ini;
    ini.Prop_MsgDisplayFlg(messagesOn);
    EXPECT_FALSE(c.act(ini, dir));
    const std::vector<Box>& expected = messagesOn ? c.whenOn : c.whenOff;
    // Has to stop the test on a mismatch, because the loop below indexes the shown boxes by the
    // length of the expected list.
    ASSERT_EQ(boxes.Boxes().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Box& shown = boxes.Boxes()[i];
        EXPECT_EQ(shown.style, expected[i].style) << i;
        EXPECT_EQ(shown.title, expected[i].title) << i;
        if (expected[i].title == RuntimeErrorTitle) continue;
        EXPECT_EQ(shown.prompt, InTestFolder(expected[i].prompt, dir)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cls_IniTest, FailureBoxes, ::testing::Combine(::testing::ValuesIn(FailureCases()), ::testing::Bool()),
                         [](const auto& info) {
                             // The suffix keeps the names apart, as each case occurs twice and
                             // gtest requires unique test names.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_MessagesOn" : "_MessagesOff");
                         });

// ---- the second way of saving a section ----

TEST_F(IniFileTest, MergeInsertsANewGroupAndUpdatesOneTheComboKnows) {
    const std::string path = dir_.WriteFile("s.ini", PQFile);
    // The list decides between insert and update: N is not in it and will be created, P is in it
    // and will be updated.
    FakeComboBox combo({"", "P"});
    {
        Cls_Ini ini;
        ASSERT_TRUE(ini.Init(dir_.Path(), "s.ini"));
        ini.SetDefaultGroupItem("N");
        ini.CheckGroup_fromCombo(combo, "");
        // With an empty selection the group is the default one, N. The third argument has no
        // effect here: both entries end up under N and no group called ignored appears in the
        // file.
        EXPECT_TRUE(ini.Merge("k", "1", "ignored"));
        EXPECT_TRUE(ini.Merge("m", "2", "ignored"));
        EXPECT_TRUE(ini.Saved());
        ini.CompleteMessage();
    }
    {
        Cls_Ini ini;
        ASSERT_TRUE(ini.Init(dir_.Path(), "s.ini"));
        ini.CheckGroup_fromCombo(combo, "P");
        // Goes through the update path, so the key a moves behind b and the file later shows b=2
        // before a=7.
        EXPECT_TRUE(ini.Merge("a", "7", "P"));
        EXPECT_TRUE(ini.Saved());
        ini.SetDefaultGroupItem("P");
        ini.CompleteMessage();
        // The lower-case p does not match P, so the message that follows speaks of a new group,
        // though it names the default item P. Nothing is merged or saved after this, so the file
        // is not affected.
        ini.CheckGroup_fromCombo(combo, "p");  // the combo's list is compared exactly
        ini.CompleteMessage();
    }
    EXPECT_EQ(TempDir::ReadFile(path),
              "[P]\r\nb=2\r\na=7\r\n\r\n[Q]\r\nc=3\r\n\r\n[N]\r\nk=1\r\nm=2\r\n\r\n\r\n");
    ASSERT_EQ(boxes_.Boxes().size(), 3u);
    EXPECT_EQ(boxes_.Boxes()[0].style, 64);
    EXPECT_EQ(boxes_.Boxes()[0].title, "完了通知");
    EXPECT_EQ(boxes_.Boxes()[0].prompt, "新たに[ N ]を作成しました。\r\n");
    EXPECT_EQ(boxes_.Boxes()[1].prompt, "[ P ]を更新しました。\r\n");
    EXPECT_EQ(boxes_.Boxes()[2].prompt, "新たに[ P ]を作成しました。\r\n");
}

TEST_F(IniFileTest, MergeIntoAGroupTheComboKnowsButTheFileLacksIsRefused) {
    dir_.WriteFile("s.ini", PQFile);
    FakeComboBox combo({"R"});
    Cls_Ini ini;
    ASSERT_TRUE(ini.Init(dir_.Path(), "s.ini"));
    ini.Prop_MsgDisplayFlg(false);
    ini.SetDefaultGroupItem("R");
    // Nothing is selected, so the default group R is looked up in the list and found. Merge then
    // chooses to update, and that fails because the file has no section R.
    ini.CheckGroup_fromCombo(combo, "");
    EXPECT_FALSE(ini.Merge("k", "1", ""));
    ini.CompleteMessage();
    // The count is taken after CompleteMessage, so it also shows that no completion notice
    // followed the refused merge.
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].title, RuntimeErrorTitle);
}

}  // namespace
