/*
 * Tests Cls_XML, which keeps two separate sets of data: items added for writing, and a loaded text
 * that is searched for tags. The file tests save and read documents in a temporary folder and
 * compare bytes, encodings and message boxes, including failures half-way through a write. The
 * item tests cover keys, order and the indenting of nested elements, whose text is built in a
 * child object and then added to the parent as a value. The lookup tests, mostly tables of cases,
 * fix how tags are found and how values become switches or numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>

#include "app/mdl_ErrorFunction.h"
#include "storage/Cls_XML.h"
#include "storage/TextFileCodec.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"

namespace {

const std::string Header = "<?xml version = '1.0' encoding = 'Shift_JIS'?>";

std::string Lines(const std::vector<std::string>& lines) { return TextFileCodec::JoinLines(lines); }

// The order of a directory listing is not defined, so the result is compared only with folders
// that hold one file or none.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// Each test gets its own folder and a Cls_XML pointed at it. The switch for messages starts off,
// so tests that expect a box turn it on themselves.
class Cls_XMLFileTest : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedMessageBoxBackend boxes;
    Cls_XML xml;

    void SetUp() override { xml.SaveFilePath_Prop(dir.Path()); }
    std::string Written(const std::string& name = "doc.xml") const { return TempDir::ReadFile(dir / name); }
};

TEST_F(Cls_XMLFileTest, WritesTheNestedExampleByteForByte) {
    xml.InitItem_bln();
    ASSERT_TRUE(xml.AddItem_bln("A", "1"));
    xml.InitElement_bln();
    ASSERT_TRUE(xml.Element->AddItem_bln("x", "y"));
    // The child has to be complete by now, since the parent receives its text and not a reference
    // to it. That text starts with a line break and ends with one tab, which puts the closing Sub
    // tag at the parent's depth.
    ASSERT_TRUE(xml.AddItem_bln("Sub", xml.Element->GetFileItemAll_str()));
    ASSERT_TRUE(xml.SaveFile_bln("doc.xml"));
    EXPECT_EQ(Written(), Lines({Header, "<myItem>", "\t<A>1</A>", "\t<Sub>", "\t\t<x>y</x>", "\t</Sub>", "",
                                "</myItem>"}));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Cls_XMLFileTest, WritesAnEmptyDocumentAsFourLines) {
    // With no items, the line between the root tags remains and is empty, so even this document
    // has four lines.
    xml.TopTagName_Prop("root");
    ASSERT_TRUE(xml.SaveFile_bln("doc.xml"));
    EXPECT_EQ(Written(), Lines({Header, "<root>", "", "</root>"}));
}

TEST_F(Cls_XMLFileTest, ReadsBackNestedValuesAndWritesTheSameBytes) {
    xml.AddItem_bln("A", "1");
    xml.InitElement_bln();
    xml.Element->AddItem_bln("x", "表示");
    xml.AddItem_bln("Sub", xml.Element->GetFileItemAll_str());
    ASSERT_TRUE(xml.SaveFile_bln("doc.xml"));

    Cls_XML reader;
    reader.SaveFilePath_Prop(dir.Path());
    ASSERT_TRUE(reader.ReadFile_bln("doc.xml"));
    EXPECT_EQ(reader.GetFileItem_str("A"), "1");
    const std::string sub = reader.GetFileItem_str("Sub");
    // The value keeps the breaks and tabs around the inner element. That is why it can be added
    // again below as it is and give the same bytes.
    EXPECT_EQ(sub, "\r\n\t\t<x>表示</x>\r\n\t");
    // Hands the inner text to the child object, so that a lookup there sees only this element's
    // content.
    reader.SetElement_bln("Sub", sub);
    EXPECT_EQ(reader.Element->GetFileItem_str("x"), "表示");

    // Reading a file fills the loaded text but not the items for writing, so each value has to be
    // added again before the save.
    reader.AddItem_bln("A", reader.GetFileItem_str("A"));
    reader.AddItem_bln("Sub", sub);
    ASSERT_TRUE(reader.SaveFile_bln("again.xml"));
    EXPECT_EQ(Written("again.xml"), Written("doc.xml"));
}

// The load completes a last line that has no break, so both files give the same text. An empty
// file stays empty and gains no break. OnlyReadFile_bln puts its result into FileData, apart from
// the text that lookups use.
TEST_F(Cls_XMLFileTest, LastLineWithoutBreakReadsLikeOneWithIt) {
    dir.WriteFile("with.xml", "<a>1</a>\r\n");
    dir.WriteFile("without.xml", "<a>1</a>");
    ASSERT_TRUE(xml.ReadFile_bln("with.xml"));
    const std::string with = xml.LoadedText();
    ASSERT_TRUE(xml.ReadFile_bln("without.xml"));
    EXPECT_EQ(xml.LoadedText(), with);
    EXPECT_EQ(with, "<a>1</a>\r\n");
    dir.WriteFile("empty.xml", "");
    ASSERT_TRUE(xml.OnlyReadFile_bln("empty.xml"));
    EXPECT_EQ(xml.FileData(), "");
    EXPECT_EQ(xml.LoadedText(), with) << "OnlyReadFile_bln leaves the loaded text alone";
}

TEST_F(Cls_XMLFileTest, ReadsShiftJisWhoseSecondByteIsABackslash) {
    // The second byte of both characters is 5C, the backslash. The value is right only if the
    // bytes are decoded before tags and separators are looked at.
    dir.WriteFile("doc.xml", "<p>C:\\\x95\x5C\\\x83\x5C</p>\r\n");
    ASSERT_TRUE(xml.ReadFile_bln("doc.xml"));
    EXPECT_EQ(xml.GetFileItem_str("p"), "C:\\表\\ソ");
}

TEST_F(Cls_XMLFileTest, TextOutsideCodePage932IsWrittenAsUtf8WithBomAndNamesIt) {
    xml.AddItem_bln("p", "/home/😀/表");
    ASSERT_TRUE(xml.SaveFile_bln("doc.xml"));
    // One character outside the code page moves the whole document to UTF-8, so 表 is written in
    // UTF-8 here as well, and the declaration changes with it.
    EXPECT_EQ(Written(), "\xEF\xBB\xBF" + Lines({"<?xml version = '1.0' encoding = 'UTF-8'?>", "<myItem>",
                                                 "\t<p>/home/😀/表</p>", "", "</myItem>"}));
    ASSERT_TRUE(xml.ReadFile_bln("doc.xml"));
    EXPECT_EQ(xml.GetFileItem_str("p"), "/home/😀/表");
}

TEST_F(Cls_XMLFileTest, SaveCreatesEveryMissingFolderLevel) {
    xml.SaveFilePath_Prop(dir / "a/b/c");
    ASSERT_TRUE(xml.SaveFile_bln("doc.xml"));
    EXPECT_TRUE(dir.Exists("a/b/c/doc.xml"));
}

TEST_F(Cls_XMLFileTest, EmptyFileNameIsRefusedWithAMessageOnlyWhenAsked) {
    EXPECT_FALSE(xml.SaveFile_bln(""));
    EXPECT_TRUE(boxes.Boxes().empty());
    xml.MsgDisplayFlg_Prop(true);
    EXPECT_FALSE(xml.SaveFile_bln(""));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].style, 48);
    EXPECT_EQ(boxes.Boxes()[0].title, "設定ミス");
    EXPECT_EQ(boxes.Boxes()[0].prompt, "ファイル名が設定されてません。");
    // Neither refusal may leave anything in the folder, not even a temporary file.
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

TEST_F(Cls_XMLFileTest, UnwritableFolderFailsWithARuntimeErrorOnlyWhenAsked) {
    dir.WriteFile("blocked", "a file where the folder should be");
    // The path names a plain file, so the folder cannot be created. The save fails in both rounds;
    // the switch decides only whether a box reports it.
    xml.SaveFilePath_Prop(dir / "blocked");
    EXPECT_FALSE(xml.SaveFile_bln("doc.xml"));
    EXPECT_TRUE(boxes.Boxes().empty());
    xml.MsgDisplayFlg_Prop(true);
    EXPECT_FALSE(xml.SaveFile_bln("doc.xml"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].style, 16);
    EXPECT_EQ(TempDir::ReadFile(dir / "blocked"), "a file where the folder should be");
}

TEST_F(Cls_XMLFileTest, FailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
    dir.WriteFile("doc.xml", "old contents\r\n");
    xml.AddItem_bln("big", std::string(200000, 'x'));
    // A file size limit makes the write fail half-way, as a full disk would.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards. With 4096 bytes allowed and 200000 to write, the save is bound to stop
    // part-way.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved = xml.SaveFile_bln("doc.xml");
    // Limit and signal are restored before the checks, so that neither googletest's own output nor
    // later tests run under them.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(Written(), "old contents\r\n");
    // The old file has to be the only entry: a temporary file left behind by the failed save would
    // show up here.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"doc.xml"});
}

TEST_F(Cls_XMLFileTest, MissingFileFailsTheRead) {
    // With an empty key the whole text is loaded, which gives the failed reads something they
    // could destroy.
    xml.SetFileItem("<a>1</a>", "");
    EXPECT_FALSE(xml.ReadFile_bln("none.xml"));
    EXPECT_FALSE(xml.ReadFile_bln(""));
    EXPECT_EQ(xml.GetFileItem_str("a"), "1") << "a failed read keeps the loaded text";
    EXPECT_TRUE(boxes.Boxes().empty());
    xml.MsgDisplayFlg_Prop(true);
    EXPECT_FALSE(xml.ReadFile_bln("none.xml"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].style, 16);
}

// ---- items ----

std::vector<std::string> ItemTexts(Cls_XML& xml) {
    std::vector<std::string> lines;
    std::string all = xml.GetItemAll_str("");
    // Each item ends with a line break, so the loop takes the text up to each break and steps over
    // its 2 characters. A value that contains a break would be spread over several lines, so the
    // callers use plain values.
    for (std::size_t start = 0, end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(all.substr(start, end - start));
    }
    return lines;
}

// These two boxes appear even with the message switch off, unlike those of the file methods. A
// refused key leaves the list as it was: a keeps the value 1. Keys that differ in case are
// different keys.
TEST(Cls_XMLItemTest, DuplicateAndEmptyKeysShowTheirBoxesWhateverTheSwitch) {
    ScriptedMessageBoxBackend boxes;
    Cls_XML xml;
    ASSERT_FALSE(xml.MsgDisplayFlg_Prop());
    EXPECT_TRUE(xml.AddItem_bln("a", "1"));
    EXPECT_FALSE(xml.AddItem_bln("a", "2"));
    EXPECT_TRUE(xml.AddItem_bln("A", "3"));
    EXPECT_FALSE(xml.AddItem_bln("", "4"));
    EXPECT_EQ(ItemTexts(xml), (std::vector<std::string>{"<a>1</a>", "<A>3</A>"}));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].style, 48);
    EXPECT_EQ(boxes.Boxes()[0].title, "重複Key発見");
    EXPECT_EQ(boxes.Boxes()[0].prompt, "次のKeyは既に使用されています。\r\n違う項目名を設定してください。\r\n" +
                                           std::string(36, '-') + "\r\n『a』");
    EXPECT_EQ(boxes.Boxes()[1].style, 48);
    EXPECT_EQ(boxes.Boxes()[1].title, "設定値無し");
    EXPECT_EQ(boxes.Boxes()[1].prompt, "Key項目を設定してください。");
}

TEST(Cls_XMLItemTest, SetItemReplacesInPlaceOrAppends) {
    ScriptedMessageBoxBackend boxes;
    Cls_XML xml;
    xml.AddItem_bln("a", "1");
    xml.AddItem_bln("b", "2");
    xml.AddItem_bln("c", "3");
    EXPECT_TRUE(xml.SetItem_bln("b", "two"));
    EXPECT_TRUE(xml.SetItem_bln("d", "4"));
    // An empty key returns true although nothing is stored. Only the box tells the caller, and the
    // comparison below shows four items and no fifth.
    EXPECT_TRUE(xml.SetItem_bln("", "5"));
    EXPECT_EQ(ItemTexts(xml), (std::vector<std::string>{"<a>1</a>", "<b>two</b>", "<c>3</c>", "<d>4</d>"}));
    EXPECT_EQ(xml.GetItem_str("b"), "<b>two</b>");
    EXPECT_EQ(xml.GetItem_str("B"), "");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].title, "設定値無し");
    EXPECT_EQ(xml.GetItemAll_str("--"), "--<a>1</a>\r\n--<b>two</b>\r\n--<c>3</c>\r\n--<d>4</d>\r\n");
    xml.InitItem_bln();
    EXPECT_EQ(xml.GetItemAll_str("--"), "");
    EXPECT_TRUE(xml.AddItem_bln("a", "again")) << "emptied list forgets its keys";
}

// Nothing is escaped on writing. A value that contains its own closing tag is therefore written
// whole but cut short when read, as the lookup case OwnClosingTagCutsShort shows.
TEST(Cls_XMLItemTest, ValuesAreWrittenUnchanged) {
    Cls_XML xml;
    xml.AddItem_bln("v", "a<b>\r\n</v>&amp;");
    EXPECT_EQ(xml.GetItem_str("v"), "<v>a<b>\r\n</v>&amp;</v>");
}

// Items stand one tab deeper than their object's level: the child has level 1 and two tabs, its
// own child level 2 and three. The last line of each text gets as many tabs as the level, ready
// for the closing tag that the parent adds.
TEST(Cls_XMLItemTest, NestedElementsIndentByLevel) {
    Cls_XML xml;
    xml.InitElement_bln();
    Cls_XML& child = *xml.Element;
    EXPECT_EQ(child.IndentLevel_Prop(), 1);
    EXPECT_FALSE(child.IsTopLevel());
    child.AddItem_bln("x", "1");
    child.InitElement_bln();
    child.Element->AddItem_bln("y", "2");
    child.AddItem_bln("z", child.Element->GetFileItemAll_str());
    EXPECT_EQ(child.GetFileItemAll_str(), "\r\n\t\t<x>1</x>\r\n\t\t<z>\r\n\t\t\t<y>2</y>\r\n\t\t</z>\r\n\t");
    child.IndentLevel_Prop(0);
    EXPECT_TRUE(child.IsTopLevel());
}

// ---- lookups ----

struct LookupCase {
    const char* name;
    std::string text;
    std::string key;
    std::string value;
    bool found;
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

class Cls_XMLLookupTest : public ::testing::TestWithParam<LookupCase> {};

// The value runs from the first opening tag to the next closing tag after it, without counting
// nesting. The found mark is needed beside the value, because an element that is empty and one
// that is missing both give an empty text.
TEST_P(Cls_XMLLookupTest, FindsFirstOpeningAndNextClosingTag) {
    Cls_XML xml;
    xml.SetFileItem(GetParam().text, "");
    EXPECT_EQ(xml.GetFileItem_str(GetParam().key), GetParam().value);
    EXPECT_EQ(xml.isFoundTag(), GetParam().found);
    // SetFileItem with a key searches the given text itself, without the
    // index of the loaded text: both ways agree.
    Cls_XML plain;
    plain.SetFileItem(GetParam().text, GetParam().key);
    EXPECT_EQ(plain.LoadedText(), GetParam().value);
    EXPECT_EQ(plain.isFoundTag(), GetParam().found);
}

// Some cases fix odd results on purpose. With x, an inner opening tag and y, the value includes
// the inner tag. For the key /x the opening tag looks like a closing tag of x, and its own closing
// tag is not there, so nothing is found.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cls_XMLLookupTest,
    ::testing::Values(LookupCase{"FirstOfTwo", "<a>1</a><a>2</a>", "a", "1", true},
                      LookupCase{"OpeningTagInside", "<a>x<a>y</a>", "a", "x<a>y", true},
                      LookupCase{"NoClosingTag", "<a>1", "a", "", false},
                      LookupCase{"NoOpeningTag", "1</a>", "a", "", false},
                      LookupCase{"ClosingBeforeOpening", "</a><a>1", "a", "", false},
                      LookupCase{"EmptyValue", "<a></a>", "a", "", true},
                      LookupCase{"CaseMatters", "<A>1</A>", "a", "", false},
                      LookupCase{"InsideAnotherElement", "<b>\r\n\t<a>in</a></b><a>out</a>", "a", "in", true},
                      LookupCase{"OwnClosingTagCutsShort", "<v>a</v>b</v>", "v", "a", true},
                      LookupCase{"KeepsBlanksAndBreaks", "<a> \t1\r\n</a>", "a", " \t1\r\n", true},
                      LookupCase{"NameWithAngleBracket", "<a<b>1</a<b>", "a<b", "1", true},
                      LookupCase{"NameWithSlashOverlaps", "</x>", "/x", "", false},
                      LookupCase{"Japanese", "<表>\x5C値</表>", "表", "\x5C値", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ConversionCase {
    std::string value;
    bool asBoolean;
    std::int32_t asNumber;
    bool numberFails;
};

class Cls_XMLConversionTest : public ::testing::TestWithParam<ConversionCase> {};

// A switch is true only for the word true in any case, with no blanks around it. A number may have
// blanks around it, and halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Anything
// else, and 2147483648 as one too many for 32 bits, gives 0.
TEST_P(Cls_XMLConversionTest, ConvertsValues) {
    ScriptedMessageBoxBackend boxes;
    Cls_XML xml;
    xml.SetFileItem("<v>" + GetParam().value + "</v>", "");
    EXPECT_EQ(xml.GetFileItem_bln("v"), GetParam().asBoolean);
    EXPECT_EQ(xml.GetFileItem_lng("v"), GetParam().asNumber);
    EXPECT_TRUE(boxes.Boxes().empty());
    xml.MsgDisplayFlg_Prop(true);
    // Called again only for its box: a failed conversion is silent with the switch off and shows
    // one box with it on.
    xml.GetFileItem_lng("v");
    EXPECT_EQ(boxes.Boxes().size(), GetParam().numberFails ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Cls_XMLConversionTest,
                         ::testing::Values(ConversionCase{"true", true, 0, true}, ConversionCase{"True", true, 0, true},
                                           ConversionCase{"TRUE", true, 0, true},
                                           ConversionCase{" true", false, 0, true},
                                           ConversionCase{"true ", false, 0, true},
                                           ConversionCase{"yes", false, 0, true}, ConversionCase{"", false, 0, true},
                                           ConversionCase{"42", false, 42, false},
                                           ConversionCase{" -7 ", false, -7, false},
                                           ConversionCase{"2.5", false, 2, false},
                                           ConversionCase{"3.5", false, 4, false},
                                           ConversionCase{"2147483647", false, 2147483647, false},
                                           ConversionCase{"2147483648", false, 0, true},
                                           ConversionCase{"0x10", false, 0, true},
                                           ConversionCase{"12a", false, 0, true}));

// The default also replaces an element that is there but empty, so a caller cannot tell the two
// apart. This plain test shares its suite name with the parameterised one above; that works
// because the latter runs under the prefix Cases.
TEST(Cls_XMLLookupTest, DefaultReplacesMissingAndEmptyValues) {
    Cls_XML xml;
    xml.SetFileItem("<e></e><v>1</v>", "");
    EXPECT_EQ(xml.GetFileItemDefault_str("missing", "d"), "d");
    EXPECT_EQ(xml.GetFileItemDefault_str("e", "d"), "d");
    EXPECT_EQ(xml.GetFileItemDefault_str("v", "d"), "1");
}

// Given a key, only the content of that element becomes the loaded text, so the a that follows s
// is out of reach. A key that is not found still returns true but empties the loaded text, so the
// return value says nothing about the search.
TEST(Cls_XMLLookupTest, SetFileItemWithKeyLoadsThatElement) {
    Cls_XML xml;
    EXPECT_TRUE(xml.SetFileItem("<s><a>1</a></s><a>2</a>", "s"));
    EXPECT_EQ(xml.LoadedText(), "<a>1</a>");
    EXPECT_TRUE(xml.SetFileItem("<a>1</a>", "none"));
    EXPECT_EQ(xml.LoadedText(), "");
}

struct JoinCase {
    std::string folder, name, joined;
};

class Cls_XMLJoinTest : public ::testing::TestWithParam<JoinCase> {};

// Blanks around the folder are removed, and a slash is added only if the folder does not end in
// one. A blank folder gives the bare file name and no leading slash, which would mean the root.
// The file name is taken as it is, hence the double slash for /f.xml.
TEST_P(Cls_XMLJoinTest, JoinsFolderAndFile) {
    EXPECT_EQ(Cls_XML::JoinFolderFile(GetParam().folder, GetParam().name), GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(Cases, Cls_XMLJoinTest,
                         ::testing::Values(JoinCase{"/a", "f.xml", "/a/f.xml"}, JoinCase{"/a/", "f.xml", "/a/f.xml"},
                                           JoinCase{"  /a  ", "f.xml", "/a/f.xml"}, JoinCase{"   ", "f.xml", "f.xml"},
                                           JoinCase{"/a", "/f.xml", "/a//f.xml"}, JoinCase{"ini", "f", "ini/f"}));

}  // namespace
