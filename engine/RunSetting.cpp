/*
 * Builds the RunOptions value that a run or a check starts from. The OptionsFor that takes the two
 * switches fills a fresh value from the filter, and the one that takes the preferences calls it
 * and then replaces one field of the result. CheckFor works on a copy of finished options, so the
 * caller's run stays as it was.
 */
#include "engine/RunSetting.h"

#include "storage/Cls_LimitItem.h"
#include "storage/Cls_MyStatus.h"

RunOptions RunSetting::OptionsFor(const std::string& source, const std::string& destination, bool dateCheck,
                                  bool toTrash, const Cls_LimitItem& filter) {
    RunOptions options;
    options.source = source;
    options.destination = destination;
    options.showMessages = false;
    options.listOnly = false;
    options.newerOnly = dateCheck;
    options.listWithDates = false;
    options.useTrash = toTrash;
    options.keepOverwritten = toTrash;
    // With the switch off both bounds stay unset. With it on, an empty date still gives no bound,
    // and a start date "20240105" without a time becomes "2024/01/05 00:00:00".
    if (filter.IsDate()) {
        options.newerThan = RunOptions::NewerThanBound(filter.GetStartDate(), filter.GetStartTime());
        options.olderThan = RunOptions::OlderThanBound(filter.GetLimitDate(), filter.GetLimitTime());
    }
    options.namesOnly = false;
    options.skipReadOnly = false;
    options.mirror = filter.IsSync();
    options.excludeFolders = filter.IsLimitDir();
    options.topFolderOnly = !filter.IsSubDir();
    // The index equal to the returned figure is read too, so a figure of 0 still reads entry 0.
    // AddFolder drops empty names and repeats.
    for (int index = 0; index <= filter.GetSettingCountDirectory(); ++index) options.AddFolder(filter.Directory(index));
    options.excludeEndings = filter.IsLimitExt();
    for (int index = 0; index <= filter.GetSettingCountExtention(); ++index) options.AddEnding(filter.Extention(index));
    return options;
}

RunOptions RunSetting::CheckFor(const RunOptions& run) {
    RunOptions options = run;
    options.check = true;
    options.dryRun = true;
    options.newerOnly = false;
    options.listOnly = false;
    options.namesOnly = false;
    options.listWithDates = false;
    options.recordPlan = false;
    options.useTrash = false;
    // A list from a preview would narrow the removals to what it showed; without one, every orphan
    // is in question.
    options.removalAllowList.reset();
    return options;
}

RunOptions RunSetting::OptionsFor(const std::string& source, const std::string& destination, const Cls_MyStatus& status,
                                  const Cls_LimitItem& filter) {
    RunOptions options = OptionsFor(source, destination, status.DateCheckCopy(), status.DeleteToTrash(), filter);
    // Must follow the call above, which sets this field from the same switch as `useTrash`.
    options.keepOverwritten = status.KeepOverwritten();
    return options;
}
