// A saved setting run from the command line gets the very options a freshly
// started window gives its job when the execute button is pressed: the same
// folders, preferences, start-up filter and preset.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "app/mdlFileControl.h"
#include "startup/CommandMode.h"
#include "storage/Cls_LimitItem.h"
#include "storage/Cls_MyStatus.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"
#include "ui/Frm_FileView.h"

namespace {

// Writes one set of preferences to disk per case and reads it back twice: into gcls_MyStatus,
// which is in place before the window is created, and into a separate status object handed to
// CommandMode::OptionsFor. The two RunOptions have to compare equal, and single fields are then
// checked against the case. AppPath, gcls_MyStatus and the source of today's date are shared by
// the whole process, so the fixture sets them up for each case and puts them back or clears them
// afterwards.
const std::string CrLf = "\r\n";

// An empty preset means that no preset is switched on. keepOverwritten comes last and has a
// default, so a case may stop at the preset: "Defaults" gets true that way, and only
// "OverwrittenNotKept" gives false.
struct PreferenceCase {
    const char* name;
    bool dateCheck, subFolders, today, toTrash;
    std::string preset;
    bool keepOverwritten = true;
};

void PrintTo(const PreferenceCase& c, std::ostream* os) { *os << c.name; }

class SavedRunOptionsTest : public ::testing::TestWithParam<PreferenceCase> {
protected:
    void SetUp() override {
        savedAppPath_ = AppPath;
        AppPath = temp_.Path();
        settings_ = temp_.MakeDir("ini");
        // A fixed date keeps the two sets of options alike even if midnight passes between them.
        // The call returns the previous source, which TearDown needs.
        savedToday_ = Cls_LimitItem::SetTodaySource([] { return std::string("20240301"); });
        // The section name has to match the preset of the "PresetAndToday" case. Its single
        // extension, .log, fits the one ending expected there.
        temp_.WriteFile("ini/setting_filecopy.ini", "[nolog]" + CrLf + "isSubDir=1" + CrLf + "isExt=True" + CrLf +
                                                        "extChkMark_0=1" + CrLf + "extName_0=.log" + CrLf +
                                                        "dirChkMark_1=1" + CrLf + "dirName_1=cache" + CrLf);
        temp_.WriteFile("ini/setting_filecopy.txt", "nolog" + CrLf);
    }
    void TearDown() override {
        // The window goes before the status object it was created with.
        window_.reset();
        gcls_MyStatus.reset();
        AppPath = savedAppPath_;
        Cls_LimitItem::SetTodaySource(savedToday_);
    }

    void SaveSettings(const PreferenceCase& c) {
        Cls_MyStatus status;
        status.SetFilePath(settings_);
        // The folders differ per title, so options taken from the wrong setting show up at once:
        // "Daily" has to give Daily-src and Daily-dst.
        for (const char* title : {"Daily", "Other"}) {
            status.SetItem(title);
            status.Path元(temp_ / (std::string(title) + "-src"));
            status.Path先(temp_ / (std::string(title) + "-dst"));
            status.SaveItem();
        }
        status.List(CrLf + "Daily" + CrLf + "Other");
        status.LastItem("Daily");
        status.DateCheckCopy(c.dateCheck);
        status.DefaultSubFolder(c.subFolders);
        status.DefaultToday(c.today);
        status.DeleteToTrash(c.toTrash);
        status.KeepOverwritten(c.keepOverwritten);
        status.DefaultSetting(!c.preset.empty());
        status.SettingString(c.preset);
        ASSERT_TRUE(status.SaveFile());
    }

    // Reports a failed load with EXPECT_TRUE because the ASSERT macros return without a value and
    // so fit only void functions such as SaveSettings.
    std::unique_ptr<Cls_MyStatus> LoadStatus() const {
        auto status = std::make_unique<Cls_MyStatus>();
        status->SetFilePath(settings_);
        EXPECT_TRUE(status->LoadFile());
        return status;
    }

    TempDir temp_;
    std::string settings_;
    std::string savedAppPath_;
    Cls_LimitItem::TodaySource savedToday_;
    ScriptedMessageBoxBackend boxes_;
    std::unique_ptr<Frm_FileView> window_;
};

TEST_P(SavedRunOptionsTest, CommandModeGivesTheJobWhatTheWindowGivesIt) {
    const PreferenceCase& c = GetParam();
    SaveSettings(c);
    gcls_MyStatus = LoadStatus();
    window_ = std::make_unique<Frm_FileView>();
    ui_test::ShowAndWait(window_.get());
    ASSERT_EQ(window_->CurrentTitle(), "Daily") << "the last selection is restored";
    const RunOptions fromWindow = window_->CurrentRunOptions();

    // Loaded afresh from disk, so nothing the window may have changed in gcls_MyStatus can reach
    // the command's side.
    const auto status = LoadStatus();
    status->SetItem("Daily");
    const RunOptions fromCommand = CommandMode::OptionsFor(*status);

    EXPECT_EQ(fromCommand, fromWindow);
    // Not two empty values alike: the setting and the preferences are in them.
    EXPECT_EQ(fromCommand.source, temp_ / "Daily-src");
    EXPECT_EQ(fromCommand.destination, temp_ / "Daily-dst");
    EXPECT_EQ(fromCommand.newerOnly, c.dateCheck);
    EXPECT_EQ(fromCommand.useTrash, c.toTrash);
    EXPECT_EQ(fromCommand.keepOverwritten, c.keepOverwritten);
    EXPECT_EQ(fromCommand.newerThan.has_value(), c.today);
    EXPECT_EQ(fromCommand.endings.size(), c.preset.empty() ? 0u : 1u);
    // "Defaults" has neither subfolders nor a preset and gives true; "PresetAndToday" also has
    // subFolders off, but its preset makes this false.
    EXPECT_EQ(fromCommand.topFolderOnly, !c.subFolders && c.preset.empty());
    EXPECT_TRUE(boxes_.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, SavedRunOptionsTest,
    ::testing::Values(PreferenceCase{"Defaults", true, false, false, true, ""},
                      PreferenceCase{"SubFoldersNoDateCheck", false, true, false, false, ""},
                      PreferenceCase{"OverwrittenNotKept", true, false, false, true, "", false},
                      PreferenceCase{"Today", true, false, true, true, ""},
                      PreferenceCase{"PresetAndToday", false, false, true, false, "nolog"}),
    [](const ::testing::TestParamInfo<PreferenceCase>& info) { return std::string(info.param.name); });

}  // namespace
