/*
 * Checks the text, path and message box helpers by comparing what they return, write back through
 * a reference or show. Tables of cases feed the parameterized tests, and the single tests cover
 * what needs a sequence of calls. Tests that expect a box create a ScriptedMessageBoxBackend
 * before the call and then read the recorded boxes from it. The directory test works on real
 * folders under a TempDir.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"

namespace {

struct ShownCase {
    std::string bytes, shown;
};

class ShownTextTest : public ::testing::TestWithParam<ShownCase> {};

// The buffer form must give the same text whatever the buffer held before.
TEST_P(ShownTextTest, EscapesExactlyTheBytesAPersonCannotRead) {
    EXPECT_EQ(ShownText(GetParam().bytes), GetParam().shown);
    std::string reused = "an older and much longer text that was shown before this one";
    ShownTextInto(reused, GetParam().bytes);
    EXPECT_EQ(reused, GetParam().shown);
}

// A backslash is doubled, so a real one cannot be taken for the start of an escape. The bytes E6
// 97 A5 form one whole UTF-8 character and stay, while E6 97 alone is cut short and gets escaped.
// The literal before "end" is split because a hex escape would also swallow the "e".
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownTextTest,
    ::testing::Values(ShownCase{"", ""}, ShownCase{"/data/file.txt", "/data/file.txt"},
                      ShownCase{"a\\b\\", "a\\\\b\\\\"}, ShownCase{"caf\xe9/x", "caf\\xE9/x"},
                      ShownCase{"\x7f\x01" "end", "\\x7F\\x01end"}, ShownCase{"日本語/ﾌｧｲﾙ", "日本語/ﾌｧｲﾙ"},
                      ShownCase{"\xe6\x97", "\\xE6\\x97"}, ShownCase{"x\xe6\x97\xa5y", "x日y"}));

struct JoinCase {
    std::string left, right, expected;
};

class JoinPathTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, JoinsWithExactlyOneSeparator) {
    EXPECT_EQ(JoinPath(GetParam().left, GetParam().right), GetParam().expected);
}

// At most one separator is dropped from each side, so "/data/" and "//x" keep a double slash. A
// left side that is empty or only blanks adds no separator, while an empty right side still leaves
// a trailing one.
INSTANTIATE_TEST_SUITE_P(Cases, JoinPathTest,
                         ::testing::Values(JoinCase{"/data", "file.txt", "/data/file.txt"},
                                           JoinCase{"/data/", "/file.txt", "/data/file.txt"},
                                           JoinCase{"/data", "/file.txt", "/data/file.txt"},
                                           JoinCase{"/data/", "file.txt", "/data/file.txt"},
                                           JoinCase{"   ", "sub", "sub"},
                                           JoinCase{"  /data  ", "sub", "/data/sub"},
                                           JoinCase{"/data", "", "/data/"},
                                           JoinCase{"/data/", "//x", "/data//x"},
                                           JoinCase{"", "/x", "/x"}));

struct TokenCase {
    std::string source;
    // Counted in bytes from 1: in "表/示" the first character fills bytes 1 to 3 and the slash is
    // byte 4, so the next start is 5.
    int start;
    std::string piece;
    // 1 means that no piece follows, which also holds for a start past the end.
    int next;
};

class NextTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(NextTokenTest, GivesPieceAndNextStart) {
    // The preset text proves that an empty piece was really written.
    std::string piece = "unchanged";
    EXPECT_EQ(NextToken(GetParam().source, "/", GetParam().start, piece), GetParam().next);
    EXPECT_EQ(piece, GetParam().piece);
}

INSTANTIATE_TEST_SUITE_P(Cases, NextTokenTest,
                         ::testing::Values(TokenCase{"a/b/c", 1, "a", 3}, TokenCase{"a/b/c", 3, "b", 5},
                                           TokenCase{"a/b/c", 5, "c", 1}, TokenCase{"/a", 1, "", 2},
                                           TokenCase{"", 1, "", 1}, TokenCase{"a/", 3, "", 1},
                                           TokenCase{"abc", 9, "", 1}, TokenCase{"表/示", 1, "表", 5}));

TEST(NextTokenTest, InvalidStartShowsRuntimeErrorAndGivesZero) {
    ScriptedMessageBoxBackend boxes;
    std::string piece;
    EXPECT_EQ(NextToken("a/b", "/", 0, piece), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].style, 16);
    // rfind with position 0 matches only at the start, so this checks the prefix.
    EXPECT_EQ(boxes.Boxes()[0].prompt.rfind("5 ", 0), 0u);
    EXPECT_FALSE(HasPendingError());
}

TEST(NextTokenTest, LoopYieldsLastComponent) {
    std::string piece;
    int position = 1;
    const std::string path = "/home/user/docs";
    // Starts run 1, 2, 7, 12; the call at 12 stores "docs" and returns 1, which ends the loop.
    while ((position = NextToken(path, "/", position, piece)) > 1) {}
    EXPECT_EQ(piece, "docs");
}

TEST(MakeDirChainTest, CreatesEveryMissingLevelAndReturnsJoinedPath) {
    TempDir temp;
    // AppPath outlives this test, so its value is put back at the end.
    const std::string saved = AppPath;
    AppPath = temp / "tools/app";
    std::string path = "ini";
    MakeDirChain(path);
    EXPECT_EQ(path, temp / "tools/app/ini");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The first call replaced path with the joined one, so the relative name is set again.
    MakeDirChain(path = "ini");  // an existing chain is no failure
    EXPECT_TRUE(std::filesystem::is_directory(path));
    AppPath = saved;
}

struct ConfirmCase {
    int style, answer;
    bool expected;
};

class AskConfirmTest : public ::testing::TestWithParam<ConfirmCase> {};

TEST_P(AskConfirmTest, TrueForYesOrOk) {
    ScriptedMessageBoxBackend boxes;
    // Queued first, because AskConfirm needs the answer before it returns.
    boxes.QueueAnswer(GetParam().answer);
    EXPECT_EQ(AskConfirm(GetParam().style, "prompt", "title"), GetParam().expected);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].style, GetParam().style);
    EXPECT_EQ(boxes.Boxes()[0].title, "title");
}

INSTANTIATE_TEST_SUITE_P(Cases, AskConfirmTest,
                         ::testing::Values(ConfirmCase{36, 6, true}, ConfirmCase{36, 7, false},
                                           ConfirmCase{33, 1, true}, ConfirmCase{33, 2, false}));

TEST(ShowRuntimeErrorTest, ShowsNumberDescriptionCrSourceAndClears) {
    ScriptedMessageBoxBackend boxes;
    SetPendingError(RuntimeError(53, "File not found", "Cls_FileSystem"));
    ShowRuntimeError();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "53 File not found\rCls_FileSystem");
    EXPECT_EQ(boxes.Boxes()[0].style, 16);
    EXPECT_FALSE(HasPendingError());
    // With nothing pending a box still appears, with number 0 and empty texts.
    ShowRuntimeError();
    EXPECT_EQ(boxes.Boxes()[1].prompt, "0 \r");
}

}  // namespace
