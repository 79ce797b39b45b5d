/*
 * Pins down how text becomes file bytes and comes back: which encoding a write picks, how
 * undecodable bytes are replaced, where lines end, and which errors the file functions raise. Two
 * tables of named cases feed the parameterized tests; the other tests call the codec directly,
 * some of them on real files in a TempDir. The last test times decoding and splitting together on
 * a small input and on one ten times as large.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/RuntimeError.h"
#include "storage/TextFileCodec.h"
#include "support/CpuSeconds.h"
#include "support/TempDir.h"

namespace {

using TextFileCodec::Encoding;

struct EncodeCase {
    const char* name;
    std::string text;
    std::string bytes;  // file bytes
    Encoding encoding;
};

// GoogleTest finds this overload by the argument's type. Without it a failing case would be
// printed as the raw bytes of the struct instead of its name.
void PrintTo(const EncodeCase& c, std::ostream* out) { *out << c.name; }

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

// Decoding the encoder's own output shows that the bytes alone are enough to recover both text and
// encoding: for Emoji, the mark at the front is what makes Decode report Utf8WithBom again.
TEST_P(EncodeTest, WritesCodePage932WhenItFitsElseUtf8WithBom) {
    const auto encoded = TextFileCodec::Encode(GetParam().text);
    EXPECT_EQ(encoded.bytes, GetParam().bytes);
    EXPECT_EQ(encoded.encoding, GetParam().encoding);
    const auto decoded = TextFileCodec::Decode(encoded.bytes);
    EXPECT_EQ(decoded.text, GetParam().text);
    EXPECT_EQ(decoded.encoding, GetParam().encoding);
}

const std::string Bom = "\xEF\xBB\xBF";

// LeadingBomCharacter has a mark as part of the text, so the file carries two in a row. Decode
// must remove just the first, or the text would come back as a bare "x".
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeTest,
    ::testing::Values(
        EncodeCase{"Empty", "", "", Encoding::CodePage932},
        EncodeCase{"Ascii", "a\\b~c\r\n", "a\\b~c\r\n", Encoding::CodePage932},
        // 表 and ソ end in 0x5C; 能 ends in 0x94; ① is a code page 932 extension.
        EncodeCase{"Japanese", "表ソ能①ｱ", "\x95\x5C\x83\x5C\x94\x5C\x87\x40\xB1", Encoding::CodePage932},
        EncodeCase{"Emoji", "/home/😀/x", Bom + "/home/😀/x", Encoding::Utf8WithBom},
        // U+301C goes out as 0x8160 but 0x8160 comes back as U+FF5E.
        EncodeCase{"WaveDash", "〜", Bom + "〜", Encoding::Utf8WithBom},
        EncodeCase{"FullwidthTilde", "～", "\x81\x60", Encoding::CodePage932},
        EncodeCase{"LeadingBomCharacter", "\xEF\xBB\xBFx", Bom + "\xEF\xBB\xBFx", Encoding::Utf8WithBom}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// The expected text shows how many replacement characters the bad bytes become, and that the good
// bytes around them survive.
TEST_P(DecodeTest, ReplacesBadBytesAndGoesOn) { EXPECT_EQ(TextFileCodec::Decode(GetParam().bytes).text, GetParam().text); }

const std::string Fffd = "\xEF\xBF\xBD";

// In UTF-8 each bad byte gets its own replacement: C0 AF gives two, the surrogate ED A0 80 three.
// In BadTrailByte only 0x95 is replaced, because 0x0D cannot be a second byte and must remain part
// of the line end. The literals are split after \x80 and \xA0 since a following b or c would be
// read as one more hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTest,
    ::testing::Values(DecodeCase{"UnmappedSingleBytes", "a\x80" "b\xA0" "c\xFD", "a" + Fffd + "b" + Fffd + "c" + Fffd},
                      DecodeCase{"TruncatedLeadByteAtEnd", "ab\x95", "ab" + Fffd},
                      DecodeCase{"BadTrailByte", "\x95\x0D\x0A", Fffd + "\r\n"},
                      DecodeCase{"BomOnly", Bom, ""},
                      DecodeCase{"Utf8Overlong", Bom + "a\xC0\xAF" "b", "a" + Fffd + Fffd + "b"},
                      DecodeCase{"Utf8Surrogate", Bom + "\xED\xA0\x80", Fffd + Fffd + Fffd},
                      DecodeCase{"Utf8Truncated", Bom + "x\xE8\xA1", "x" + Fffd + Fffd},
                      DecodeCase{"Utf8AboveRange", Bom + "\xF4\x90\x80\x80", Fffd + Fffd + Fffd + Fffd}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitLinesTest, EndsLinesAtCrLfLoneCrAndLoneLf) {
    EXPECT_EQ(TextFileCodec::SplitLines(""), std::vector<std::string>{});
    EXPECT_EQ(TextFileCodec::SplitLines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A final line end closes the last line and opens no new one, so two line ends after "a" give
    // two lines, not three.
    EXPECT_EQ(TextFileCodec::SplitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(TextFileCodec::SplitLines("\n\r"), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(TextFileCodec::JoinLines({"a", "", "表"}), "a\r\n\r\n表\r\n");
    // Normalizing must equal splitting and joining, so "a" gains a final CR LF, and "\r\r\n\n"
    // counts as CR, CR LF, LF: three empty lines.
    for (const std::string text : {"", "a", "a\r\nb\rc\nd", "a\r\n\r\n", "\n\r", "\r\r\n\n"}) {
        EXPECT_EQ(TextFileCodec::NormalizeLineEnds(text), TextFileCodec::JoinLines(TextFileCodec::SplitLines(text)));
    }
}

TEST(SplitLinesTest, SecondByte5CNeverSplitsAValue) {
    // 表 is 0x95 0x5C in the file; the line break search runs on decoded text.
    const auto decoded = TextFileCodec::Decode("\x95\x5C=\x95\x5C\r\n\x83\x5C");
    EXPECT_EQ(TextFileCodec::SplitLines(decoded.text), (std::vector<std::string>{"表=表", "ソ"}));
}

TEST(TextFileTest, WritesAndReadsBackThroughTheFileSystemService) {
    TempDir dir;
    const std::string path = dir / "a.txt";
    EXPECT_EQ(TextFileCodec::WriteTextFile(path, "表\r\n"), Encoding::CodePage932);
    EXPECT_EQ(TempDir::ReadFile(path), "\x95\x5C\r\n");
    EXPECT_EQ(TextFileCodec::ReadTextFile(path).text, "表\r\n");

    // The callback is applied only when the text goes out as UTF-8: 表 is written without the
    // prefix, while 😀 gets it right after the mark.
    const auto rewrite = [](const std::string& text) { return "utf8:" + text; };
    EXPECT_EQ(TextFileCodec::WriteTextFile(path, "表", rewrite), Encoding::CodePage932);
    EXPECT_EQ(TempDir::ReadFile(path), "\x95\x5C");
    EXPECT_EQ(TextFileCodec::WriteTextFile(path, "😀", rewrite), Encoding::Utf8WithBom);
    EXPECT_EQ(TempDir::ReadFile(path), Bom + "utf8:😀");
    const auto read = TextFileCodec::ReadTextFile(path);
    EXPECT_EQ(read.text, "utf8:😀");
    EXPECT_EQ(read.encoding, Encoding::Utf8WithBom);
}

TEST(TextFileTest, ReadOnlyFileIsRefusedAndKept) {
    TempDir dir;
    const std::string path = dir.WriteFile("a.txt", "old");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    try {
        TextFileCodec::WriteTextFile(path, "new");
        FAIL() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.Number(), RuntimeError::PermissionDenied);
    }
    // The refusal has to come before the file is emptied, otherwise the old content would be lost
    // along with the error.
    EXPECT_EQ(TempDir::ReadFile(path), "old");
}

TEST(TextFileTest, MissingFileIsFileNotFound) {
    TempDir dir;
    try {
        TextFileCodec::ReadTextFile(dir / "none.txt");
        FAIL() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.Number(), RuntimeError::FileNotFound);
    }
}

// Decoding a large file must take time linear in its size, whatever its
// content: ten times the bytes may cost at most about ten times the time.
double SecondsToDecodeAndSplit(const std::string& bytes) {
    return BestCpuSecondsOf([&] {
        const auto decoded = TextFileCodec::Decode(bytes);
        EXPECT_FALSE(TextFileCodec::SplitLines(decoded.text).empty());
    }, 3);
}

// Appends whole units, so the result may run past `bytes` by less than one unit; the reserve
// covers that. `unit` must not be empty, or the loop would never end.
std::string Repeat(const std::string& unit, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes) text += unit;
    return text;
}

TEST(TextFileCodecScaleTest, DecodeTimeGrowsLinearly) {
    for (const std::string& unit : {std::string("\t<Path>\x95\x5C\x83\x5C</Path>\r\n"), std::string("\x80\xA0\xFD\x95")}) {
        const std::string small = Repeat(unit, 512 * 1024);
        const std::string large = Repeat(unit, 5 * 1024 * 1024);
        ScaleTimes times;
        // With 0.02 s for the small input the large one must stay below 0.02 * 30 + 0.05 = 0.65 s;
        // quadratic decoding would need about 2 s.
        EXPECT_TRUE(GrowsAtMost(30, 0.05, [&] { return SecondsToDecodeAndSplit(small); },
                                [&] { return SecondsToDecodeAndSplit(large); }, times))
            << "small " << times.small << " s, large " << times.large << " s";
        EXPECT_LT(times.large, 20.0);  // generous: sanitizer builds run several times slower
    }
}

}  // namespace
