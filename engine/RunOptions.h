#pragma once

#include <optional>
#include <string>
#include <vector>

// Every setting of one backup run, as one value. The fixed setters of
// Cls_FileCopy write into it; a caller may also fill it whole and hand it
// over with Cls_FileCopy::SetOptions. Nothing here is read from disk.
struct RunOptions {
    std::string source;       // PathFrom
    std::string destination;  // PathTo
    std::string settingName;  // FileName: the saved setting the run comes from

    bool showMessages = false;  // MsgDisplayFlg: failures are shown as they are applied
    bool newerOnly = false;     // IsNewDate: a file is copied only when newer than its copy
    bool listWithDates = false;  // FileListAddDate: a names-only list adds each file's time

    // The modified-date window: each bound as "yyyy/mm/dd hh:mm:ss" (made by
    // DateBoundText from what the user typed), none when not set.
    std::optional<std::string> newerThan;  // setFilter_SetDateIsNewerThanFileDate(Time)
    std::optional<std::string> sameDay;    // setFilter_SetDateEqualsFileDate(Time)
    std::optional<std::string> olderThan;  // setFilter_SetDateIsOlderThanFileDate(Time)

    bool listOnly = false;   // IsNoCopy: decide and list, copy nothing
    bool namesOnly = false;  // IsNoPath: the file list shows names, not paths

    // The folder names and file-name endings of the filter, each at most
    // once (letter case ignored), and whether they are left out (true) or
    // are the only ones taken (false).
    std::vector<std::string> folders;  // setFilter_AddFolder
    std::vector<std::string> endings;  // setFilter_AddExtension
    bool excludeFolders = true;        // IsLimit_Folder
    bool excludeEndings = true;        // IsLimit_Extension

    bool topFolderOnly = true;    // IsNoAnderTheWorld: the sub-folders are not walked
    bool skipReadOnly = true;     // IsWithoutReadOnly: a read-only copy is not written over
    bool mirror = false;          // IsSynchronized: destination-only entries are removed
    bool dryRun = false;          // changes nothing, reports what a run would do
    // Compares each selected file with its copy instead of copying it, and
    // lists destination-only entries instead of removing them; always with
    // dryRun, so nothing of a run's writing happens (RunSetting::CheckFor).
    bool check = false;
    bool recordPlan = false;      // a real run keeps its plan lines too
    unsigned workerThreads = 0;   // 0: sized to the machine; 1: the caller's thread alone
    bool useTrash = false;        // removals go to the trash
    bool keepOverwritten = false;  // a copy about to be written over goes to the trash first
    // Only these full paths may be removed (what a preview showed); none: every orphan.
    std::optional<std::vector<std::string>> removalAllowList;

    // Adds a folder name or an ending, ignoring an empty one and one that is
    // there already in another letter case.
    void AddFolder(const std::string& name) { AddOnce(folders, name); }
    void AddEnding(const std::string& ending) { AddOnce(endings, ending); }

    // A bound as the run compares it: the date typed (digits alone are read
    // as yyyymmdd) and the time (hhmmss, or empty for none); none when the
    // date is empty.
    static std::optional<std::string> DateBoundText(const std::string& date, const std::string& time);
    // A lower or upper bound of the window: without a time it reaches from
    // the start of its day, or to its end.
    static std::optional<std::string> NewerThanBound(const std::string& date, const std::string& time) {
        return DateBoundText(date, time.empty() ? "000000" : time);
    }
    static std::optional<std::string> OlderThanBound(const std::string& date, const std::string& time) {
        return DateBoundText(date, time.empty() ? "235959" : time);
    }

    bool operator==(const RunOptions&) const = default;

private:
    static void AddOnce(std::vector<std::string>& list, const std::string& item);
};
