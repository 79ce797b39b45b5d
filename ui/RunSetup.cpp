/*
 * Copies preferences and filter settings into the objects a run uses. PrepareStartupFilter fills a
 * filter from the saved status; ApplyFilter and ApplyRun then call different setters of a job, and
 * neither starts it.
 */
#include "ui/RunSetup.h"

#include <exception>

#include "app/mdl_ErrorFunction.h"
#include "engine/Cls_FileCopy.h"
#include "storage/Cls_LimitItem.h"
#include "storage/Cls_MyStatus.h"
#include "ui/Frm_LimitFile.h"

void RunSetup::PrepareStartupFilter(Cls_LimitItem& filter, const Cls_MyStatus& status, QWidget* dialogParent) {
    filter.SetStartDateToday(status.DefaultToday());
    filter.SetIsSubDir(status.DefaultSubFolder());
    if (!status.DefaultSetting()) return;
    try {
        Frm_LimitFile dialog(dialogParent);
        // The dialog gets a pointer to the caller's filter, so the preset works on that object and
        // not on a copy.
        dialog.SetLimitItem(&filter);
        dialog.SetDefaultSetting(status.SettingString());
        (void)dialog.isCancel();
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
    } catch (const std::exception& error) {
        // Other standard exceptions are wrapped so that they are shown the same way instead of
        // reaching the caller.
        ShowRuntimeError(RuntimeError(RuntimeError::InvalidArgument, error.what(), "ApplyDefaultFilter"));
    }
}

void RunSetup::ApplyFilter(Cls_FileCopy& job, const Cls_LimitItem& filter, ProgressTextBox* progress) {
    // With the date switch off neither bound is set here, so a job used before is not cleared of
    // its bounds by this call.
    if (filter.IsDate()) {
        job.setFilter_SetDateIsNewerThanFileDateTime(filter.GetStartDate(), filter.GetStartTime());
        job.setFilter_SetDateIsOlderThanFileDateTime(filter.GetLimitDate(), filter.GetLimitTime());
    }
    job.setIsNoPath(false);
    job.setIsWithoutReadOnly(false);
    job.setIsSynchronized(filter.IsSync());
    job.setIsLimit_Folder(filter.IsLimitDir());
    // The job's flag has the opposite sense: sub-folders wanted means false here.
    job.setIsNoAnderTheWorld(!filter.IsSubDir());
    // The count serves as the last index, hence <=: 2 reads items 0, 1 and 2, and -1 reads none.
    for (int index = 0; index <= filter.GetSettingCountDirectory(); ++index) {
        job.setFilter_AddFolder(filter.Directory(index));
    }
    job.setIsLimit_Extension(filter.IsLimitExt());
    for (int index = 0; index <= filter.GetSettingCountExtention(); ++index) {
        job.setFilter_AddExtension(filter.Extention(index));
    }
    job.SetShowControl(progress);
}

void RunSetup::ApplyRun(Cls_FileCopy& job, const std::string& source, const std::string& destination,
                        const Cls_MyStatus& status) {
    job.MsgDisplayFlg_Prop(false);
    job.setProp_PathFrom(source);
    job.setProp_PathTo(destination);
    job.setIsNoCopy(false);
    job.setFilter_IsNewDate(status.DateCheckCopy());
    job.setFilter_FileListAddDate(false);
    job.setIsUseTrash(status.DeleteToTrash());
}
