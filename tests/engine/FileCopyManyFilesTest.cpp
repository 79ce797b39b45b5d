// Folders of many files: the copies of one folder run side by side, and the
// run must still count, list and report every file in walk order, the
// failures included, exactly as a one-by-one run would.

#include <chrono>
#include <cstdio>

#include "FileCopyFixture.h"
#include "app/FileSystemObject.h"

namespace {

using namespace filecopytest;

// More files than the job hands to its workers in one batch, so the batch
// boundary is crossed too.
constexpr int FileCount = 300;

std::string FileName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d", i);
    return name;
}

std::string RuntimeErrorPrompt(int number, const std::string& text) {
    return std::to_string(number) + " " + text + "\rCls_FileCopy";
}

struct ManyFilesCase {
    const char* label;
    bool namesOnly;        // the file list holds bare names
    bool dateCheck;        // only files newer than their copy
    bool keepReadOnly;     // a read-only copy refuses the copy instead of being cleared
};

class FileCopyManyFilesTest : public ::testing::TestWithParam<ManyFilesCase> {};

// f010: its copy is read-only and older; f050: its copy is newer than the
// source; f030 and f200: a folder stands where the copy goes (always
// refused). Every other file is new to the destination.
TEST_P(FileCopyManyFilesTest, ReportsEveryFileInWalkOrder) {
    const ManyFilesCase& c = GetParam();
    TempDir temp;
    for (int i = 0; i < FileCount; ++i) {
        const std::string path = temp.WriteFile("src/big/" + FileName(i), "content " + std::to_string(i));
        SetLocalTime(path, 2020, 5, 1, 12, 0, 0);
    }
    temp.WriteFile("src/big/sub/inner", "inner");
    const std::string readOnly = temp.WriteFile("dst/big/f010", "old 10");
    SetLocalTime(readOnly, 2019, 1, 1, 0, 0, 0);
    SetMode(readOnly, 0444);
    SetLocalTime(temp.WriteFile("dst/big/f050", "newer 50"), 2021, 1, 1, 0, 0, 0);
    temp.MakeDir("dst/big/f030");
    temp.MakeDir("dst/big/f200");

    ScriptedMessageBoxBackend boxes;
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    options.showMessages = true;
    options.namesOnly = c.namesOnly;
    options.newerOnly = c.dateCheck;
    options.skipReadOnly = c.keepReadOnly;
    const JobResult run = RunJob(options);
    // The folders in the way (and a kept read-only copy) fail their files.
    EXPECT_FALSE(run.succeeded);

    std::vector<std::string> lines;
    std::vector<std::string> failed;
    std::vector<std::string> prompts;
    int copied = 0, notNewer = 0;
    for (int i = 0; i < FileCount; ++i) {
        const std::string name = FileName(i);
        const std::string src = temp / ("src/big/" + name);
        const std::string dst = temp / ("dst/big/" + name);
        if (i == 50 && c.dateCheck) {
            ++notNewer;
            EXPECT_EQ(TempDir::ReadFile(dst), "newer 50");
        } else if (i == 30 || i == 200) {
            prompts.push_back(RuntimeErrorPrompt(1000 + EISDIR, "Is a directory: " + src));
            failed.push_back(FailedLine(src, "同じ名前のフォルダがあります"));
            EXPECT_TRUE(fs::is_directory(dst));
        } else if (i == 10 && c.keepReadOnly) {
            prompts.push_back(RuntimeErrorPrompt(70, "Permission denied: " + src));
            failed.push_back(FailedLine(src, "アクセスが拒否されました"));
            EXPECT_EQ(TempDir::ReadFile(dst), "old 10");
        } else {
            ++copied;
            lines.push_back(c.namesOnly ? name : src);
            EXPECT_EQ(TempDir::ReadFile(dst), "content " + std::to_string(i)) << name;
        }
    }
    lines.push_back(c.namesOnly ? "inner" : temp / "src/big/sub/inner");
    ++copied;

    EXPECT_EQ(run.fileList, Lines(lines) + "\r\n" + Lines(failed));
    EXPECT_EQ(run.report, CopyReport(copied + notNewer, copied, FileCount + 1) +
                              FailureSection(static_cast<int>(failed.size()), 0, 0, 0));
    std::vector<std::string> shown;
    for (const auto& box : boxes.Boxes()) shown.push_back(box.prompt);
    EXPECT_EQ(shown, prompts);
    // No temporary file is left beside the copies.
    for (const std::string& entry : TreeOf(temp / "dst")) EXPECT_EQ(entry.find(".qvtmp"), std::string::npos) << entry;
}

INSTANTIATE_TEST_SUITE_P(
    Options, FileCopyManyFilesTest,
    ::testing::Values(ManyFilesCase{"FullPaths", false, false, false}, ManyFilesCase{"NamesOnly", true, false, false},
                      ManyFilesCase{"DateCheck", false, true, false},
                      ManyFilesCase{"KeepReadOnly", false, false, true},
                      ManyFilesCase{"DateCheckKeepReadOnly", true, true, true}),
    [](const ::testing::TestParamInfo<ManyFilesCase>& info) { return std::string(info.param.label); });

TEST(FileCopyManyFilesTest, MirroringRemovesManyOrphansAndListsThemInOrder) {
    TempDir temp;
    std::vector<std::string> removed;
    for (int i = 0; i < FileCount; ++i) {
        temp.WriteFile("src/f/" + FileName(i), "s");
        temp.WriteFile("dst/f/" + FileName(i), "s");
        const std::string orphan = temp.WriteFile("dst/f/o" + FileName(i), "orphan");
        if (i % 7 == 0) SetMode(orphan, 0444);
        removed.push_back("Remove : " + orphan);
    }
    temp.WriteFile("dst/f/only/x", "a folder of its own goes as a folder");

    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    options.mirror = true;
    options.newerOnly = true;
    const JobResult run = RunJob(options);
    ASSERT_TRUE(run.succeeded);

    std::vector<std::string> expectedTree{"f/"};
    for (int i = 0; i < FileCount; ++i) expectedTree.push_back("f/" + FileName(i));
    EXPECT_EQ(TreeOf(temp / "dst"), expectedTree);
    EXPECT_EQ(run.fileList, Lines(removed) + "\r\n" + Lines({"RemDir : " + temp / "dst/f/only"}));
    EXPECT_EQ(run.report, SyncReport(FileCount, 0, FileCount, 1, FileCount, 0, 1));
}

// A file that fails in a folder of many ends nothing: the files after it
// are copied, and its message comes in its place among the others.
TEST(FileCopyManyFilesTest, VanishingSourcesAreSkippedAndShownInOrder) {
    TempDir temp;
    for (int i = 0; i < 40; ++i) temp.WriteFile("src/" + FileName(i), "new");
    FakeProgressBox box;
    box.onPump = [&](const std::string& shown) {
        if (shown == temp / "src/f005" || shown == temp / "src/f033") fs::remove(shown);
    };
    ScriptedMessageBoxBackend boxes;
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    options.showMessages = true;
    const JobResult run = RunJob(options, {.showControl = &box});
    EXPECT_FALSE(run.succeeded);

    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) {
        if (i != 5 && i != 33) lines.push_back(temp / ("src/" + FileName(i)));
    }
    EXPECT_EQ(run.fileList,
              Lines(lines) + "\r\n" +
                  Lines({FailedLine(temp / "src/f005", "見つかりません"), FailedLine(temp / "src/f033", "見つかりません")}));
    EXPECT_EQ(run.report, CopyReport(38, 38, 40) + FailureSection(2, 0, 0, 0));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, RuntimeErrorPrompt(53, "No such file or directory: " + temp / "src/f005"));
    EXPECT_EQ(boxes.Boxes()[1].prompt, RuntimeErrorPrompt(53, "No such file or directory: " + temp / "src/f033"));
    EXPECT_FALSE(temp.Exists("dst/f005"));
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/f039"), "new");
}

// ---- the object model's copy of a listed file ----

struct ListedSourceCase {
    const char* label;
    void (*make)(const TempDir&);  // creates src (and whatever it needs)
    int refusal;                   // 0: copied
};

class CopyListedFileTest : public ::testing::TestWithParam<ListedSourceCase> {};

TEST_P(CopyListedFileTest, RefusesAnythingButARegularFileWithoutWaiting) {
    const ListedSourceCase& c = GetParam();
    TempDir temp;
    temp.WriteFile("target", "linked content");
    temp.WriteFile("dst", "old");
    c.make(temp);
    FileSystemObject fso;
    const EntryStatus probe = fso.Probe(temp / "dst");
    const auto started = std::chrono::steady_clock::now();
    int number = 0;
    try {
        fso.CopyListedFile(temp / "src", temp / "dst", true, &probe);
    } catch (const RuntimeError& error) {
        number = error.Number();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(number, c.refusal);
    EXPECT_EQ(TempDir::ReadFile(temp / "dst"), c.refusal ? "old" : "linked content");
    for (const std::string& entry : TreeOf(temp.Path())) EXPECT_EQ(entry.find(".qvtmp"), std::string::npos) << entry;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CopyListedFileTest,
    ::testing::Values(
        ListedSourceCase{"LinkToAFile",
                         [](const TempDir& t) { fs::create_symlink(t / "target", t / "src"); }, 0},
        ListedSourceCase{"Fifo", [](const TempDir& t) { ASSERT_EQ(::mkfifo((t / "src").c_str(), 0644), 0); },
                         RuntimeError::InvalidArgument},
        ListedSourceCase{"LinkToAFifo",
                         [](const TempDir& t) {
                             ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0644), 0);
                             fs::create_symlink(t / "pipe", t / "src");
                         },
                         RuntimeError::InvalidArgument},
        ListedSourceCase{"Folder", [](const TempDir& t) { t.MakeDir("src"); }, RuntimeError::InvalidArgument},
        ListedSourceCase{"DanglingLink",
                         [](const TempDir& t) { fs::create_symlink(t / "nowhere", t / "src"); },
                         RuntimeError::FileNotFound},
        ListedSourceCase{"Missing", [](const TempDir&) {}, RuntimeError::FileNotFound}),
    [](const ::testing::TestParamInfo<ListedSourceCase>& info) { return std::string(info.param.label); });

// The caller's probe stands in for the check of the destination: its
// refusals are those of the copy that probes for itself.
TEST(CopyListedFileTest, ProbedDestinationIsRefusedLikeAProbedOne) {
    TempDir temp;
    temp.WriteFile("src", "new");
    SetMode(temp.WriteFile("ro", "old"), 0444);
    temp.MakeDir("folder");
    FileSystemObject fso;
    for (const char* name : {"ro", "folder"}) {
        const EntryStatus probe = fso.Probe(temp / name);
        int listed = 0, plain = 0;
        try {
            fso.CopyListedFile(temp / "src", temp / name, true, &probe);
        } catch (const RuntimeError& error) {
            listed = error.Number();
        }
        try {
            fso.CopyFile(temp / "src", temp / name, true);
        } catch (const RuntimeError& error) {
            plain = error.Number();
        }
        EXPECT_NE(listed, 0) << name;
        EXPECT_EQ(listed, plain) << name;
    }
    EXPECT_EQ(TempDir::ReadFile(temp / "ro"), "old");
    EXPECT_EQ(TreeOf(temp.Path()), (std::vector<std::string>{"folder/", "ro", "src"}));
}

}  // namespace
