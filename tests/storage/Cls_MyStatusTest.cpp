#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "storage/Cls_MyStatus.h"
#include "storage/TextFileCodec.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"

namespace {

const std::string Header = "<?xml version = '1.0' encoding = 'Shift_JIS'?>";

std::string Lines(const std::vector<std::string>& lines) { return TextFileCodec::JoinLines(lines); }

// The code page 932 bytes of a text whose only non-ASCII characters are 元 and 先.
std::string FileBytes(std::string text) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"元", "\x8C\xB3"}, {"先", "\x90\xE6"}}) {
        for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    }
    return text;
}

std::vector<std::string> EntryLines(const std::string& source, const std::string& destination) {
    return {"\t\t<Path元>" + source + "</Path元>", "\t\t<Path先>" + destination + "</Path先>", "\t\t<Folder></Folder>",
            "\t\t<Extension></Extension>"};
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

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
const std::string ExampleFile = FileBytes(Lines(Concat({Preferences(""), {"Daily", "Photos</List>", "\t<DeleteToTrash>True</DeleteToTrash>", "\t<BaseItem>"},
                                              EntryLines("C:\\work", "E:\\backup\\work"),
                                              {"\t</BaseItem>", "\t<Daily>"},
                                              EntryLines("C:\\work", "E:\\backup\\work"),
                                              {"\t</Daily>", "\t<Photos>"},
                                              EntryLines("D:\\pics", "E:\\backup\\pics"),
                                              {"\t</Photos>", "", "</myItem>"}})));

const std::string InitialFile = FileBytes(
    Lines(Concat({{Header, "<myItem>", "\t<AutoSave>True</AutoSave>", "\t<DateCheckCopy>True</DateCheckCopy>",
                   "\t<DefaultSubFolder>False</DefaultSubFolder>", "\t<DefaultSetting>False</DefaultSetting>",
                   "\t<SettingString></SettingString>", "\t<DefaultToday>False</DefaultToday>",
                   "\t<LastItem></LastItem>", "\t<List></List>",
                   "\t<DeleteToTrash>True</DeleteToTrash>", "\t<BaseItem>"},
                  EntryLines("", ""),
                  {"\t</BaseItem>", "", "</myItem>"}})));

class Cls_MyStatusTest : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedMessageBoxBackend boxes;

    std::unique_ptr<Cls_MyStatus> NewStore() const {
        auto store = std::make_unique<Cls_MyStatus>();
        store->SetFilePath(dir / "ini");
        return store;
    }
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
        store.SetItem("Daily");
        store.LastItem("Daily");
        store.List("\r\nDaily\r\nPhotos");
    }
};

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
    EXPECT_EQ(store->Path元(), "D:\\pics") << "saving loads every entry in turn";
    EXPECT_EQ(store->CurrentIndex(), 0u);
}

TEST_F(Cls_MyStatusTest, LoadsTheExampleAndWritesTheSameBytes) {
    auto store = Loaded(ExampleFile);
    EXPECT_TRUE(store->DefaultSetting());
    EXPECT_EQ(store->SettingString(), "weekly");
    EXPECT_EQ(store->LastItem(), "Daily");
    EXPECT_EQ(store->List(), "\r\nDaily\r\nPhotos");
    EXPECT_EQ(store->Path元(), "C:\\work");
    EXPECT_EQ(store->EntryTitles(), (std::vector<std::string>{"Daily", "Photos"}));
    store->SetItem("Photos");
    EXPECT_EQ(store->Path先(), "E:\\backup\\pics");
    store->SetItem("Daily");
    ASSERT_TRUE(store->SaveFile());
    EXPECT_EQ(Written(), ExampleFile);
}

TEST_F(Cls_MyStatusTest, MissingElementsReadFalseOrEmpty) {
    auto store = Loaded("<myItem>\r\n\t<DateCheckCopy>TRUE</DateCheckCopy>\r\n\t<List>\r\nA</List>\r\n</myItem>");
    EXPECT_FALSE(store->AutoSave());
    EXPECT_TRUE(store->DateCheckCopy());
    EXPECT_EQ(store->EntryTitles(), std::vector<std::string>{"A"});
    store->SetItem("A");
    EXPECT_EQ(store->Path元(), "");
    ASSERT_TRUE(store->SaveFile());
    EXPECT_NE(Written().find("\t<AutoSave>False</AutoSave>\r\n\t<DateCheckCopy>True</DateCheckCopy>\r\n"),
              std::string::npos);

    auto empty = Loaded("");
    EXPECT_FALSE(empty->AutoSave());
    EXPECT_FALSE(empty->DateCheckCopy());
    EXPECT_EQ(empty->EntryCount(), 0u);
}

// The trash switch: written after "List", and an older file without it
// (or with an empty element) keeps removals going to the trash.
TEST_F(Cls_MyStatusTest, DeleteToTrashRoundTripAndOlderFiles) {
    const std::string element = "\t<DeleteToTrash>False</DeleteToTrash>\r\n";
    auto store = NewStore();
    BuildExample(*store);
    EXPECT_TRUE(store->DeleteToTrash());
    store->DeleteToTrash(false);
    ASSERT_TRUE(store->SaveFile());
    EXPECT_NE(Written().find("Photos</List>\r\n" + element + "\t<BaseItem>"), std::string::npos) << Written();
    auto again = NewStore();
    ASSERT_TRUE(again->LoadFile());
    EXPECT_FALSE(again->DeleteToTrash());
    EXPECT_TRUE(again->AutoSave());
    again->DeleteToTrash(true);
    ASSERT_TRUE(again->SaveFile());
    EXPECT_NE(Written().find("\t<DeleteToTrash>True</DeleteToTrash>\r\n"), std::string::npos);

    const struct {
        const char* content;
        bool expected;
    } files[] = {
        {"<myItem>\r\n\t<AutoSave>True</AutoSave>\r\n</myItem>", true},
        {"", true},
        {"<myItem>\r\n\t<DeleteToTrash></DeleteToTrash>\r\n</myItem>", true},
        {"<myItem>\r\n\t<DeleteToTrash>TRUE</DeleteToTrash>\r\n</myItem>", true},
        {"<myItem>\r\n\t<DeleteToTrash>false</DeleteToTrash>\r\n</myItem>", false},
        {"<myItem>\r\n\t<DeleteToTrash>no</DeleteToTrash>\r\n</myItem>", false},
    };
    for (const auto& file : files) {
        EXPECT_EQ(Loaded(file.content)->DeleteToTrash(), file.expected) << file.content;
    }
    EXPECT_TRUE(Cls_MyStatus::IsReservedTitle("DeleteToTrash"));
}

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
    store->Path元("/src/表");
    store->SetItem("New");
    EXPECT_EQ(store->Path元(), "/src/表");
    EXPECT_EQ(store->Path先(), "E:\\backup\\work");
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
    EXPECT_FALSE(store->CurrentIndex().has_value());
    store->SaveItem();  // none current: nothing changes
    store->List("\r\nDaily");
    ASSERT_TRUE(store->SaveFile());
    EXPECT_EQ(Written().find("Photos"), std::string::npos);
    EXPECT_FALSE(store->Exists("Photos"));
    store->RemoveItem("Missing");
    EXPECT_EQ(store->EntryTitles(), std::vector<std::string>{"Daily"});
}

TEST_F(Cls_MyStatusTest, UnlistedElementIsDroppedAndRepeatedTitleWrittenOnce) {
    auto store = Loaded(FileBytes(Lines({Header, "<myItem>", "\t<List>", "A", "A</List>", "\t<A>",
                                         "\t\t<Path元>a</Path元>", "\t</A>", "\t<B>", "\t\t<Path元>b</Path元>", "\t</B>", "",
                                         "</myItem>"})));
    EXPECT_EQ(store->EntryTitles(), (std::vector<std::string>{"A", "A"}));
    ASSERT_TRUE(store->SaveFile());
    const std::string written = Written();
    EXPECT_EQ(written.find("<B>"), std::string::npos);
    const auto first = written.find("\t<A>\r\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(written.find("\t<A>\r\n", first + 1), std::string::npos);
}

struct ListCase {
    const char* name;
    std::string list;
    std::vector<std::string> titles;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class Cls_MyStatusListTest : public Cls_MyStatusTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(Cls_MyStatusListTest, SplitsTheListIntoTitles) {
    auto store = Loaded("\xEF\xBB\xBF<List>" + GetParam().list + "</List>");
    EXPECT_EQ(store->EntryTitles(), GetParam().titles);
    EXPECT_TRUE(boxes.Boxes().empty());
}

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
    store->Path元("/home/user/写真😀");
    store->Path先("/backup/〜");
    store->SaveItem();
    store->List("\r\n絵文字");
    store->LastItem("絵文字");
    ASSERT_TRUE(store->SaveFile());
    const std::string first = Written();
    EXPECT_EQ(first.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(first.substr(3, first.find("\r\n") - 3), "<?xml version = '1.0' encoding = 'UTF-8'?>");

    auto again = NewStore();
    ASSERT_TRUE(again->LoadFile());
    again->SetItem("絵文字");
    EXPECT_EQ(again->Path元(), "/home/user/写真😀");
    EXPECT_EQ(again->Path先(), "/backup/〜");
    ASSERT_TRUE(again->SaveFile());
    EXPECT_EQ(Written(), first);
}

TEST_F(Cls_MyStatusTest, JapaneseIsWrittenInShiftJis) {
    auto store = NewStore();
    store->SetItem("表");
    store->Path元("C:\\表\\ソ");
    store->SaveItem();
    store->List("\r\n表");
    ASSERT_TRUE(store->SaveFile());
    EXPECT_NE(Written().find("\t<\x95\x5C>\r\n\t\t<Path\x8C\xB3>C:\\\x95\x5C\\\x83\x5C</Path\x8C\xB3>"), std::string::npos);
    auto again = NewStore();
    ASSERT_TRUE(again->LoadFile());
    again->SetItem("表");
    EXPECT_EQ(again->Path元(), "C:\\表\\ソ");
}

TEST_F(Cls_MyStatusTest, ReservedTitleNeverOverwritesAPreference) {
    auto store = NewStore();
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
    EXPECT_FALSE(Cls_MyStatus::IsReservedTitle("autosave"));
}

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
    dir.WriteFile("blocked", "x");
    Cls_MyStatus store;
    store.SetFilePath(dir / "blocked");
    EXPECT_FALSE(store.LoadFile());
    EXPECT_FALSE(store.SaveFile());
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(TempDir::ReadFile(dir / "blocked"), "x");
}

TEST_F(Cls_MyStatusTest, OtherFileNameIsUsed) {
    auto store = NewStore();
    store->SetFileName("other.xml");
    EXPECT_EQ(store->GetFileName(), "other.xml");
    EXPECT_EQ(store->GetFilePath(), dir / "ini");
    EXPECT_TRUE(store->LoadFile());
    EXPECT_TRUE(dir.Exists("ini/other.xml"));
    EXPECT_FALSE(dir.Exists("ini/status_filecopy.xml"));
}

// Loading and saving a store of many settings must take time linear in the
// file's size: ten times the settings may cost about ten times the time.
double SecondsToLoadAndSave(const TempDir& dir, int settings, std::size_t& fileBytes) {
    std::string list, elements;
    for (int i = 0; i < settings; ++i) {
        const std::string title = "設定" + std::to_string(i);
        list += "\r\n" + title;
        elements += "\t<" + title + ">\r\n" +
                    Lines(EntryLines("/home/user/データ/" + std::to_string(i), "/backup/表/" + std::to_string(i))) +
                    "\t</" + title + ">\r\n";
    }
    const std::string text = Header + "\r\n<myItem>\r\n\t<List>" + list + "</List>\r\n" + elements + "\r\n</myItem>\r\n";
    dir.WriteFile("big/status_filecopy.xml", "\xEF\xBB\xBF" + text);
    fileBytes = text.size() + 3;
    const auto start = std::chrono::steady_clock::now();
    Cls_MyStatus store;
    store.SetFilePath(dir / "big");
    EXPECT_TRUE(store.LoadFile());
    EXPECT_EQ(store.EntryCount(), static_cast<std::size_t>(settings));
    EXPECT_TRUE(store.SaveFile());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    store.SetItem("設定" + std::to_string(settings - 1));
    EXPECT_EQ(store.Path先(), "/backup/表/" + std::to_string(settings - 1));
    return seconds;
}

TEST(Cls_MyStatusScaleTest, LoadAndSaveTimeGrowsLinearly) {
    TempDir dir;
    std::size_t smallBytes = 0, largeBytes = 0;
    const double small = SecondsToLoadAndSave(dir, 3000, smallBytes);
    const double large = SecondsToLoadAndSave(dir, 30000, largeBytes);
    EXPECT_GT(largeBytes, 4u * 1024 * 1024);
    EXPECT_LT(large, 30.0);  // generous: sanitizer builds run several times slower
    EXPECT_LT(large, 30 * small + 0.1) << "small " << small << " s, large " << large << " s";
    std::cout << "status file " << largeBytes << " bytes: load and save " << large << " s\n";
}

}  // namespace
