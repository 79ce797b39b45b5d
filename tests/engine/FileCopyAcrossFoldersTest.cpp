// Runs over many small folders, where the work of one folder is still in
// hand while the walk goes on to the next: the reports, the lists, the
// message boxes and an abort must come out as if each file were done in turn.

#include "FileCopyFixture.h"

namespace {

using namespace filecopytest;

// Folders d00..d(n-1), each with sub-folders e0 and e1; every folder holds
// `files` files. In each folder the destination has every copy: file 0 and
// every seventh one are older than the source, the rest as new; two
// destination-only files and, in every third folder, a destination-only folder.
struct ManyFolderTree {
    ManyFolderTree(const TempDir& temp, int folders, int files) : temp(temp) {
        for (int d = 0; d < folders; ++d) {
            const std::string top = Name("d", d, 2);
            AddFolder(top, files, d);
            for (int e = 0; e < 2; ++e) AddFolder(top + "/e" + std::to_string(e), files, d + e);
        }
    }

    static std::string Name(const char* prefix, int n, int width) {
        std::string digits = std::to_string(n);
        return prefix + std::string(width - std::min<int>(width, static_cast<int>(digits.size())), '0') + digits;
    }

    // Walk order: a folder's files, its removals, then its sub-folders (sorted).
    void AddFolder(const std::string& folder, int files, int seed) {
        for (int f = 0; f < files; ++f) {
            const std::string rel = folder + "/" + Name("f", f, 3) + ".txt";
            temp.WriteFile("src/" + rel, "source " + rel);
            temp.WriteFile("dst/" + rel, "old copy");
            const bool changed = f == 0 || (f + seed) % 7 == 0;
            SetLocalTime(temp / ("src/" + rel), 2024, 5, 1, 10, 0, 0);
            SetLocalTime(temp / ("dst/" + rel), 2024, changed ? 4 : 5, 1, 10, 0, 0);
            if (changed) {
                copied.push_back(temp / ("src/" + rel));
                copiedNames.push_back(Name("f", f, 3) + ".txt");
            } else {
                unchanged.push_back(rel);
            }
        }
        for (const char* orphan : {"orphan-a.dat", "orphan-b.dat"}) {
            temp.WriteFile("dst/" + folder + "/" + orphan, "only here");
            removedFiles.push_back("Remove : " + temp / ("dst/" + folder + "/" + orphan));
        }
        if (seed % 3 == 0) {
            temp.WriteFile("dst/" + folder + "/gone/inside.txt", "only here");
            removedDirs.push_back("RemDir : " + temp / ("dst/" + folder + "/gone"));
        }
        ++folderCount;
        fileCount += files;
    }

    const TempDir& temp;
    std::vector<std::string> copied, copiedNames, unchanged, removedFiles, removedDirs;
    int folderCount = 0;
    int fileCount = 0;
};

// A mirroring run of the whole tree with the date check and its messages on.
RunOptions SyncOptions(const TempDir& temp) {
    RunOptions options = OptionsFor(temp / "src", temp / "dst");
    options.topFolderOnly = false;
    options.mirror = true;
    options.newerOnly = true;
    options.showMessages = true;
    return options;
}

std::vector<std::string> TemporaryFilesUnder(const std::string& root) {
    std::vector<std::string> found;
    for (const std::string& entry : TreeOf(root)) {
        if (entry.find(".qvtmp-") != std::string::npos) found.push_back(entry);
    }
    return found;
}

struct ListCase {
    const char* name;
    bool noPath;
    bool addDate;
};

class FileCopyAcrossFoldersListTest : public ::testing::TestWithParam<ListCase> {};

// More files than the job holds in hand at once, so the run applies its
// outcomes both at a full batch and at the end.
TEST_P(FileCopyAcrossFoldersListTest, ManyFoldersGiveTheReportAndListOfAFileByFileRun) {
    const ListCase& c = GetParam();
    TempDir temp;
    ManyFolderTree tree(temp, 30, 25);
    FakeProgressBox box;
    ScriptedMessageBoxBackend boxes;
    RunOptions options = SyncOptions(temp);
    options.namesOnly = c.noPath;
    options.listWithDates = c.addDate;
    const JobResult run = RunJob(options, {.showControl = &box});
    ASSERT_TRUE(run.succeeded);

    EXPECT_TRUE(boxes.Boxes().empty());
    const int copied = static_cast<int>(tree.copied.size());
    EXPECT_EQ(run.report, SyncReport(tree.fileCount, copied, tree.fileCount, static_cast<int>(tree.removedDirs.size()),
                                     static_cast<int>(tree.removedFiles.size()), 0,
                                     static_cast<int>(tree.removedDirs.size())));
    std::vector<std::string> listed = c.noPath ? tree.copiedNames : tree.copied;
    if (c.noPath && c.addDate) {
        for (std::string& line : listed) line += " 2024/05/01 10:00:00";
    }
    EXPECT_EQ(run.fileList, Lines(listed) + "\r\n" + Lines(tree.removedFiles) + "\r\n" + Lines(tree.removedDirs));

    for (const std::string& src : tree.copied) {
        EXPECT_EQ(TempDir::ReadFile(temp / ("dst" + src.substr((temp / "src").size()))), TempDir::ReadFile(src));
    }
    for (const std::string& rel : tree.unchanged) EXPECT_EQ(TempDir::ReadFile(temp / ("dst/" + rel)), "old copy");
    EXPECT_EQ(TreeOf(temp / "dst"), TreeOf(temp / "src"));
}

INSTANTIATE_TEST_SUITE_P(Lists, FileCopyAcrossFoldersListTest,
                         ::testing::Values(ListCase{"FullPaths", false, false}, ListCase{"NamesWithDates", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The abort is confirmed on entering a folder in the middle. The run stops
// at once: copies not yet begun (or still under way) are dropped, the rest
// is done and counted, nothing after the folder is started, and no work or
// temporary file is left once the run has returned. Which of the copies in
// hand were dropped depends on how busy the machine is; that each is either
// whole and listed or untouched and not counted does not.
TEST(FileCopyAcrossFoldersTest, ConfirmedAbortFinishesTheWorkInHandAndStartsNoMore) {
    TempDir temp;
    ManyFolderTree tree(temp, 12, 6);
    Cls_FileCopy job;
    FakeProgressBox box;
    const std::string stopAt = temp / "src/d07";
    box.onPump = [&](const std::string& shown) {
        if (shown == temp / "src/d06/e1/f005.txt") job.setIsAbort(true);
    };
    ScriptedMessageBoxBackend boxes;
    boxes.QueueAnswer(MsgAnswer::Yes);
    const JobResult run = RunJob(job, SyncOptions(temp), {.showControl = &box});
    ASSERT_FALSE(run.succeeded);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "処理を中断しますか？");
    EXPECT_EQ(box.texts.back(), stopAt);
    const auto before = [&](const std::string& line) { return line.find("/d07") == std::string::npos &&
                                                              line.find("/d08") == std::string::npos &&
                                                              line.find("/d09") == std::string::npos &&
                                                              line.find("/d1") == std::string::npos; };
    std::vector<std::string> copied, removedFiles, removedDirs;
    std::copy_if(tree.copied.begin(), tree.copied.end(), std::back_inserter(copied), before);
    std::copy_if(tree.removedFiles.begin(), tree.removedFiles.end(), std::back_inserter(removedFiles), before);
    std::copy_if(tree.removedDirs.begin(), tree.removedDirs.end(), std::back_inserter(removedDirs), before);
    ASSERT_LT(copied.size(), tree.copied.size());
    // The listed copies: those before the folder, in walk order, each whole;
    // every other one before it still holds its old copy.
    std::vector<std::string> listed;
    for (const std::string& src : copied) {
        const std::string dst = temp / ("dst" + src.substr((temp / "src").size()));
        if (run.fileList.find(src + "\r\n") == std::string::npos) {
            EXPECT_EQ(TempDir::ReadFile(dst), "old copy") << src << " was not listed but changed";
            continue;
        }
        listed.push_back(src);
        EXPECT_EQ(TempDir::ReadFile(dst), TempDir::ReadFile(src)) << src;
    }
    EXPECT_EQ(run.fileList, Lines(listed) + "\r\n" + Lines(removedFiles) + "\r\n" + Lines(removedDirs));
    const int walked = 7 * 3 * 6;
    const int dropped = static_cast<int>(copied.size() - listed.size());
    EXPECT_EQ(run.report, SyncReport(walked - dropped, static_cast<int>(listed.size()), walked,
                                     static_cast<int>(removedDirs.size()), static_cast<int>(removedFiles.size()), 0,
                                     static_cast<int>(removedDirs.size())));
    EXPECT_TRUE(TemporaryFilesUnder(temp / "dst").empty());
    // What the report does not list was not touched.
    EXPECT_EQ(TempDir::ReadFile(temp / "dst/d07/f000.txt"), "old copy");
    EXPECT_TRUE(temp.Exists("dst/d07/orphan-a.dat"));
    EXPECT_TRUE(temp.Exists("dst/d09/gone/inside.txt"));
    EXPECT_FALSE(temp.Exists("dst/d06/e1/orphan-b.dat"));
}

// Files that cannot be copied (the destination holds a folder of their
// name) in many folders: one box each, in the order of the walk.
TEST(FileCopyAcrossFoldersTest, ErrorBoxesComeInWalkOrderAcrossFolders) {
    TempDir temp;
    ManyFolderTree tree(temp, 20, 4);
    std::vector<std::string> blocked;
    for (int d = 0; d < 20; d += 3) {
        for (const std::string folder : {"", "/e1"}) {
            const std::string rel = ManyFolderTree::Name("d", d, 2) + folder + "/f000.txt";
            fs::remove(temp / ("dst/" + rel));
            temp.WriteFile("dst/" + rel + "/inside", "a folder where the copy goes");
            blocked.push_back(temp / ("src/" + rel));
        }
    }
    ScriptedMessageBoxBackend boxes;
    const JobResult run = RunJob(SyncOptions(temp));
    EXPECT_FALSE(run.succeeded);

    ASSERT_EQ(boxes.Boxes().size(), blocked.size());
    for (std::size_t i = 0; i < blocked.size(); ++i) {
        EXPECT_EQ(boxes.Boxes()[i].title, RuntimeErrorTitle) << i;
        EXPECT_NE(boxes.Boxes()[i].prompt.find(blocked[i]), std::string::npos) << i << ": " << boxes.Boxes()[i].prompt;
    }
    const int copied = static_cast<int>(tree.copied.size() - blocked.size());
    const int selected = tree.fileCount - static_cast<int>(blocked.size());
    EXPECT_EQ(run.report, SyncReport(selected, copied, tree.fileCount, static_cast<int>(tree.removedDirs.size()),
                                     static_cast<int>(tree.removedFiles.size()), 0,
                                     static_cast<int>(tree.removedDirs.size())) +
                              FailureSection(static_cast<int>(blocked.size()), 0, 0, 0));
    EXPECT_TRUE(TemporaryFilesUnder(temp / "dst").empty());
}

}  // namespace
