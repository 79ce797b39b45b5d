#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/ChunkedText.h"
#include "engine/EntryRemover.h"
#include "engine/RunOptions.h"
#include "engine/RunTypes.h"

// What the removals of a mirroring run took: the destination-only entries
// themselves and, apart, the contents of the folders among them.
struct RemovalTotals {
    std::int64_t files = 0, folders = 0;  // the entries themselves
    ContentCount inside;                  // what the removed folders held
    std::int64_t trashed = 0;             // entries that went into the trash
    std::int64_t Files() const { return files + inside.files; }
    std::int64_t Folders() const { return folders + inside.folders; }
};

// What a run counts and lists: its counters, the file list, the plan lines,
// the failure lines and the report texts made from them. Written on the
// walk thread only, as outcomes are applied in walk order.
class RunTally {
public:
    explicit RunTally(const RunOptions& options) : options_(options) {}

    // The reason of a failure in words, for the file list: the one table
    // from an errno (or a FolderHandle code) to what a person reads.
    static std::string ReasonText(int error);
    // What the file list says of an error that ended the run.
    static std::string ReasonOf(const std::exception& error);
    static bool IsOutOfMemory(const std::exception& error);

    void CountFiles(std::int32_t files) { allFiles_ += files; }
    void CountNotNewer(std::int32_t files) { notNewer_ += files; }
    // A copied (or, listing, a selected) file: its file-list line and, for
    // the plan, its full path.
    void AddCopied(const std::string& line, const std::string& path);
    // A removed entry, with what went with it.
    void AddRemoved(const std::string& path, bool isFolder, const RemovedContents& removed = {});
    // What went of a folder whose removal failed part way.
    void AddRemovedContents(const ContentCount& inside) { removals_.inside += inside; }
    void AddKept(const std::string& path) { keptFolders_.push_back(path); }
    // A destination file a dry run would write over, keeping nothing of it.
    void AddReplaced(const std::string& path) { plannedReplacements_.push_back(path); }
    void AddPlanLine(const char* label, const std::string& path);
    // A check: files equal to their copies, and each difference (Differs,
    // Missing or Extra) with its line.
    void CountSame(std::int32_t files) { same_ += files; }
    void AddDifference(FileResult::Kind kind, const std::string& path);
    bool HasDifferences() const { return differs_ + missing_ + extra_ > 0; }

    void RecordFailure(FailureKind kind, const std::string& path, int error);
    void RecordFailure(FailureKind kind, const std::string& path, const std::string& reason);
    void CountFailure(FailureKind kind);
    // Makes room for the line of a failure that ends the run, which often
    // comes when there is no memory left to make room.
    void KeepRoomForRunEnd();
    // A failure the run cannot go on from, while `folder` (and in it `name`,
    // when given) was handled: listed in the room kept for it, counted in
    // any case.
    void RecordRunEnd(FailureKind kind, const std::string& folder, const std::string* name,
                      const std::exception& error);

    bool HasFailures() const;
    // Every failure of the run: copies, folders, unread folders, removals, flushes.
    std::int32_t FailureCount() const;
    bool EndedEarly() const { return endedEarly_; }
    void ClearEndedEarly() { endedEarly_ = false; }

    // Selected files: copied (listed) and not newer.
    std::int64_t SelectedCount() const { return std::int64_t{notNewer_} + copied_; }
    const RemovalTotals& Removals() const { return removals_; }
    // One "Failed : " line for each failure, in walk order, each ended with CR LF.
    const std::string& FailureLines() const { return failedText_; }

    std::string CopyReport() const;
    std::string ListReport() const;
    std::string FileList() const;
    // A check's report, and its list: one line per difference in walk
    // order, then the failures; empty when there is neither.
    std::string CheckReport() const;
    std::string CheckList() const;
    const std::string& PlanText() const { return planText_; }
    const std::vector<std::string>& PlannedFileRemovals() const { return plannedFileRemovals_; }
    const std::vector<std::string>& PlannedFolderRemovals() const { return plannedFolderRemovals_; }
    const std::vector<std::string>& KeptFolders() const { return keptFolders_; }
    const std::vector<std::string>& PlannedReplacements() const { return plannedReplacements_; }

private:
    std::string FailureSection() const;
    std::string RemovalSection() const;
    std::string CheckFailureSection() const;

    const RunOptions& options_;
    std::int32_t copied_ = 0;
    std::int32_t allFiles_ = 0;
    std::int32_t notNewer_ = 0;
    RemovalTotals removals_;
    ChunkedText fileList_;
    ChunkedText removedFilesText_;
    ChunkedText removedFoldersText_;
    // Failures of the run, in walk order.
    std::int32_t failedCopies_ = 0;
    std::int32_t failedFolders_ = 0;
    std::int32_t unreadFolders_ = 0;
    std::int32_t failedRemovals_ = 0;
    std::int32_t unflushed_ = 0;  // flushes of the destination that failed
    std::string failedText_;      // one "Failed : " line per failure
    std::string runEndPath_, runEndShown_;
    bool endedEarly_ = false;
    std::string planText_;  // one line per decision
    std::vector<std::string> plannedFileRemovals_;
    std::vector<std::string> plannedFolderRemovals_;
    std::vector<std::string> keptFolders_;
    std::vector<std::string> plannedReplacements_;
    // A check's findings.
    std::int32_t same_ = 0;
    std::int32_t differs_ = 0;
    std::int32_t missing_ = 0;
    std::int32_t extra_ = 0;
    ChunkedText differences_;
};
