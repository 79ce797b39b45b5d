#pragma once

// Shared helpers of the copy-job tests: real trees under a TempDir, file
// times in local time, a progress box whose event pump can act on the job,
// and the report texts as a run must write them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/mdl_ErrorFunction.h"
#include "engine/Cls_FileCopy.h"
#include "app/ProgressTextBox.h"
#include "support/FileSystemFixture.h"
#include "support/JobRun.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"

namespace filecopytest {

namespace fs = std::filesystem;

// The shared helpers of every test (trees, modes, children as nobody, one
// run from a RunOptions) go with the copy-job tests' own.
using namespace fstest;
using namespace jobtest;

// Sets a file's last-modified time to a local date and time.
inline void SetLocalTime(const std::string& path, int y, int mo, int d, int h, int mi, int s, long nanos = 0) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = -1;
    fstest::SetMtime(path, static_cast<long>(std::mktime(&t)), nanos);
}

// Every entry below `root` as a sorted list of relative paths (folders end
// in "/", links in "@"), so a whole tree compares in one expectation.
inline std::vector<std::string> TreeOf(const std::string& root) {
    std::vector<std::string> entries;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(root, error))) return entries;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        std::string relative = it->path().lexically_relative(root).string();
        if (it->is_symlink()) relative += "@";
        else if (it->is_directory()) relative += "/";
        entries.push_back(relative);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Records every text the job shows; `onPump` runs in the event pump.
class FakeProgressBox : public ProgressTextBox {
public:
    void SetText(const std::string& text) override {
        texts.push_back(text);
        current = text;
    }
    void ProcessPendingEvents() override {
        ++pumps;
        if (onPump) onPump(current);
    }

    std::vector<std::string> texts;
    std::string current;
    int pumps = 0;
    std::function<void(const std::string&)> onPump;
};

// The expected file-list text: each line ended with CR LF.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The copy-run report as it must read, byte for byte.
inline std::string CopyReport(int selected, int copied, int all) {
    return "コピーを終えました。\r\n"
           "-------------------------------------------------\r\n"
           "条件選定対象のファイル数：【 " + std::to_string(selected) + " 】\r\n"
           "コピーしたファイルの数　：【 " + std::to_string(copied) + " 】\r\n"
           "指定ディレクトリ配下の全ファイル数：【 " + std::to_string(all) + " 】\r\n";
}

// Where the removals of a mirroring run went, as its report says.
enum class RemovedInto { ForGood, Trash, None };

// `removedDirs` and `removedFiles` are the destination-only entries
// themselves; `insideDirs` and `insideFiles` what the removed folders held.
inline std::string SyncReport(int selected, int copied, int all, int removedDirs, int removedFiles,
                              int insideDirs = 0, int insideFiles = 0, RemovedInto into = RemovedInto::ForGood) {
    std::string report = CopyReport(selected, copied, all) +
                         "\r\n\r\n"
                         "コピー元に無く、コピー先だけにあるディレクトリとファイルを削除しました。\r\n"
                         "-------------------------------------------------\r\n"
                         "削除したディレクトリの数：【 " + std::to_string(removedDirs + insideDirs) + " 】\r\n"
                         "削除したファイルの数：【 " + std::to_string(removedFiles + insideFiles) + " 】\r\n";
    if (insideDirs + insideFiles > 0) {
        report += "（削除したディレクトリの中にあったディレクトリ " + std::to_string(insideDirs) + " 個とファイル " +
                  std::to_string(insideFiles) + " 個を含みます。）\r\n";
    }
    if (removedDirs + removedFiles == 0 || into == RemovedInto::None) return report;
    return report + (into == RemovedInto::Trash ? "削除したものはごみ箱へ移動しました。\r\n"
                                                : "ごみ箱を使わず、完全に削除しました。\r\n");
}

inline std::string ListReport(int selected, int listed, int all) {
    return "ファイルリストを作成しました。\r\n"
           "-------------------------------------------------\r\n"
           "条件選定対象のファイル数：【 " + std::to_string(selected) + " 】\r\n"
           "対象となったファイルの数：【 " + std::to_string(listed) + " 】\r\n"
           "\r\n"
           "指定ディレクトリ配下の全ファイル数：【 " + std::to_string(all) + " 】\r\n";
}

// The section a report ends with when the run had failures.
inline std::string FailureSection(int copies, int folders, int unread, int removals) {
    return "\r\n\r\n"
           "処理できなかったファイルとディレクトリがあります。\r\n"
           "-------------------------------------------------\r\n"
           "コピーできなかったファイルの数：【 " + std::to_string(copies) + " 】\r\n"
           "作成できなかったディレクトリの数：【 " + std::to_string(folders) + " 】\r\n"
           "読み取れなかったディレクトリの数：【 " + std::to_string(unread) + " 】\r\n"
           "削除できなかったファイルとディレクトリの数：【 " + std::to_string(removals) + " 】\r\n";
}

// One line of the file list's failure section.
inline std::string FailedLine(const std::string& path, const std::string& reason) {
    return "Failed : " + path + " (" + reason + ")";
}

}  // namespace filecopytest
