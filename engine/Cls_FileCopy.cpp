/*
 * Collects the settings of a backup run, hands them to a CopyRun and keeps what it leaves behind.
 * The setters mostly write into one RunOptions value, the run fills the tally and the figures, and
 * the report getters read that tally. Settings therefore have to be in place before the run
 * starts, and reports describe a run only after it has ended.
 */
#include "engine/Cls_FileCopy.h"

#include "engine/CopyRun.h"

Cls_FileCopy::Cls_FileCopy() = default;

Cls_FileCopy::~Cls_FileCopy() = default;

// ---- configuration ----

void Cls_FileCopy::setProp_PathFrom(const std::string& vData) { Settings.source = vData; }
void Cls_FileCopy::setProp_PathTo(const std::string& vData) { Settings.destination = vData; }
void Cls_FileCopy::setProp_FileName(const std::string& vData) { Settings.settingName = vData; }
void Cls_FileCopy::MsgDisplayFlg_Prop(bool vData) { Settings.showMessages = vData; }
bool Cls_FileCopy::MsgDisplayFlg_Prop() const { return Settings.showMessages; }
void Cls_FileCopy::setFilter_IsNewDate(bool vData) { Settings.newerOnly = vData; }
void Cls_FileCopy::setFilter_FileListAddDate(bool vData) { Settings.listWithDates = vData; }

// A date alone reaches from the start of its day (newer than) or to its end
// (the same day, older than).
void Cls_FileCopy::setFilter_SetDateIsNewerThanFileDate(const std::string& vData) {
    // The time part is six digits, hours, minutes and seconds, so "000000" is midnight at the
    // start of the day and "235959" below is its last second.
    Settings.newerThan = RunOptions::DateBoundText(vData, "000000");
}
void Cls_FileCopy::setFilter_SetDateIsNewerThanFileDateTime(const std::string& vData, const std::string& vMore) {
    Settings.newerThan = RunOptions::NewerThanBound(vData, vMore);
}
void Cls_FileCopy::setFilter_SetDateEqualsFileDate(const std::string& vData) {
    Settings.sameDay = RunOptions::DateBoundText(vData, "235959");
}
void Cls_FileCopy::setFilter_SetDateEqualsFileDateTime(const std::string& vData, const std::string& vMore) {
    Settings.sameDay = RunOptions::DateBoundText(vData, vMore);
}
void Cls_FileCopy::setFilter_SetDateIsOlderThanFileDate(const std::string& vData) {
    Settings.olderThan = RunOptions::DateBoundText(vData, "235959");
}
void Cls_FileCopy::setFilter_SetDateIsOlderThanFileDateTime(const std::string& vData, const std::string& vMore) {
    Settings.olderThan = RunOptions::OlderThanBound(vData, vMore);
}

void Cls_FileCopy::setIsNoCopy(bool vData) { Settings.listOnly = vData; }
void Cls_FileCopy::setIsNoPath(bool vData) { Settings.namesOnly = vData; }
void Cls_FileCopy::setIsLimit_Folder(bool vData) { Settings.excludeFolders = vData; }
void Cls_FileCopy::setIsLimit_Extension(bool vData) { Settings.excludeEndings = vData; }
void Cls_FileCopy::setIsNoAnderTheWorld(bool vData) { Settings.topFolderOnly = vData; }
void Cls_FileCopy::setIsWithoutReadOnly(bool vData) { Settings.skipReadOnly = vData; }
void Cls_FileCopy::setIsSynchronized(bool vData) { Settings.mirror = vData; }
// This flag is not part of Settings but is the one OwnObserver was built with. SetOptions leaves
// it alone, and it can be set while a run is under way.
void Cls_FileCopy::setIsAbort(bool vData) { IsAbort = vData; }
void Cls_FileCopy::setIsDryRun(bool vData) { Settings.dryRun = vData; }
void Cls_FileCopy::setIsRecordPlan(bool vData) { Settings.recordPlan = vData; }
void Cls_FileCopy::setWorkerThreads(unsigned vData) { Settings.workerThreads = vData; }
void Cls_FileCopy::setIsUseTrash(bool vData) { Settings.useTrash = vData; }
void Cls_FileCopy::setIsKeepOverwritten(bool vData) { Settings.keepOverwritten = vData; }
void Cls_FileCopy::setRemovalAllowList(const std::vector<std::string>& vData) { Settings.removalAllowList = vData; }
void Cls_FileCopy::setFilter_AddExtension(const std::string& vData) { Settings.AddEnding(vData); }
void Cls_FileCopy::setFilter_AddFolder(const std::string& vData) { Settings.AddFolder(vData); }
// Replaces the whole value, so anything set earlier, including added endings and folders, is lost
// unless `options` carries it. Call single setters after this one, not before.
void Cls_FileCopy::SetOptions(const RunOptions& options) { Settings = options; }

// Reaches only the built-in observer. When SetObserver has installed another, the run is given
// that one and this text box is not used.
void Cls_FileCopy::SetShowControl(ProgressTextBox* TxtA_Item) { OwnObserver.SetControl(TxtA_Item); }

bool Cls_FileCopy::PFncBln_FirstInit() {
    IsInitialised = true;
    return true;
}

// ---- run ----

bool Cls_FileCopy::PFncBln_FileCopy_withCreateFolder() {
    // The run object lives only for this call. Tally and Figures are members, so the reports and
    // final figures outlast it.
    CopyRun run(Settings, Tally, Figures);
    // Cleared first, so that WasAborted does not answer for an earlier run while this one is going
    // on.
    Aborted = false;
    const bool succeeded = run.Run(Observer ? *Observer : OwnObserver);
    // Copied out before `run` is destroyed at the end of this method.
    RefusalReason = run.RefusalReason();
    Aborted = run.Aborted();
    return succeeded;
}

bool Cls_FileCopy::HasFailures() const { return Tally.HasFailures(); }

// ---- reports ----

std::string Cls_FileCopy::GetStr_Report() const { return Tally.CopyReport(); }

// Returned by value, like the copy report and the file list, so the caller's text stays as it is
// when a later run changes the tally. Getters that return references give no such independence.
std::string Cls_FileCopy::GetStr_Reportリスト作成() const { return Tally.ListReport(); }

std::string Cls_FileCopy::getReport_FileList() const { return Tally.FileList(); }
