// The job's fixed setters: each writes its one RunOptions field, and no other.
// Every other test sets a run up as a RunOptions, so this is where the setters
// the windows and the command mode call are held to their fields.

#include <tuple>

#include "FileCopyFixture.h"

namespace {

using namespace filecopytest;

// Every field of a RunOptions, so that two compare as one value.
auto Fields(const RunOptions& o) {
    // std::tie holds references and copies nothing, so the tuple may be used only while the
    // RunOptions it came from is alive. A field left out of this list is never compared: a new
    // field of RunOptions has to be added here, or a setter that wrongly writes it would pass
    // unnoticed.
    return std::tie(o.source, o.destination, o.settingName, o.showMessages, o.newerOnly, o.listWithDates, o.newerThan,
                    o.sameDay, o.olderThan, o.listOnly, o.namesOnly, o.folders, o.endings, o.excludeFolders,
                    o.excludeEndings, o.topFolderOnly, o.skipReadOnly, o.mirror, o.dryRun, o.recordPlan,
                    o.workerThreads, o.useTrash, o.removalAllowList);
}

// One row of the table: the same change made twice, once through the job's setter and once by hand
// on a plain RunOptions. Both are plain function pointers, so the lambdas in the rows cannot
// capture anything and each row must carry its own values.
struct SetterCase {
    // Also used as the last part of the test's name by the generator at the end of the table, so
    // it has to be unique among the rows and made of characters GoogleTest accepts in a name,
    // without spaces or punctuation.
    const char* name;
    void (*set)(Cls_FileCopy&);
    // Writes the stored form, which can differ from the setter's argument. The date "20000101"
    // with the time "93000" is expected as "2000/01/01 09:30:00": the five-digit time gets its
    // leading zero. A row whose setter should leave the defaults in place has an empty body here.
    void (*expect)(RunOptions&);  // the change to the default settings
};

// GoogleTest finds this overload through the argument's type and shows the row's name in a
// failure; without it the struct would be printed as raw bytes.
void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.name; }

// The rows run in a suite called Setters/FileCopySetterTest, so the plain TEST further down, which
// uses the bare name, does not clash with this fixture class.
class FileCopySetterTest : public ::testing::TestWithParam<SetterCase> {};

// Compares the whole value and not just the field under test, so a setter that also touches a
// second field fails here. Since the expected side starts from a default RunOptions, each row also
// needs a new job to start out with those same defaults.
TEST_P(FileCopySetterTest, LandsInItsOwnField) {
    Cls_FileCopy job;
    GetParam().set(job);
    RunOptions expected;
    GetParam().expect(expected);
    EXPECT_EQ(Fields(job.Options()), Fields(expected));
}

// The defaults flipped where a flag has one, so that a setter that wrote
// nothing would show.
INSTANTIATE_TEST_SUITE_P(
    Setters, FileCopySetterTest,
    ::testing::Values(
        SetterCase{"PathFrom", [](Cls_FileCopy& j) { j.setProp_PathFrom("/from"); },
                   [](RunOptions& o) { o.source = "/from"; }},
        SetterCase{"PathTo", [](Cls_FileCopy& j) { j.setProp_PathTo("/to"); },
                   [](RunOptions& o) { o.destination = "/to"; }},
        SetterCase{"FileName", [](Cls_FileCopy& j) { j.setProp_FileName("毎日"); },
                   [](RunOptions& o) { o.settingName = "毎日"; }},
        SetterCase{"MsgDisplayFlg", [](Cls_FileCopy& j) { j.MsgDisplayFlg_Prop(true); },
                   [](RunOptions& o) { o.showMessages = true; }},
        SetterCase{"IsNewDate", [](Cls_FileCopy& j) { j.setFilter_IsNewDate(true); },
                   [](RunOptions& o) { o.newerOnly = true; }},
        SetterCase{"FileListAddDate", [](Cls_FileCopy& j) { j.setFilter_FileListAddDate(true); },
                   [](RunOptions& o) { o.listWithDates = true; }},
        SetterCase{"NewerThanADateFromItsFirstSecond",
                   [](Cls_FileCopy& j) { j.setFilter_SetDateIsNewerThanFileDate("20000101"); },
                   [](RunOptions& o) { o.newerThan = "2000/01/01 00:00:00"; }},
        SetterCase{"NewerThanADateAndTime",
                   [](Cls_FileCopy& j) { j.setFilter_SetDateIsNewerThanFileDateTime("20000101", "93000"); },
                   [](RunOptions& o) { o.newerThan = "2000/01/01 09:30:00"; }},
        SetterCase{"SameDayToItsLastSecond", [](Cls_FileCopy& j) { j.setFilter_SetDateEqualsFileDate("20000101"); },
                   [](RunOptions& o) { o.sameDay = "2000/01/01 23:59:59"; }},
        SetterCase{"SameDayAndTime",
                   [](Cls_FileCopy& j) { j.setFilter_SetDateEqualsFileDateTime("20000101", "93001"); },
                   [](RunOptions& o) { o.sameDay = "2000/01/01 09:30:01"; }},
        SetterCase{"OlderThanADateToItsLastSecond",
                   [](Cls_FileCopy& j) { j.setFilter_SetDateIsOlderThanFileDate("19991231"); },
                   [](RunOptions& o) { o.olderThan = "1999/12/31 23:59:59"; }},
        SetterCase{"OlderThanADateWithNoTimeToItsLastSecond",
                   [](Cls_FileCopy& j) { j.setFilter_SetDateIsOlderThanFileDateTime("19991231", ""); },
                   [](RunOptions& o) { o.olderThan = "1999/12/31 23:59:59"; }},
        SetterCase{"EmptyDateSwitchesTheBoundOff",
                   [](Cls_FileCopy& j) {
                       // A bound is set first so that there is something to clear; with the second
                       // call alone, a setter that ignored an empty date would pass too. The two
                       // calls also show that the date setter and the date-and-time setter share
                       // one field, newerThan.
                       j.setFilter_SetDateIsNewerThanFileDate("20991231");
                       j.setFilter_SetDateIsNewerThanFileDateTime("", "");
                   },
                   [](RunOptions&) {}},
        SetterCase{"IsNoCopy", [](Cls_FileCopy& j) { j.setIsNoCopy(true); }, [](RunOptions& o) { o.listOnly = true; }},
        SetterCase{"IsNoPath", [](Cls_FileCopy& j) { j.setIsNoPath(true); }, [](RunOptions& o) { o.namesOnly = true; }},
        SetterCase{"IsLimitFolder", [](Cls_FileCopy& j) { j.setIsLimit_Folder(false); },
                   [](RunOptions& o) { o.excludeFolders = false; }},
        SetterCase{"IsLimitExtension", [](Cls_FileCopy& j) { j.setIsLimit_Extension(false); },
                   [](RunOptions& o) { o.excludeEndings = false; }},
        SetterCase{"IsNoAnderTheWorld", [](Cls_FileCopy& j) { j.setIsNoAnderTheWorld(false); },
                   [](RunOptions& o) { o.topFolderOnly = false; }},
        SetterCase{"IsWithoutReadOnly", [](Cls_FileCopy& j) { j.setIsWithoutReadOnly(false); },
                   [](RunOptions& o) { o.skipReadOnly = false; }},
        SetterCase{"IsSynchronized", [](Cls_FileCopy& j) { j.setIsSynchronized(true); },
                   [](RunOptions& o) { o.mirror = true; }},
        SetterCase{"IsDryRun", [](Cls_FileCopy& j) { j.setIsDryRun(true); }, [](RunOptions& o) { o.dryRun = true; }},
        SetterCase{"IsRecordPlan", [](Cls_FileCopy& j) { j.setIsRecordPlan(true); },
                   [](RunOptions& o) { o.recordPlan = true; }},
        SetterCase{"WorkerThreads", [](Cls_FileCopy& j) { j.setWorkerThreads(3); },
                   [](RunOptions& o) { o.workerThreads = 3; }},
        SetterCase{"IsUseTrash", [](Cls_FileCopy& j) { j.setIsUseTrash(true); },
                   [](RunOptions& o) { o.useTrash = true; }},
        SetterCase{"RemovalAllowList", [](Cls_FileCopy& j) { j.setRemovalAllowList({"/to/a", "/to/b"}); },
                   [](RunOptions& o) { o.removalAllowList = std::vector<std::string>{"/to/a", "/to/b"}; }},
        SetterCase{"EmptyRemovalAllowListStillLimits", [](Cls_FileCopy& j) { j.setRemovalAllowList({}); },
                   [](RunOptions& o) { o.removalAllowList = std::vector<std::string>{}; }},
        SetterCase{"AddFolderOnceWhateverTheCase",
                   [](Cls_FileCopy& j) {
                       // Of the four names two remain: "" is skipped, and "cache" counts as a
                       // repeat of "Cache", whose first spelling is kept. "tmp" comes last to show
                       // that adding goes on after a skipped name.
                       for (const char* name : {"Cache", "", "cache", "tmp"}) j.setFilter_AddFolder(name);
                   },
                   [](RunOptions& o) { o.folders = {"Cache", "tmp"}; }},
        SetterCase{"AddExtensionOnceWhateverTheCase",
                   [](Cls_FileCopy& j) {
                       // The same rule for endings: ".txt" repeats ".TXT" and "" is dropped, which
                       // leaves ".TXT" and ".log" in the order they were added.
                       for (const char* ending : {".TXT", ".txt", "", ".log"}) j.setFilter_AddExtension(ending);
                   },
                   [](RunOptions& o) { o.endings = {".TXT", ".log"}; }}),
    [](const auto& info) { return std::string(info.param.name); });

// SetOptions takes every field at once, and the fixed setters go on from there.
TEST(FileCopySetterTest, SetOptionsTakesTheWholeValueAndTheSettersChangeItFurther) {
    // The fields set below are moved off their defaults on purpose: if SetOptions missed one of
    // them, the job would still hold the default and the first comparison would fail.
    RunOptions options = OptionsFor("/from", "/to");
    options.mirror = true;
    options.AddEnding(".log");
    options.removalAllowList = std::vector<std::string>{"/to/old"};
    Cls_FileCopy job;
    job.SetOptions(options);
    EXPECT_EQ(Fields(job.Options()), Fields(options));

    // Has to add to the list that SetOptions brought in, not start a new one: the job should now
    // hold ".log" followed by ".tmp".
    job.setFilter_AddExtension(".tmp");
    // Turns off a flag that SetOptions turned on, so the setter must overwrite the value and not
    // merely add to it.
    job.setIsSynchronized(false);
    // The expected value is changed directly, without AddEnding, and the order matters because the
    // lists are compared element by element.
    options.endings.push_back(".tmp");
    options.mirror = false;
    EXPECT_EQ(Fields(job.Options()), Fields(options));
}

}  // namespace
