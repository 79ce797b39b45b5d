// The run history: where it lives, what a run's file holds, safe names and
// the pruning to the newest runs.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "app/Utf8Text.h"
#include "storage/RunHistory.h"
#include "support/FileSystemFixture.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace {

// Year and month are fixed, so At(21, 9, 5, 7) gives file names that start with 20261221-090507.
LocalDateTime At(int day, int hour, int minute, int second) { return {2026, 12, day, hour, minute, second}; }

RunHistory::Entry Daily() {
    RunHistory::Entry entry;
    entry.title = "Daily";
    entry.source = "/home/u/Documents";
    entry.destination = "/media/u/USB/Documents";
    // The report mixes carriage returns with non-ASCII text, and the file list has no final line
    // break, so the tests can see how both are normalised in the file.
    entry.report = "コピーを終えました。\r\n-----\r\nコピーしたファイル 2\r\n";
    entry.fileList = "/home/u/Documents/a.txt\r\n/home/u/Documents/b.txt";
    return entry;
}

TEST(RunHistoryTest, FolderFollowsStateHomeThenHome) {
    // nullopt stands for an unset variable, which is a different case from one set to an empty
    // string.
    struct Case {
        std::optional<std::string> stateHome, home;
        std::string expected;
    };
    // Only an absolute path is accepted from either variable. A relative or empty state home falls
    // through to HOME, and when HOME is no use either the folder is an empty string.
    const Case cases[] = {
        {"/state", "/home/u", "/state/quorvel/history"},
        {"relative/state", "/home/u", "/home/u/.local/state/quorvel/history"},
        {std::nullopt, "/home/u", "/home/u/.local/state/quorvel/history"},
        {"", "/home/u", "/home/u/.local/state/quorvel/history"},
        {std::nullopt, std::nullopt, ""},
        {std::nullopt, "home", ""},
    };
    for (const Case& c : cases) {
        ScopedEnvironment state("XDG_STATE_HOME", c.stateHome);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(RunHistory::Folder(), c.expected) << c.stateHome.value_or("(unset)") << " " << c.home.value_or("(unset)");
    }
}

TEST(RunHistoryTest, RecordsTheReportAndTheFileListUnderADatedName) {
    TempDir dir;
    const std::string folder = dir / "state/quorvel/history";
    // RecordIn returns an empty string on success and the problem as text otherwise. The nested
    // folder does not exist yet, so this also covers its creation.
    ASSERT_EQ(RunHistory::RecordIn(folder, At(21, 9, 5, 7), Daily()), "");
    EXPECT_EQ(fstest::NamesIn(folder), (std::set<std::string>{"20261221-090507-Daily.txt"}));
    const std::string text = TempDir::ReadFile(folder + "/20261221-090507-Daily.txt");
    EXPECT_EQ(text.find('\r'), std::string::npos) << "line feeds only";
    // Each part is searched for on its own, so their order in the file is not checked. The last
    // part ends in a line feed that the entry's list did not have.
    for (const char* part : {"Time: 2026-12-21 09:05:07\n", "Title: Daily\n", "Source: /home/u/Documents\n",
                             "Destination: /media/u/USB/Documents\n", "コピーを終えました。\n",
                             "コピーしたファイル 2\n", "/home/u/Documents/a.txt\n/home/u/Documents/b.txt\n"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
}

TEST(RunHistoryTest, TwoRunsInOneSecondKeepBothFiles) {
    TempDir dir;
    const std::string folder = dir / "history";
    RunHistory::Entry second = Daily();
    second.report = "失敗しました。";
    ASSERT_EQ(RunHistory::RecordIn(folder, At(21, 9, 5, 7), Daily()), "");
    // Same second and same title would give the same name; the later run gets -2 and the first
    // file is not overwritten.
    ASSERT_EQ(RunHistory::RecordIn(folder, At(21, 9, 5, 7), second), "");
    EXPECT_EQ(fstest::NamesIn(folder),
              (std::set<std::string>{"20261221-090507-Daily.txt", "20261221-090507-Daily-2.txt"}));
    EXPECT_NE(TempDir::ReadFile(folder + "/20261221-090507-Daily-2.txt").find("失敗しました。"), std::string::npos);
}

TEST(RunHistoryTest, TitlesBecomeNamesThatStayInTheFolder) {
    struct Case {
        std::string title, expected;
    };
    const std::string longTitle(40, 'x');
    // Separators, backslashes and control characters become underscores and leading dots are
    // dropped, so "../../etc/passwd" ends as "_.._etc_passwd". When nothing is left, as with "..",
    // the name is "run".
    const Case cases[] = {
        {"Daily", "Daily"},
        {"毎日のバックアップ", "毎日のバックアップ"},
        {"a/b", "a_b"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"..", "run"},
        {"", "run"},
        {".hidden", "hidden"},
        {"line\nbreak\ttab", "line_break_tab"},
        {"back\\slash", "back_slash"},
    };
    for (const Case& c : cases) EXPECT_EQ(RunHistory::SafeTitle(c.title), c.expected) << c.title;
    // A long title is cut at a character boundary, never inside one.
    std::string japanese;
    // Each character takes three bytes in UTF-8, 120 in all. The limit of 80 bytes has room for 26
    // whole characters, so the cut comes at 78.
    for (int index = 0; index < 40; ++index) japanese += "写";
    const std::string cut = RunHistory::SafeTitle(japanese);
    EXPECT_LE(cut.size(), 80u);
    EXPECT_GE(cut.size(), 78u);
    EXPECT_EQ(cut.size() % 3, 0u) << "a three-byte character was split";
    EXPECT_EQ(RunHistory::SafeTitle(longTitle + longTitle + longTitle).size(), 80u);
}

TEST(RunHistoryTest, KeepsOnlyTheNewestRunsAndNothingElseIsTouched) {
    TempDir dir;
    const std::string folder = dir / "history";
    dir.WriteFile("history/notes.txt", "mine");
    // Dated earlier than every run and named almost like one, this file would be the first to go
    // if pruning looked at the date alone; its .log ending keeps it out.
    dir.WriteFile("history/20260101-000000-other.log", "mine too");
    const std::size_t runs = RunHistory::KeptRuns + 5;
    for (std::size_t index = 0; index < runs; ++index) {
        // One run per second from 10:00:00, so no name needs a suffix. Index 204 is minute 3,
        // second 24, the newest name expected below, which fits a KeptRuns of 200.
        const int minute = static_cast<int>(index / 60), second = static_cast<int>(index % 60);
        ASSERT_EQ(RunHistory::RecordIn(folder, At(20, 10, minute, second), Daily()), "");
    }
    const std::set<std::string> names = fstest::NamesIn(folder);
    EXPECT_EQ(names.size(), RunHistory::KeptRuns + 2);
    EXPECT_TRUE(names.count("notes.txt"));
    EXPECT_TRUE(names.count("20260101-000000-other.log"));
    // The five runs over the limit are indexes 0 to 4; the first and last of them are checked
    // here, and index 5 must survive.
    for (const char* gone : {"20261220-100000-Daily.txt", "20261220-100004-Daily.txt"}) {
        EXPECT_FALSE(names.count(gone)) << gone;
    }
    EXPECT_TRUE(names.count("20261220-100005-Daily.txt")) << "the oldest kept run";
    EXPECT_TRUE(names.count("20261220-100324-Daily.txt")) << "the newest run";
}

TEST(RunHistoryTest, AFolderThatCannotBeMadeIsSaidNotThrown) {
    TempDir dir;
    // A plain file named state blocks the creation of any folder below it.
    dir.WriteFile("state", "a file where the folder would go");
    const std::string problem = RunHistory::RecordIn(dir / "state/quorvel/history", At(21, 9, 0, 0), Daily());
    EXPECT_NE(problem.find("cannot write the run history"), std::string::npos) << problem;
    // An empty folder, which is what Folder() gives without a usable home, is reported as a
    // problem too.
    EXPECT_NE(RunHistory::RecordIn("", At(21, 9, 0, 0), Daily()), "");
}

}  // namespace
