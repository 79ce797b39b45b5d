/*
 * Runs the settings store Cls_MyStatus against real files in a temporary folder and compares the
 * results byte for byte with file texts built here. Small helpers compose the expected Shift_JIS
 * files; the fixture supplies the folder, the recorder of message boxes and ready stores. A
 * typical test writes a file or fills a store, calls LoadFile or SaveFile, then reads the bytes
 * back and often loads them into a second store. The later tests cover damaged files, symbolic
 * links, backups, texts the store refuses and the time taken by large files. In the store,
 * SetItem, the path setters and SaveItem must be called in that order, and the list text is set
 * separately from the entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/Cls_MyStatus.h"
#include "storage/DamagedFile.h"
#include "storage/TextFileCodec.h"
#include "support/FileSystemFixture.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/CpuSeconds.h"
#include "support/TempDir.h"

namespace {

// The file constants below are built from this string while the program starts, so it has to stay
// above them: objects in one source file are initialised in the order of their definition.
const std::string Header = "<?xml version = '1.0' encoding = 'Shift_JIS'?>";

// Ends each line with CR LF, the last one too; PhotosElement relies on that when it appends its
// closing tag directly.
std::string Lines(const std::vector<std::string>& lines) { return TextFileCodec::JoinLines(lines); }

// The code page 932 bytes of a text whose only non-ASCII characters are 元 and 先.
std::string FileBytes(std::string text) {
    // The first pair spells out its type because the braced second one alone gives the compiler
    // nothing to deduce.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"元", "\x8C\xB3"}, {"先", "\x90\xE6"}}) {
        // Searching again from the start after each replacement still ends: both UTF-8 sequences
        // begin with byte E5, which neither replacement contains, so no new match can arise.
        for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    }
    return text;
}

// The four lines of one entry, two tabs deep, as they stand inside BaseItem and inside each
// title's element. Folder and Extension stay empty in all files built here.
std::vector<std::string> EntryLines(const std::string& source, const std::string& destination) {
    return {"\t\t<Path元>" + source + "</Path元>", "\t\t<Path先>" + destination + "</Path先>", "\t\t<Folder></Folder>",
            "\t\t<Extension></Extension>"};
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Leaves the List element open, so the caller must supply its closing tag. With an empty list the
// last line is just the opening tag, and the titles follow on lines of their own: the value then
// starts with a line break, as in CR LF Daily CR LF Photos.
std::vector<std::string> Preferences(const std::string& list) {
    return {Header,
            "<myItem>",
            "\t<AutoSave>True</AutoSave>",
            "\t<DateCheckCopy>True</DateCheckCopy>",
            "\t<DefaultSubFolder>False</DefaultSubFolder>",
            "\t<DefaultSetting>True</DefaultSetting>",
            "\t<SettingString>weekly</SettingString>",
            "\t<DefaultToday>False</DefaultToday>",
            "\t<LastItem>Daily</LastItem>",
            "\t<List>" + list};
}

// The status file with the entries Daily and Photos, Daily current.
const std::string ExampleFile = FileBytes(Lines(Concat({Preferences(""), {"Daily", "Photos</List>", "\t<DeleteToTrash>True</DeleteToTrash>",
                                                                       "\t<KeepOverwritten>True</KeepOverwritten>", "\t<BaseItem>"},
                                              EntryLines("C:\\work", "E:\\backup\\work"),
                                              {"\t</BaseItem>", "\t<Daily>"},
                                              EntryLines("C:\\work", "E:\\backup\\work"),
                                              {"\t</Daily>", "\t<Photos>"},
                                              EntryLines("D:\\pics", "E:\\backup\\pics"),
                                              {"\t</Photos>", "", "</myItem>"}})));

// What a first start writes: the same elements in the same order as the example file, but with
// DefaultSetting False, empty texts, an empty BaseItem and no entry elements after it.
const std::string InitialFile = FileBytes(
    Lines(Concat({{Header, "<myItem>", "\t<AutoSave>True</AutoSave>", "\t<DateCheckCopy>True</DateCheckCopy>",
                   "\t<DefaultSubFolder>False</DefaultSubFolder>", "\t<DefaultSetting>False</DefaultSetting>",
                   "\t<SettingString></SettingString>", "\t<DefaultToday>False</DefaultToday>",
                   "\t<LastItem></LastItem>", "\t<List></List>",
                   "\t<DeleteToTrash>True</DeleteToTrash>", "\t<KeepOverwritten>True</KeepOverwritten>",
                   "\t<BaseItem>"},
                  EntryLines("", ""),
                  {"\t</BaseItem>", "", "</myItem>"}})));

// googletest builds a new fixture object for each test, so no test sees the folder, the files or
// the recorded boxes of another.
class Cls_MyStatusTest : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedMessageBoxBackend boxes;

    // Sets only the folder and loads nothing, so a test can put a file there first or watch the
    // store start without one. The file name is left at the store's own default,
    // status_filecopy.xml.
    std::unique_ptr<Cls_MyStatus> NewStore() const {
        auto store = std::make_unique<Cls_MyStatus>();
        store->SetFilePath(dir / "ini");
        return store;
    }
    // Replaces the status file with the given bytes, then loads it into a new store. It expects
    // the load to succeed, so damaged content has to be written and loaded by the test itself.
    std::unique_ptr<Cls_MyStatus> Loaded(const std::string& fileContent) const {
        dir.WriteFile("ini/status_filecopy.xml", fileContent);
        auto store = NewStore();
        EXPECT_TRUE(store->LoadFile());
        return store;
    }
    std::string Written() const { return TempDir::ReadFile(dir / "ini/status_filecopy.xml"); }

    // What the main window does to arrive at the example file.
    static void StoreSetting(Cls_MyStatus& store, const std::string& title, const std::string& source,
                             const std::string& destination) {
        // SetItem has to come first: for a known title it loads the stored paths, which would
        // overwrite paths set before it. The setters then change only the current values, and
        // SaveItem puts them into the entry.
        store.SetItem(title);
        store.Path元(source);
        store.Path先(destination);
        store.SaveItem();
    }
    void BuildExample(Cls_MyStatus& store) const {
        store.DefaultSetting(true);
        store.SettingString("weekly");
        StoreSetting(store, "Daily", "C:\\work", "E:\\backup\\work");
        StoreSetting(store, "Photos", "D:\\pics", "E:\\backup\\pics");
        // Daily is made current again after Photos was stored, so that the current values are
        // C:\work when the file is written, matching BaseItem in ExampleFile.
        store.SetItem("Daily");
        store.LastItem("Daily");
        // The list text is handed over separately from the entries. Its leading line break puts
        // Daily on its own line below the opening List tag.
        store.List("\r\nDaily\r\nPhotos");
    }
};

// A missing file is no failure: LoadFile returns true and writes the initial file itself, which is
// why Written finds it without any call of SaveFile.
TEST_F(Cls_MyStatusTest, FirstStartWritesTheInitialFile) {
    auto store = NewStore();
    EXPECT_TRUE(store->LoadFile());
    EXPECT_TRUE(store->AutoSave());
    EXPECT_TRUE(store->DateCheckCopy());
    EXPECT_FALSE(store->DefaultSubFolder());
    EXPECT_FALSE(store->DefaultSetting());
    EXPECT_FALSE(store->DefaultToday());
    EXPECT_EQ(store->EntryCount(), 0u);
    EXPECT_EQ(Written(), InitialFile);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Cls_MyStatusTest, WritesTheExampleFileByteForByte) {
    auto store = NewStore();
    BuildExample(*store);
    ASSERT_TRUE(store->SaveFile());
    EXPECT_EQ(Written(), ExampleFile);
    // After the save the values are those of Photos, the last entry written, while the index still
    // points at Daily, number 0. Code that needs Daily's values afterwards has to call SetItem
    // again.
    EXPECT_EQ(store->Path元(), "D:\\pics") << "saving loads every entry in turn";
    EXPECT_EQ(store->CurrentIndex(), 0u);
}

TEST_F(Cls_MyStatusTest, LoadsTheExampleAndWritesTheSameBytes) {
    auto store = Loaded(ExampleFile);
    EXPECT_TRUE(store->DefaultSetting());
    EXPECT_EQ(store->SettingString(), "weekly");
    EXPECT_EQ(store->LastItem(), "Daily");
    EXPECT_EQ(store->List(), "\r\nDaily\r\nPhotos");
    // BaseItem and Daily hold the same source here, so this shows that the load does not end on
    // the values of Photos, the last entry in the file.
    EXPECT_EQ(store->Path元(), "C:\\work");
    EXPECT_EQ(store->EntryTitles(), (std::vector<std::string>{"Daily", "Photos"}));
    store->SetItem("Photos");
    EXPECT_EQ(store->Path先(), "E:\\backup\\pics");
    // Daily is made current again before the save, as in BuildExample; the switch to Photos above
    // has changed the current values.
    store->SetItem("Daily");
    ASSERT_TRUE(store->SaveFile());
    EXPECT_EQ(Written(), ExampleFile);
}

// A switch missing from a loaded file reads as False even where a new store starts with True, as
// AutoSave does. Text is compared without regard to case and written in one form: TRUE comes in,
// True goes out. Entry A has an element without paths, which gives empty paths and not a damaged
// file.
TEST_F(Cls_MyStatusTest, MissingElementsReadFalseOrEmpty) {
    auto store =
        Loaded("<myItem>\r\n\t<DateCheckCopy>TRUE</DateCheckCopy>\r\n\t<List>\r\nA</List>\r\n\t<A></A>\r\n</myItem>");
    EXPECT_FALSE(store->AutoSave());
    EXPECT_TRUE(store->DateCheckCopy());
    EXPECT_EQ(store->EntryTitles(), std::vector<std::string>{"A"});
    store->SetItem("A");
    EXPECT_EQ(store->Path元(), "");
    ASSERT_TRUE(store->SaveFile());
    EXPECT_NE(Written().find("\t<AutoSave>False</AutoSave>\r\n\t<DateCheckCopy>True</DateCheckCopy>\r\n"),
              std::string::npos);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The trash switches, each written in its place after "List": removals
// (DeleteToTrash) and the copies a run writes over (KeepOverwritten). An
// older file without one (or with an empty element) keeps the trash.
struct TrashSwitchCase {
    const char* element;
    // The getter and the setter share one name in Cls_MyStatus. The types of these two members
    // pick the right overload when the same member address is given twice in the list of cases.
    bool (Cls_MyStatus::*get)() const;
    void (Cls_MyStatus::*set)(bool);
};

// googletest finds this by argument type and uses it to print the parameter; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const TrashSwitchCase& c, std::ostream* os) { *os << c.element; }

class Cls_MyStatusTrashSwitchTest : public Cls_MyStatusTest, public ::testing::WithParamInterface<TrashSwitchCase> {
protected:
    // The outer parentheses are needed because a call binds more tightly than the
    // pointer-to-member operator.
    bool Get(const Cls_MyStatus& store) const { return (store.*GetParam().get)(); }
    void Set(Cls_MyStatus& store, bool value) const { (store.*GetParam().set)(value); }
    std::string Element(const std::string& text) const {
        const std::string name = GetParam().element;
        return "<" + name + ">" + text + "</" + name + ">";
    }
    // The two switches as the file holds them, this one with `value`.
    std::string Switches(bool value) const {
        // DeleteToTrash comes first in the file whichever switch is under test, and the other one
        // keeps its initial True. For KeepOverwritten with false the result is DeleteToTrash True,
        // then KeepOverwritten False.
        const bool isDelete = std::string(GetParam().element) == "DeleteToTrash";
        const std::string mine = "\t" + Element(value ? "True" : "False") + "\r\n";
        return isDelete ? mine + "\t<KeepOverwritten>True</KeepOverwritten>\r\n"
                        : "\t<DeleteToTrash>True</DeleteToTrash>\r\n" + mine;
    }
};

TEST_P(Cls_MyStatusTrashSwitchTest, RoundTripAndOlderFiles) {
    auto store = NewStore();
    BuildExample(*store);
    EXPECT_TRUE(Get(*store));
    Set(*store, false);
    ASSERT_TRUE(store->SaveFile());
    // The searched text runs from the end of List to the start of BaseItem, so it fails on a wrong
    // value, a wrong order and on anything written in between.
    EXPECT_NE(Written().find("Photos</List>\r\n" + Switches(false) + "\t<BaseItem>"), std::string::npos) << Written();
    auto again = NewStore();
    ASSERT_TRUE(again->LoadFile());
    EXPECT_FALSE(Get(*again));
    // Only the switch under test was turned off; AutoSave shows that its neighbours were not
    // carried along.
    EXPECT_TRUE(again->AutoSave());
    Set(*again, true);
    ASSERT_TRUE(again->SaveFile());
    EXPECT_NE(Written().find("Photos</List>\r\n" + Switches(true) + "\t<BaseItem>"), std::string::npos);

    const struct {
        std::string content;
        bool expected;
    } files[] = {
        // A whole file (with its List) from before the switch existed, and the readings of its text.
        {"<myItem>\r\n\t<AutoSave>True</AutoSave>\r\n\t<List></List>\r\n</myItem>", true},
        {"<myItem>\r\n\t<List></List>\r\n\t" + Element("") + "\r\n</myItem>", true},
        {"<myItem>\r\n\t<List></List>\r\n\t" + Element("TRUE") + "\r\n</myItem>", true},
        {"<myItem>\r\n\t<List></List>\r\n\t" + Element("false") + "\r\n</myItem>", false},
        {"<myItem>\r\n\t<List></List>\r\n\t" + Element("no") + "\r\n</myItem>", false},
    };
    // Each round overwrites the status file and loads it into a new store, which lives until the
    // end of the statement. Missing, empty and TRUE give true; false and any other word, such as
    // no, give false. The ordinary switches differ: for them a missing element means false.
    for (const auto& file : files) {
        EXPECT_EQ(Get(*Loaded(file.content)), file.expected) << file.content;
    }
    // The element name may not serve as a title, since a setting of that name would be written as
    // a second element with the switch's own tag.
    EXPECT_TRUE(Cls_MyStatus::IsReservedTitle(GetParam().element));
}

// The empty first argument leaves the tests without a prefix, so their names end in the element
// alone, such as RoundTripAndOlderFiles/DeleteToTrash.
INSTANTIATE_TEST_SUITE_P(
    , Cls_MyStatusTrashSwitchTest,
    ::testing::Values(TrashSwitchCase{"DeleteToTrash", &Cls_MyStatus::DeleteToTrash, &Cls_MyStatus::DeleteToTrash},
                      TrashSwitchCase{"KeepOverwritten", &Cls_MyStatus::KeepOverwritten,
                                      &Cls_MyStatus::KeepOverwritten}),
    [](const auto& info) { return std::string(info.param.element); });

// Case and trailing blanks count when titles are compared. A successful Exists also has a side
// effect: it moves the current index to the entry found, here 1 for Photos, while the paths remain
// those of Daily until SetItem loads the others.
TEST_F(Cls_MyStatusTest, TitlesCompareExactly) {
    auto store = Loaded(ExampleFile);
    EXPECT_FALSE(store->Exists("daily"));
    EXPECT_FALSE(store->Exists("Daily "));
    EXPECT_TRUE(store->Exists("Photos"));
    EXPECT_EQ(store->CurrentIndex(), 1u);
    EXPECT_EQ(store->Path元(), "C:\\work") << "Exists does not reload the values";
}

TEST_F(Cls_MyStatusTest, NewTitleKeepsTheCurrentValuesAndSavesThem) {
    auto store = Loaded(ExampleFile);
    // Changes only the current values. As SaveItem is not called while Daily is current, Daily's
    // entry keeps C:\work, which the check after the switch back confirms.
    store->Path元("/src/表");
    store->SetItem("New");
    EXPECT_EQ(store->Path元(), "/src/表");
    EXPECT_EQ(store->Path先(), "E:\\backup\\work");
    // Without this call the new entry would not receive the changed path, and the SetItem that
    // follows replaces the current values with Daily's.
    store->SaveItem();
    store->SetItem("Daily");
    EXPECT_EQ(store->Path元(), "C:\\work");
    store->SetItem("New");
    EXPECT_EQ(store->Path元(), "/src/表");
    EXPECT_EQ(store->EntryCount(), 3u);
}

TEST_F(Cls_MyStatusTest, RemovedSettingIsNoLongerWritten) {
    auto store = Loaded(ExampleFile);
    store->RemoveItem("Photos");
    // Removing an entry leaves no current one, and the index is then an empty optional, not 0.
    EXPECT_FALSE(store->CurrentIndex().has_value());
    store->SaveItem();  // none current: nothing changes
    // RemoveItem deals with the entry; the caller has to give the shortened list text as well,
    // otherwise the file would go on naming Photos.
    store->List("\r\nDaily");
    ASSERT_TRUE(store->SaveFile());
    EXPECT_EQ(Written().find("Photos"), std::string::npos);
    EXPECT_FALSE(store->Exists("Photos"));
    // Removing an unknown title does nothing and leaves the other entries in place.
    store->RemoveItem("Missing");
    EXPECT_EQ(store->EntryTitles(), std::vector<std::string>{"Daily"});
}

TEST_F(Cls_MyStatusTest, UnlistedElementIsDroppedAndRepeatedTitleWrittenOnce) {
    auto store = Loaded(FileBytes(Lines({Header, "<myItem>", "\t<List>", "A", "A</List>", "\t<A>",
                                         "\t\t<Path元>a</Path元>", "\t</A>", "\t<B>", "\t\t<Path元>b</Path元>", "\t</B>", "",
                                         "</myItem>"})));
    // The list decides which entries exist. A is listed twice and gives two entries, while B has
    // an element but no place in the list and is therefore lost at the next save.
    EXPECT_EQ(store->EntryTitles(), (std::vector<std::string>{"A", "A"}));
    ASSERT_TRUE(store->SaveFile());
    const std::string written = Written();
    EXPECT_EQ(written.find("<B>"), std::string::npos);
    const auto first = written.find("\t<A>\r\n");
    ASSERT_NE(first, std::string::npos);
    // Starting one byte after the first hit looks for a second element of the same title. One is
    // enough for both entries, because a lookup by title takes the first element.
    EXPECT_EQ(written.find("\t<A>\r\n", first + 1), std::string::npos);
}

// The text of a List element and the titles it must give, in order. Duplicates and blank titles
// are possible, so the result is a vector and not a set.
struct ListCase {
    const char* name;
    std::string list;
    std::vector<std::string> titles;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class Cls_MyStatusListTest : public Cls_MyStatusTest, public ::testing::WithParamInterface<ListCase> {};

// Each expected title gets an element of its own, because a listed title without one makes the
// file count as damaged. The three bytes in front mark the file as UTF-8, so the Japanese titles
// can stand as they are.
TEST_P(Cls_MyStatusListTest, SplitsTheListIntoTitles) {
    std::string elements;
    for (const std::string& title : GetParam().titles) elements += "<" + title + "></" + title + ">\r\n";
    auto store = Loaded("\xEF\xBB\xBF<myItem><List>" + GetParam().list + "</List>\r\n" + elements + "</myItem>");
    EXPECT_EQ(store->EntryTitles(), GetParam().titles);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Empty pieces are dropped wherever they stand. A piece made only of blanks or a tab is dropped at
// the end but is a title in the middle, and no piece is trimmed. So CR LF, two spaces, CR LF, A
// gives two titles, while CR LF, A, CR LF, two spaces gives only A.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cls_MyStatusListTest,
    ::testing::Values(ListCase{"Empty", "", {}}, ListCase{"NoBreak", "A", {"A"}},
                      ListCase{"TwoTitles", "\r\nA\r\nB", {"A", "B"}},
                      ListCase{"LastPieceTab", "\r\nA\r\n\t", {"A"}},
                      ListCase{"LastPieceSpaces", "\r\nA\r\n  ", {"A"}},
                      ListCase{"LastPieceUntrimmed", "\r\nA\r\n B ", {"A", " B "}},
                      ListCase{"MiddleSpacesIsATitle", "\r\n  \r\nA", {"  ", "A"}},
                      ListCase{"MiddleTabIsATitle", "\r\n\t\r\nA", {"\t", "A"}},
                      ListCase{"EmptyMiddlePieces", "\r\n\r\n\r\nA\r\n", {"A"}},
                      ListCase{"Japanese", "\r\n表示\r\nソ", {"表示", "ソ"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cls_MyStatusTest, TextOutsideCodePage932SurvivesSaveAndLoad) {
    auto store = NewStore();
    store->SetItem("絵文字");
    // The emoji has no code in code page 932, so the whole file changes to UTF-8, with the byte
    // order mark and the matching name in its declaration.
    store->Path元("/home/user/写真😀");
    store->Path先("/backup/〜");
    store->SaveItem();
    store->List("\r\n絵文字");
    store->LastItem("絵文字");
    ASSERT_TRUE(store->SaveFile());
    const std::string first = Written();
    EXPECT_EQ(first.substr(0, 3), "\xEF\xBB\xBF");
    // The declaration starts behind the 3 bytes of the mark, so 3 is also taken off the position
    // of the line break to get its length.
    EXPECT_EQ(first.substr(3, first.find("\r\n") - 3), "<?xml version = '1.0' encoding = 'UTF-8'?>");

    auto again = NewStore();
    ASSERT_TRUE(again->LoadFile());
    again->SetItem("絵文字");
    EXPECT_EQ(again->Path元(), "/home/user/写真😀");
    EXPECT_EQ(again->Path先(), "/backup/〜");
    ASSERT_TRUE(again->SaveFile());
    // A second save from a store that read the UTF-8 file gives the same bytes, so mark and
    // declaration are neither lost nor doubled.
    EXPECT_EQ(Written(), first);
}

TEST_F(Cls_MyStatusTest, JapaneseIsWrittenInShiftJis) {
    auto store = NewStore();
    store->SetItem("表");
    store->Path元("C:\\表\\ソ");
    store->SaveItem();
    store->List("\r\n表");
    ASSERT_TRUE(store->SaveFile());
    // Both characters end in byte 5C, which is also the backslash: 95 5C and 83 5C. Code that
    // looks for separators or tags in the raw bytes could split them in the middle, so these texts
    // show that the path comes through whole.
    EXPECT_NE(Written().find("\t<\x95\x5C>\r\n\t\t<Path\x8C\xB3>C:\\\x95\x5C\\\x83\x5C</Path\x8C\xB3>"), std::string::npos);
    auto again = NewStore();
    ASSERT_TRUE(again->LoadFile());
    again->SetItem("表");
    EXPECT_EQ(again->Path元(), "C:\\表\\ソ");
}

TEST_F(Cls_MyStatusTest, ReservedTitleNeverOverwritesAPreference) {
    auto store = NewStore();
    // Stored like any other setting, its element would carry the same tag as the preference, and a
    // lookup could then read the paths as the switch. AutoSave has to come back true and Daily,
    // stored after it, has to stay intact.
    StoreSetting(*store, "AutoSave", "/a", "/b");
    StoreSetting(*store, "Daily", "/c", "/d");
    store->List("\r\nAutoSave\r\nDaily");
    ASSERT_TRUE(store->SaveFile());
    auto again = NewStore();
    ASSERT_TRUE(again->LoadFile());
    EXPECT_TRUE(again->AutoSave());
    again->SetItem("Daily");
    EXPECT_EQ(again->Path元(), "/c");
    EXPECT_TRUE(Cls_MyStatus::IsReservedTitle("Path元"));
    // Reserved names are compared exactly too, so a title that differs only in case remains
    // available.
    EXPECT_FALSE(Cls_MyStatus::IsReservedTitle("autosave"));
}

// A file that is there but cannot be read is treated neither as missing nor as damaged: no initial
// file is written, nothing is renamed, no box appears. The store goes on with its initial values,
// and the later save fails as well.
TEST_F(Cls_MyStatusTest, UnreadableFileIsNotReplaced) {
    dir.MakeDir("ini/status_filecopy.xml");  // there, but no file that can be read
    auto store = NewStore();
    EXPECT_FALSE(store->LoadFile());
    EXPECT_TRUE(store->AutoSave());
    EXPECT_TRUE(dir.Exists("ini/status_filecopy.xml"));
    EXPECT_FALSE(store->SaveFile());
    EXPECT_TRUE(boxes.Boxes().empty()) << "the store's errors pass silently";
}

TEST_F(Cls_MyStatusTest, SaveIntoABlockedFolderFailsSilently) {
    // A plain file stands where the settings folder should be, so the folder can be neither opened
    // nor created. The last check shows that this file is left untouched.
    dir.WriteFile("blocked", "x");
    Cls_MyStatus store;
    store.SetFilePath(dir / "blocked");
    EXPECT_FALSE(store.LoadFile());
    EXPECT_FALSE(store.SaveFile());
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(TempDir::ReadFile(dir / "blocked"), "x");
}

// Folder and file name are set separately and combined when the file is used, so a new name given
// before the first load moves the initial file there and leaves nothing under the default name.
TEST_F(Cls_MyStatusTest, OtherFileNameIsUsed) {
    auto store = NewStore();
    store->SetFileName("other.xml");
    EXPECT_EQ(store->GetFileName(), "other.xml");
    EXPECT_EQ(store->GetFilePath(), dir / "ini");
    EXPECT_TRUE(store->LoadFile());
    EXPECT_TRUE(dir.Exists("ini/other.xml"));
    EXPECT_FALSE(dir.Exists("ini/status_filecopy.xml"));
}

// ---- damaged files ----

// The names in the settings folder that a damaged status file was set aside under.
std::vector<std::string> AsideNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : fstest::NamesIn(folder)) {
        // The prefix also matches the backup set aside with the file, whose name is the same with
        // .bak at the end. One damaged file with a backup therefore gives two names.
        if (name.starts_with("status_filecopy.damaged-")) names.push_back(name);
    }
    return names;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    // If the text to replace is not there, the case would go on with an undamaged file; the check
    // reports that and names the missing text. Only the first occurrence is replaced.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Bytes that look random but are the same in each run. As 151 is odd, any 256 steps in a row give
// every byte value once, so the 600 bytes include zero bytes and line breaks. The first three are
// 7, 158 and 53.
std::string Garbage() {
    std::string bytes;
    for (int i = 0; i < 600; ++i) bytes += static_cast<char>((i * 151 + 7) % 256);
    return bytes;
}

// Must match the Photos part of ExampleFile byte for byte, including the tabs and the code page
// 932 form of the tag names, or Replaced cannot cut it out.
const std::string PhotosElement =
    FileBytes("\t<Photos>\r\n" + Lines(EntryLines("D:\\pics", "E:\\backup\\pics")) + "\t</Photos>\r\n");

struct DamageCase {
    const char* name;
    std::string content;
};

// Prints the short name in place of the content, which may be a whole file or binary bytes.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class Cls_MyStatusDamagedTest : public Cls_MyStatusTest, public ::testing::WithParamInterface<DamageCase> {};

// A start and a close with AutoSave on: the damaged file stays as it was
// under its new name, one box says where, and a valid file takes its place.
TEST_P(Cls_MyStatusDamagedTest, IsSetAsideAndNeverOverwritten) {
    const std::string damaged = GetParam().content;
    dir.WriteFile("ini/status_filecopy.xml", damaged);
    // An older backup is put beside the damaged file to show that it moves away together with it.
    // Left in place, it could be replaced by the next save, and with it the last good settings.
    dir.WriteFile("ini/status_filecopy.xml.bak", ExampleFile);
    auto store = NewStore();
    EXPECT_FALSE(store->LoadFile());
    EXPECT_TRUE(store->AutoSave()) << "initial values";
    EXPECT_EQ(store->EntryCount(), 0u);
    // After the failed load the store is empty but usable: a new setting can be entered and saved
    // under the normal name.
    StoreSetting(*store, "New", "/n", "/m");
    store->List("\r\nNew");
    ASSERT_TRUE(store->SaveFile());

    const std::vector<std::string> aside = AsideNames(dir / "ini");
    ASSERT_EQ(aside.size(), 2u) << "the file and its backup";
    // The two names differ only by .bak at the end, so whichever of them lacks it is the file
    // itself, in either order.
    const std::string asideFile = aside[0].ends_with(".bak") ? aside[1] : aside[0];
    EXPECT_TRUE(asideFile.ends_with(".xml")) << asideFile;
    EXPECT_EQ(TempDir::ReadFile(dir / ("ini/" + asideFile)), damaged);
    EXPECT_EQ(TempDir::ReadFile(dir / ("ini/" + asideFile + ".bak")), ExampleFile) << "the last good backup is kept";
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].title, "設定ファイルの破損");
    EXPECT_EQ(boxes.Boxes()[0].style, 48);
    // The division binds more tightly than the plus signs, so the full path is joined first and
    // then set in brackets. The message has to give the new place of the file, not its old one.
    EXPECT_NE(boxes.Boxes()[0].prompt.find("[" + dir / ("ini/" + asideFile) + "]"), std::string::npos)
        << boxes.Boxes()[0].prompt;

    // The box of the first load is cleared so that the last checks see only the second start,
    // which must find a valid file, show nothing and set nothing more aside.
    boxes.ClearBoxes();
    auto again = NewStore();
    EXPECT_TRUE(again->LoadFile());
    again->SetItem("New");
    EXPECT_EQ(again->Path元(), "/n");
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(AsideNames(dir / "ini").size(), 2u);
}

// Each case breaks one thing: a closing tag, the second half, the root's end, or the element of a
// title that List still names. An empty file also counts as damaged, unlike a missing one, which
// starts anew without a box.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cls_MyStatusDamagedTest,
    ::testing::Values(DamageCase{"MissingListClose", Replaced(ExampleFile, "Photos</List>", "Photos")},
                      DamageCase{"TruncatedHalfWay", ExampleFile.substr(0, ExampleFile.size() / 2)},
                      DamageCase{"RootNotClosed", Replaced(ExampleFile, "</myItem>", "")},
                      DamageCase{"SettingWithoutElement", Replaced(ExampleFile, PhotosElement, "")},
                      DamageCase{"BinaryGarbage", Garbage()},
                      DamageCase{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cls_MyStatusTest, SecondDamageOnTheSameSecondGetsItsOwnName) {
    const LocalDateTime when{2026, 12, 20, 9, 5, 7};
    // Single digits get a leading zero: 9, 5 and 7 become 090507. The stamp goes in front of the
    // extension, and a number above one follows it. The leading dot of .hidden starts no
    // extension, so there the stamp comes last.
    EXPECT_EQ(DamagedFile::AsideName("status_filecopy.xml", when), "status_filecopy.damaged-20261220-090507.xml");
    EXPECT_EQ(DamagedFile::AsideName("status_filecopy.xml", when, 2), "status_filecopy.damaged-20261220-090507-2.xml");
    EXPECT_EQ(DamagedFile::AsideName(".hidden", when), ".hidden.damaged-20261220-090507");
    const std::string path = dir.WriteFile("ini/s.xml", "one");
    const DamagedFile::Aside first = DamagedFile::SetAside(path, when);
    dir.WriteFile("ini/s.xml", "two");
    // Same file, same second: the first name is taken, so the second file gets -2 and the first
    // stays as it was. Both contents are read back below to prove it.
    const DamagedFile::Aside second = DamagedFile::SetAside(path, when);
    EXPECT_EQ(first.file, dir / "ini/s.damaged-20261220-090507.xml");
    EXPECT_EQ(second.file, dir / "ini/s.damaged-20261220-090507-2.xml");
    EXPECT_EQ(TempDir::ReadFile(first.file), "one");
    EXPECT_EQ(TempDir::ReadFile(second.file), "two");
    // There was no .bak file beside this one, and an empty path says so.
    EXPECT_TRUE(first.backup.empty());
    EXPECT_FALSE(dir.Exists("ini/s.xml"));
}

// The link stays, the file it led to is set aside beside itself, and the
// fresh file is written where the link leads.
TEST_F(Cls_MyStatusTest, DamagedLinkedFileIsSetAsideWhereItLives) {
    // The first 300 bytes end long before the closing root tag, so the load sees a damaged file.
    const std::string damaged = ExampleFile.substr(0, 300);
    dir.WriteFile("synced/status.xml", damaged);
    dir.MakeDir("ini");
    // A relative link is resolved from the folder it stands in, so this one leads from ini to the
    // neighbouring folder synced.
    fstest::MakeLink("../synced/status.xml", dir / "ini/status_filecopy.xml");
    auto store = NewStore();
    EXPECT_FALSE(store->LoadFile());
    EXPECT_TRUE(fstest::IsSymlink(dir / "ini/status_filecopy.xml"));
    EXPECT_EQ(fstest::NamesIn(dir / "ini"), std::set<std::string>{"status_filecopy.xml"});
    std::string aside;
    for (const std::string& name : fstest::NamesIn(dir / "synced")) {
        if (name.starts_with("status.damaged-")) aside = name;
    }
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(TempDir::ReadFile(dir / ("synced/" + aside)), damaged);
    // SaveFile was not called: the load itself wrote the initial file at the link's target after
    // moving the damaged one away.
    EXPECT_EQ(TempDir::ReadFile(dir / "synced/status.xml"), InitialFile);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].prompt.find(aside), std::string::npos);
}

// A damaged file that cannot be renamed (a folder the user may not write) is
// not written over at the close either.
TEST_F(Cls_MyStatusTest, DamagedFileThatCannotBeSetAsideIsLeftAlone) {
    QV_REQUIRE(fstest::RunningAsRoot(), "needs root to act as another user");
    const std::string damaged = Replaced(ExampleFile, "Photos</List>", "Photos");
    const std::string path = dir.WriteFile("ini/status_filecopy.xml", damaged);
    fstest::SetMode(dir / "ini", 0755);
    // The file itself may be written by anyone, while a rename needs write access to the folder.
    // An attempt to save in place would therefore succeed, and only the store's refusal keeps the
    // damaged bytes.
    fstest::SetMode(path, 0666);
    fstest::HandToNobody(dir, {});
    // The steps run as another user and report by number, so the value shows which one went wrong:
    // 1 the load, 2 the save, 3 the count of boxes, 4 the text of the box, 0 none.
    const int result = fstest::RunAsNobody([&] {
        ScriptedMessageBoxBackend childBoxes;
        auto store = NewStore();
        if (store->LoadFile()) return 1;
        if (store->SaveFile()) return 2;
        if (childBoxes.Boxes().size() != 1) return 3;
        if (childBoxes.Boxes()[0].prompt.find("変えられませんでした") == std::string::npos) return 4;
        return 0;
    });
    ASSERT_NE(result, -1) << "could not run as nobody";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(TempDir::ReadFile(path), damaged);
    EXPECT_EQ(fstest::NamesIn(dir / "ini"), (std::set<std::string>{"status_filecopy.xml"}));
}

// One generation is kept. The load creates the file without a backup, the first save moves those
// bytes to .bak, and the second replaces them with the result of the first. The last check shows
// that no other file is left behind.
TEST_F(Cls_MyStatusTest, EachSaveKeepsThePreviousFileAsBackup) {
    auto store = NewStore();
    ASSERT_TRUE(store->LoadFile());
    EXPECT_FALSE(dir.Exists("ini/status_filecopy.xml.bak")) << "a new file has nothing to keep";
    const std::string first = Written();
    StoreSetting(*store, "A", "/a", "/b");
    store->List("\r\nA");
    ASSERT_TRUE(store->SaveFile());
    EXPECT_EQ(TempDir::ReadFile(dir / "ini/status_filecopy.xml.bak"), first);
    const std::string second = Written();
    store->AutoSave(false);
    ASSERT_TRUE(store->SaveFile());
    EXPECT_EQ(TempDir::ReadFile(dir / "ini/status_filecopy.xml.bak"), second);
    EXPECT_EQ(fstest::NamesIn(dir / "ini"), (std::set<std::string>{"status_filecopy.xml", "status_filecopy.xml.bak"}));
}

// A settings folder linked into a synced folder, and a status file linked
// there one by one, keep receiving the saves; the links stay links.
TEST_F(Cls_MyStatusTest, LinkedFolderAndLinkedFileAreWrittenWhereTheyLead) {
    dir.MakeDir("synced/folder");
    fstest::MakeLink(dir / "synced/folder", dir / "ini");
    auto store = NewStore();
    ASSERT_TRUE(store->LoadFile());
    ASSERT_TRUE(store->SaveFile());
    EXPECT_TRUE(fstest::IsSymlink(dir / "ini"));
    EXPECT_EQ(fstest::NamesIn(dir / "synced/folder"),
              (std::set<std::string>{"status_filecopy.xml", "status_filecopy.xml.bak"}));

    dir.MakeDir("other");
    // The target does not exist yet, so this link leads nowhere until the load creates the file
    // behind it.
    fstest::MakeLink("../synced/file.xml", dir / "other/status_filecopy.xml");
    Cls_MyStatus linked;
    linked.SetFilePath(dir / "other");
    ASSERT_TRUE(linked.LoadFile()) << "a link to a missing file starts it where the link leads";
    StoreSetting(linked, "A", "/a", "/b");
    linked.List("\r\nA");
    ASSERT_TRUE(linked.SaveFile());
    EXPECT_TRUE(fstest::IsSymlink(dir / "other/status_filecopy.xml"));
    EXPECT_EQ(fstest::NamesIn(dir / "other"), std::set<std::string>{"status_filecopy.xml"});
    // The backup lies beside the real file and not beside the link, whose folder still holds
    // nothing but the link.
    EXPECT_EQ(fstest::NamesIn(dir / "synced"), (std::set<std::string>{"folder", "file.xml", "file.xml.bak"}));
    EXPECT_NE(TempDir::ReadFile(dir / "synced/file.xml").find("<A>"), std::string::npos);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Line breaks would come back as CR LF and "<" or ">" can break another
// lookup: such paths are never taken, so the stored value stays.
TEST_F(Cls_MyStatusTest, TextsTheFileCannotCarryBackAreNeverWritten) {
    auto store = NewStore();
    StoreSetting(*store, "A", "/good/src", "/good/dst");
    // A refused text is ignored without a message. StoreSetting first loads the good paths through
    // SetItem, both setters leave them alone, and SaveItem stores the same values again.
    for (const std::string bad : {"/x\ny", "/x\ry", "/a<b", "/a>b", "/Path先>"}) {
        EXPECT_FALSE(Cls_MyStatus::CanStoreText(bad)) << bad;
        StoreSetting(*store, "A", bad, bad);
        EXPECT_EQ(store->Path元(), "/good/src");
        EXPECT_EQ(store->Path先(), "/good/dst");
    }
    // A preset name or title with "<List>" would hide the List element that follows.
    store->SettingString("weekly");
    store->SettingString("<List>");
    store->LastItem("A");
    store->LastItem("x<List>");
    EXPECT_EQ(store->SettingString(), "weekly");
    EXPECT_EQ(store->LastItem(), "A");
    store->List("\r\nA");
    ASSERT_TRUE(store->SaveFile());
    auto again = NewStore();
    ASSERT_TRUE(again->LoadFile());
    again->SetItem("A");
    EXPECT_EQ(again->Path元(), "/good/src");
    EXPECT_EQ(again->Path先(), "/good/dst");
    EXPECT_EQ(again->SettingString(), "weekly");
    EXPECT_TRUE(boxes.Boxes().empty());
    // Values are written without any escaping, so ampersands, quotes, semicolons and brackets of
    // this kind come back unchanged and need not be refused.
    EXPECT_TRUE(Cls_MyStatus::CanStoreText("/home/user/写真 (1)/a&b;'c'"));
}

// Loading and saving a store of many settings must take time linear in the
// file's size: ten times the settings may cost about ten times the time.
double SecondsToLoadAndSave(const TempDir& dir, int settings, std::size_t& fileBytes) {
    // The file is put together as text and not through a store, so building it does not count as
    // part of what is measured.
    std::string list, elements;
    for (int i = 0; i < settings; ++i) {
        const std::string title = "設定" + std::to_string(i);
        list += "\r\n" + title;
        elements += "\t<" + title + ">\r\n" +
                    Lines(EntryLines("/home/user/データ/" + std::to_string(i), "/backup/表/" + std::to_string(i))) +
                    "\t</" + title + ">\r\n";
    }
    const std::string text = Header + "\r\n<myItem>\r\n\t<List>" + list + "</List>\r\n" + elements + "\r\n</myItem>\r\n";
    // The byte order mark decides the encoding here: the declaration still names Shift_JIS, yet
    // the text is read as UTF-8, which the Japanese path checked at the end confirms.
    dir.WriteFile("big/status_filecopy.xml", "\xEF\xBB\xBF" + text);
    fileBytes = text.size() + 3;
    // Processor time of this thread is taken, so waiting for the disk or for other programs counts
    // little. The clock covers the load and the save; writing the input comes before it and the
    // lookup of the last entry after it.
    const double start = ThreadCpuSeconds();
    Cls_MyStatus store;
    store.SetFilePath(dir / "big");
    EXPECT_TRUE(store.LoadFile());
    EXPECT_EQ(store.EntryCount(), static_cast<std::size_t>(settings));
    EXPECT_TRUE(store.SaveFile());
    const double seconds = ThreadCpuSeconds() - start;
    store.SetItem("設定" + std::to_string(settings - 1));
    EXPECT_EQ(store.Path先(), "/backup/表/" + std::to_string(settings - 1));
    return seconds;
}

TEST(Cls_MyStatusScaleTest, LoadAndSaveTimeGrowsLinearly) {
    TempDir dir;
    std::size_t smallBytes = 0, largeBytes = 0;
    ScaleTimes times;
    // From 3000 to 30000 settings, linear work grows about 10 times and quadratic work about 100
    // times. The limit of 30 lies between them, with room for uneven timing.
    EXPECT_TRUE(GrowsAtMost(30, 0.1, [&] { return SecondsToLoadAndSave(dir, 3000, smallBytes); },
                            [&] { return SecondsToLoadAndSave(dir, 30000, largeBytes); }, times))
        << "small " << times.small << " s, large " << times.large << " s";
    // Makes sure that the large case really is large; a shorter entry text could otherwise leave
    // the comparison with little to measure.
    EXPECT_GT(largeBytes, 4u * 1024 * 1024);
    EXPECT_LT(times.large, 30.0);  // generous: sanitizer builds run several times slower
    std::cout << "status file " << largeBytes << " bytes: load and save " << times.large << " s\n";
}

}  // namespace
