#pragma once

// One run of the copy job from a whole RunOptions, and what the run left to
// look at. A test sets only the settings it is about; everything else keeps
// the job's defaults.

#include <string>
#include <vector>

#include "engine/Cls_FileCopy.h"
#include "engine/RunOptions.h"

class ProgressTextBox;
class RunObserver;

namespace jobtest {

// What a run takes beside its settings: a progress box for the job's own
// observer, or an observer of the test's in its place.
struct RunHooks {
    ProgressTextBox* showControl = nullptr;
    RunObserver* observer = nullptr;
};

// Everything a test reads of a finished run, taken from the job at its end.
struct JobResult {
    bool succeeded = false;  // what PFncBln_FileCopy_withCreateFolder returned
    bool hasFailures = false;
    bool aborted = false;
    bool endedEarly = false;
    std::string report;      // GetStr_Report
    std::string listReport;  // GetStr_Reportリスト作成
    std::string fileList;
    std::string plan;
    std::string refusal;
    std::vector<std::string> plannedFileRemovals;
    std::vector<std::string> plannedFolderRemovals;
    std::vector<std::string> keptFolders;
};

// The default settings with the two roots filled in.
inline RunOptions OptionsFor(const std::string& source, const std::string& destination) {
    RunOptions options;
    options.source = source;
    options.destination = destination;
    return options;
}

// Runs `job` with `options`: for a test that acts on the job while it runs
// (an abort) or runs one job again (counts add up over its runs).
inline JobResult RunJob(Cls_FileCopy& job, const RunOptions& options, const RunHooks& hooks = {}) {
    job.SetOptions(options);
    if (hooks.showControl != nullptr) job.SetShowControl(hooks.showControl);
    if (hooks.observer != nullptr) job.SetObserver(hooks.observer);
    JobResult result;
    result.succeeded = job.PFncBln_FileCopy_withCreateFolder();
    result.hasFailures = job.HasFailures();
    result.aborted = job.WasAborted();
    result.endedEarly = job.EndedEarly();
    result.report = job.GetStr_Report();
    result.listReport = job.GetStr_Reportリスト作成();
    result.fileList = job.getReport_FileList();
    result.plan = job.getReport_Plan();
    result.refusal = job.GetStr_RefusalReason();
    result.plannedFileRemovals = job.GetPlannedFileRemovals();
    result.plannedFolderRemovals = job.GetPlannedFolderRemovals();
    result.keptFolders = job.GetKeptFolders();
    return result;
}

// Runs a job of its own with `options`.
inline JobResult RunJob(const RunOptions& options, const RunHooks& hooks = {}) {
    Cls_FileCopy job;
    return RunJob(job, options, hooks);
}

}  // namespace jobtest
