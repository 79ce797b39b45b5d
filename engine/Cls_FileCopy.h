#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/FaceObserver.h"
#include "engine/RunOptions.h"
#include "engine/RunProgress.h"
#include "engine/RunTally.h"

class ProgressTextBox;
class RunObserver;

// One backup run: copies the selected files of a source tree to the same
// relative places under a destination tree, optionally mirrors removals, and
// keeps counters and report texts. Configure it with the setters, run it once
// with PFncBln_FileCopy_withCreateFolder, then read the reports.
class Cls_FileCopy {
public:
    Cls_FileCopy();
    ~Cls_FileCopy();
    Cls_FileCopy(const Cls_FileCopy&) = delete;
    Cls_FileCopy& operator=(const Cls_FileCopy&) = delete;

    void setProp_PathFrom(const std::string& vData);
    void setProp_PathTo(const std::string& vData);
    void setProp_FileName(const std::string& vData);
    void MsgDisplayFlg_Prop(bool vData);
    bool MsgDisplayFlg_Prop() const;
    void setFilter_IsNewDate(bool vData);
    void setFilter_FileListAddDate(bool vData);
    void setFilter_SetDateIsNewerThanFileDate(const std::string& vData);
    void setFilter_SetDateIsNewerThanFileDateTime(const std::string& vData, const std::string& vMore);
    void setFilter_SetDateEqualsFileDate(const std::string& vData);
    void setFilter_SetDateEqualsFileDateTime(const std::string& vData, const std::string& vMore);
    void setFilter_SetDateIsOlderThanFileDate(const std::string& vData);
    void setFilter_SetDateIsOlderThanFileDateTime(const std::string& vData, const std::string& vMore);
    void setIsNoCopy(bool vData);
    void setIsNoPath(bool vData);
    void setIsLimit_Folder(bool vData);
    void setIsLimit_Extension(bool vData);
    void setIsNoAnderTheWorld(bool vData);
    void setIsWithoutReadOnly(bool vData);
    void setIsSynchronized(bool vData);
    // May be called while the run is in progress (from an event handler that
    // runs while the job yields in ShowProgress).
    void setIsAbort(bool vData);
    void SetShowControl(ProgressTextBox* TxtA_Item);
    void setFilter_AddExtension(const std::string& vData);
    void setFilter_AddFolder(const std::string& vData);
    std::string getReport_FileList() const;
    bool PFncBln_FirstInit();
    bool PFncBln_FileCopy_withCreateFolder();
    std::string GetStr_Report() const;
    std::string GetStr_Reportリスト作成() const;
    // After a check (options made by RunSetting::CheckFor): its report, its
    // list of differences and failures (empty when there are none), and
    // whether any file differs, has no copy or, synchronizing, the
    // destination holds something the source does not.
    std::string GetStr_CheckReport() const { return Tally.CheckReport(); }
    std::string getReport_CheckList() const { return Tally.CheckList(); }
    bool HasDifferences() const { return Tally.HasDifferences(); }

    // Why the last run was refused before it touched anything (source and
    // destination are one folder, the source lies inside the destination of a
    // mirroring run, ...); empty when the run was not refused.
    const std::string& GetStr_RefusalReason() const { return RefusalReason; }
    // Whether anything the run should have done failed (a copy, a folder, a
    // listing, a removal); the run then returns false and the reports end
    // with the failures.
    bool HasFailures() const;
    // How many things of the last run failed (the counts of its failure section).
    std::int32_t GetFailureCount() const { return Tally.FailureCount(); }
    // A dry run walks and decides as a real run does, changes nothing on
    // disk, and reports what the real run would have done.
    void setIsDryRun(bool vData);
    // Worker threads of a run: 0 (the default) sizes them to the machine, 1
    // does everything on the caller's thread.
    void setWorkerThreads(unsigned vData);
    // A real run keeps the plan lines only when asked (a dry run always does).
    void setIsRecordPlan(bool vData);
    // One line per decision of the run, in walk order: "Copy : ", "Remove : "
    // or "RemDir : " and the shown path, each ended with CR LF.
    const std::string& getReport_Plan() const { return Tally.PlanText(); }
    // The destination entries the run removed (a dry run: would remove), as
    // the bytes of their full paths, files and folders apart.
    const std::vector<std::string>& GetPlannedFileRemovals() const { return Tally.PlannedFileRemovals(); }
    const std::vector<std::string>& GetPlannedFolderRemovals() const { return Tally.PlannedFolderRemovals(); }
    // The destination-only entries the run left (a dry run: would leave)
    // because a file system is mounted on or inside them, as full paths.
    const std::vector<std::string>& GetKeptFolders() const { return Tally.KeptFolders(); }
    // The destination files a dry run would write over without keeping
    // them (the copies written over do not go to the trash), as full paths.
    const std::vector<std::string>& GetPlannedReplacements() const { return Tally.PlannedReplacements(); }
    // What the removals took (a dry run: would take), the contents of
    // removed folders counted apart, and how many entries went into the trash.
    const RemovalTotals& GetRemovalTotals() const { return Tally.Removals(); }
    // The files the last run selected: copied (listed) and not newer.
    std::int64_t GetLng_SelectedCount() const { return Tally.SelectedCount(); }
    // One "Failed : " line for each failure of the run, ended with CR LF.
    const std::string& GetStr_FailureLines() const { return Tally.FailureLines(); }
    // Limits the removals of a mirroring run to these full paths (what a
    // preview showed); any other orphan stays. Without it every orphan goes.
    void setRemovalAllowList(const std::vector<std::string>& vData);
    // Removals go to the desktop trash instead of being deleted for good.
    void setIsUseTrash(bool vData);
    // A copy the run writes over goes to the desktop trash just before the
    // new one takes its name.
    void setIsKeepOverwritten(bool vData);
    // Whether the last run ended because the user confirmed the abort question.
    bool WasAborted() const { return Aborted; }
    // Whether the last run ended before its end because of a failure it
    // could not go on from (out of memory): its counts then stop where it did.
    bool EndedEarly() const { return Tally.EndedEarly(); }

    // Every setting at once, in place of the setters above; the run takes
    // them as they are when it starts.
    void SetOptions(const RunOptions& options);
    const RunOptions& Options() const { return Settings; }
    // Who hears of the run's progress and answers its questions; none (the
    // default): the text box of SetShowControl, the flag of setIsAbort and
    // the installed message boxes.
    void SetObserver(RunObserver* observer) { Observer = observer; }
    // The figures of the run, as its observer follows them; after the run,
    // its final ones.
    const RunProgress& Progress() const { return Figures; }
    // The number of files a preview of this very run walked: the total
    // shown until the run's own walk is through.
    void ExpectFiles(std::uint64_t files) { Figures.ExpectFiles(files); }

private:
    RunOptions Settings;
    bool IsAbort = false;
    bool IsInitialised = false;
    FaceObserver OwnObserver{IsAbort};
    RunObserver* Observer = nullptr;
    RunTally Tally{Settings};
    RunProgress Figures;
    // Of the last run.
    std::string RefusalReason;
    bool Aborted = false;
};
