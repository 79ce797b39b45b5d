// The options of a run built from the filter and the preferences, against
// the fixed face's setters driven as the window has always driven them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Cls_FileCopy.h"
#include "engine/RunSetting.h"
#include "storage/Cls_LimitItem.h"
#include "storage/Cls_MyStatus.h"

namespace {

// The window's set-up of a job through the setters, one by one.
RunOptions ThroughTheSetters(const std::string& source, const std::string& destination, bool dateCheck, bool toTrash,
                             const Cls_LimitItem& filter) {
    Cls_FileCopy job;
    // The bounds are handed over only with the date switch on, so that dates left in a
    // switched-off filter do not reach the options.
    if (filter.IsDate()) {
        job.setFilter_SetDateIsNewerThanFileDateTime(filter.GetStartDate(), filter.GetStartTime());
        job.setFilter_SetDateIsOlderThanFileDateTime(filter.GetLimitDate(), filter.GetLimitTime());
    }
    job.setIsNoPath(false);
    job.setIsWithoutReadOnly(false);
    job.setIsSynchronized(filter.IsSync());
    job.setIsLimit_Folder(filter.IsLimitDir());
    // The two switches have opposite senses: the filter says whether subfolders are included, the
    // job whether they are left out.
    job.setIsNoAnderTheWorld(!filter.IsSubDir());
    // The value of the count getter is used as the last index, which is why the loop includes it;
    // the endings below are walked in the same way.
    for (int index = 0; index <= filter.GetSettingCountDirectory(); ++index) job.setFilter_AddFolder(filter.Directory(index));
    job.setIsLimit_Extension(filter.IsLimitExt());
    for (int index = 0; index <= filter.GetSettingCountExtention(); ++index) {
        job.setFilter_AddExtension(filter.Extention(index));
    }
    job.MsgDisplayFlg_Prop(false);
    job.setProp_PathFrom(source);
    job.setProp_PathTo(destination);
    job.setIsNoCopy(false);
    job.setFilter_IsNewDate(dateCheck);
    job.setFilter_FileListAddDate(false);
    job.setIsUseTrash(toTrash);
    // One flag feeds both trash settings here, matching the OptionsFor overload that takes a
    // single toTrash. The preferences can set them apart, which RunSettingTrashTest covers.
    job.setIsKeepOverwritten(toTrash);
    return job.Options();
}

// Dates and times are kept as the text that goes into the filter, so a case can hold blank or
// shortened entries. The expected options are not part of a case; they come from
// ThroughTheSetters.
struct FilterCase {
    const char* name;
    bool isDate, isSync, isSubDir, excludeFolders, excludeEndings, dateCheck, toTrash;
    const char* startDate;
    const char* startTime;
    const char* limitDate;
    const char* limitTime;
    std::vector<std::string> folders;
    std::vector<std::string> endings;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class RunSettingTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(RunSettingTest, GivesWhatTheSettersGive) {
    const FilterCase& c = GetParam();
    Cls_LimitItem filter;
    filter.SetIsDate(c.isDate);
    filter.SetIsSync(c.isSync);
    filter.SetIsSubDir(c.isSubDir);
    filter.SetIsLimitDir(c.excludeFolders);
    filter.SetIsLimitExt(c.excludeEndings);
    filter.SetStartDate(c.startDate);
    filter.SetStartTime(c.startTime);
    filter.SetLimitDate(c.limitDate);
    filter.SetLimitTime(c.limitTime);
    // The loops copy each string, so the shared parameter stays unchanged whatever the call does
    // with its argument.
    for (std::string folder : c.folders) filter.AddDirectory(folder);
    for (std::string ending : c.endings) filter.AddExtention(ending);

    const RunOptions options = RunSetting::OptionsFor("/from", "/to", c.dateCheck, c.toTrash, filter);
    // Comparing whole RunOptions catches a difference in any field that their equality covers. The
    // checks after it pin a few values outright, because two equally wrong results would still
    // compare equal.
    EXPECT_EQ(options, ThroughTheSetters("/from", "/to", c.dateCheck, c.toTrash, filter));
    EXPECT_EQ(options.source, "/from");
    EXPECT_EQ(options.destination, "/to");
    EXPECT_EQ(options.newerThan.has_value(), c.isDate) << "no date bound unless the date switch is on";
    EXPECT_FALSE(options.skipReadOnly);
    EXPECT_FALSE(options.listOnly);
    EXPECT_FALSE(options.dryRun);

    // The single toTrash goes into both preferences, since the options compared with were built
    // from one flag for both.
    Cls_MyStatus status;
    status.DateCheckCopy(c.dateCheck);
    status.DeleteToTrash(c.toTrash);
    status.KeepOverwritten(c.toTrash);
    EXPECT_EQ(RunSetting::OptionsFor("/from", "/to", status, filter), options) << "the preferences decide alike";
}

// The two trash preferences reach the run each on its own.
TEST(RunSettingTrashTest, RemovalsAndOverwrittenCopiesFollowTheirOwnPreference) {
    // The two mixed combinations matter most: if the preferences were swapped or one drove both
    // settings, the equal pairs would still pass.
    for (const bool toTrash : {false, true}) {
        for (const bool keep : {false, true}) {
            Cls_MyStatus status;
            status.DeleteToTrash(toTrash);
            status.KeepOverwritten(keep);
            const RunOptions options = RunSetting::OptionsFor("/from", "/to", status, Cls_LimitItem());
            EXPECT_EQ(options.useTrash, toTrash) << toTrash << keep;
            EXPECT_EQ(options.keepOverwritten, keep) << toTrash << keep;
        }
    }
    EXPECT_TRUE(RunSetting::OptionsFor("/from", "/to", Cls_MyStatus(), Cls_LimitItem()).keepOverwritten)
        << "the default keeps what a run writes over";
}

// DateWindowIgnoredWhenOff fills in dates but expects no newerThan bound, while
// DateWindowWithDefaults leaves all four texts blank and still expects one. DateWindowTyped has a
// seven-digit date and a five-digit time, and the last case repeats names with other letter case
// and surrounding blanks. For these the test asks that both ways of building agree and does not
// spell out the resulting values.
INSTANTIATE_TEST_SUITE_P(
    Filters, RunSettingTest,
    ::testing::Values(
        FilterCase{"Default", false, false, false, false, false, true, true, "", "", "", "", {}, {}},
        FilterCase{"DateWindowIgnoredWhenOff", false, true, true, true, true, false, false, "20240101", "1200",
                   "20240201", "", {"tmp"}, {".log"}},
        FilterCase{"DateWindowWithDefaults", true, false, true, false, true, true, false, "", "", "", "", {}, {}},
        FilterCase{"DateWindowTyped", true, true, false, true, false, false, true, "2024315", "93000", "20241231",
                   "235958", {}, {}},
        FilterCase{"ListsWithRepeatsInAnotherCase", false, false, true, false, true, true, true, "", "", "", "",
                   {"Photos", " photos ", "cache"}, {".JPG", ".jpg", ".txt"}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

}  // namespace
