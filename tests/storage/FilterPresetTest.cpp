// The preset's key format on a real preset file: what is written, what an
// old or partial section reads back as, a missing preset, and a preset
// applied to a filter record as the filter dialog applies it unseen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mdl_ErrorFunction.h"
#include "storage/Cls_Ini.h"
#include "storage/Cls_LimitItem.h"
#include "storage/FilterPreset.h"
#include "storage/SettingsFolder.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"

namespace {

// A std::string rather than a literal, so that "[there]" + CrLf concatenates.
const std::string CrLf = "\r\n";

class FilterPresetTest : public ::testing::Test {
protected:
    std::string IniPath() const { return temp_ / FilterPreset::FileName; }
    void WriteIni(const std::string& text) const { temp_.WriteFile(FilterPreset::FileName, text); }

    // A preset with every key set and no two rows alike.
    static FilterPreset FullPreset() {
        // Check states cycle through 0, 1, 2; the endings start one step later, so row 0 is 0 for
        // folders and 1 for endings. Ending 4 has state 2 and an empty text, which has to come
        // back as an empty string and not as a missing one.
        FilterPreset preset;
        preset.subFolder = 1;
        preset.excludeFolders = false;
        preset.readOnly = 2;
        preset.excludeEndings = true;
        for (std::size_t index = 0; index < preset.folders.size(); ++index) {
            preset.folders[index] = {static_cast<int>(index % 3), "dir " + std::to_string(index)};
        }
        for (std::size_t index = 0; index < preset.endings.size(); ++index) {
            preset.endings[index] = {static_cast<int>((index + 1) % 3), index == 4 ? "" : "." + std::to_string(index)};
        }
        return preset;
    }

    // The framework builds a new fixture for each test, so no preset file or recorded box carries
    // over to the next one.
    TempDir temp_;
    ScriptedMessageBoxBackend boxes_;
};

// N is deduced, so one helper serves both the 10 folder rows and the 12 ending rows. The texts are
// optionals: a missing text and an empty one count as different.
template <std::size_t N>
void ExpectSameRows(const std::array<FilterPreset::Row, N>& a, const std::array<FilterPreset::Row, N>& b) {
    for (std::size_t index = 0; index < a.size(); ++index) {
        EXPECT_EQ(a[index].check, b[index].check) << index;
        EXPECT_EQ(a[index].text, b[index].text) << index;
    }
}

TEST_F(FilterPresetTest, WritesTheFortyEightKeysInTheirOrderAndReadsThemBack) {
    const FilterPreset written = FullPreset();
    {
        // This store goes out of scope before the file is read again, so the checks below see what
        // reached the disk and not what this object holds. The false passed to Write asks for an
        // insert of a new section, not an update.
        Cls_Ini ini;
        ASSERT_TRUE(ini.PFncBln_FirstInit(IniPath()));
        ini.Prop_MsgDisplayFlg(false);
        ASSERT_TRUE(written.Write(ini, "daily", false));
        ASSERT_TRUE(ini.PFncBln_Saved_IniFile_OverWrite(IniPath()));
    }
    Cls_Ini reread;
    ASSERT_TRUE(reread.PFncBln_FirstInit(IniPath()));
    const auto& section = reread.Sections()->Item("daily");
    // Compared as a vector, so the order counts as well as the names: 4 switches, 10 folder pairs
    // and 12 ending pairs make 4 + 20 + 24 = 48 keys.
    std::vector<std::string> keys;
    for (const auto& entry : section) keys.push_back(entry.key);
    std::vector<std::string> expected = {"isSubDir", "isDir", "chkReadOnly", "isExt"};
    for (int index = 0; index < 10; ++index) {
        expected.push_back("dirChkMark_" + std::to_string(index));
        expected.push_back("dirName_" + std::to_string(index));
    }
    for (int index = 0; index < 12; ++index) {
        expected.push_back("extChkMark_" + std::to_string(index));
        expected.push_back("extName_" + std::to_string(index));
    }
    EXPECT_EQ(keys, expected);
    // The two exclude switches are stored as the words True and False, the check states as digits.
    // An empty text still gets its key.
    EXPECT_EQ(section.Item("isDir"), "False");
    EXPECT_EQ(section.Item("isExt"), "True");
    EXPECT_EQ(section.Item("chkReadOnly"), "2");
    EXPECT_EQ(section.Item("extName_4"), "");

    FilterPreset read;
    // Load takes the folder, not the file path; it finds FilterPreset::FileName in it by itself.
    ASSERT_TRUE(FilterPreset::Load(temp_.Path(), "daily", read));
    EXPECT_EQ(read.subFolder, written.subFolder);
    EXPECT_EQ(read.excludeFolders, written.excludeFolders);
    EXPECT_EQ(read.readOnly, written.readOnly);
    EXPECT_EQ(read.excludeEndings, written.excludeEndings);
    ExpectSameRows(read.folders, written.folders);
    ExpectSameRows(read.endings, written.endings);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// An update of a preset the file lacks, and an insert into a section that is
// there, are refused by the store at the first key: nothing else is written.
TEST_F(FilterPresetTest, TheFirstRefusedWriteEndsTheWrite) {
    WriteIni("[there]" + CrLf + "isSubDir=0" + CrLf);
    // With true, Write updates "missing", which the file lacks; with false, it inserts "there",
    // which exists. The counts of one section and one key show that neither attempt left a part of
    // the preset behind.
    for (const bool exists : {true, false}) {
        Cls_Ini ini;
        ASSERT_TRUE(ini.PFncBln_FirstInit(IniPath()));
        ini.Prop_MsgDisplayFlg(false);
        const std::string name = exists ? "missing" : "there";
        EXPECT_FALSE(FullPreset().Write(ini, name, exists)) << name;
        EXPECT_EQ(ini.Sections()->Count(), 1u) << name;
        EXPECT_EQ(ini.Sections()->Item("there").Count(), 1u) << name;
    }
}

// A section as older files hold it: keys in another order, numbers for the
// modes, a row whose name is stored without its check state, keys missing.
TEST_F(FilterPresetTest, AnOldSectionReadsWhatItHoldsAndLeavesTheRestNone) {
    // The values cover the loose number forms: -1 reads as true and 0 as false for the switches, "
    // 1 " and "1.0" both read as check state 1.
    WriteIni("[old]" + CrLf + "isExt=0" + CrLf + "dirName_3=orphan" + CrLf + "isDir=-1" + CrLf + "dirChkMark_1= 1 " +
             CrLf + "dirName_1=photos" + CrLf + "extChkMark_11=1.0" + CrLf);
    FilterPreset preset;
    ASSERT_TRUE(FilterPreset::Load(temp_.Path(), "OLD", preset)) << "section names ignore letter case";
    // EXPECT_FALSE on an optional asks whether it is empty, not whether its value is 0 or false. A
    // stored false therefore has to be compared with false, as excludeEndings is below.
    EXPECT_FALSE(preset.subFolder);
    EXPECT_FALSE(preset.readOnly);
    EXPECT_EQ(preset.excludeFolders, true);
    EXPECT_EQ(preset.excludeEndings, false);
    EXPECT_EQ(preset.folders[1].check, 1);
    EXPECT_EQ(preset.folders[1].text, "photos");
    EXPECT_FALSE(preset.folders[3].check);
    EXPECT_FALSE(preset.folders[3].text) << "a name is read only with its check state";
    EXPECT_EQ(preset.endings[11].check, 1);
    EXPECT_FALSE(preset.endings[11].text);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(FilterPresetTest, AnUnreadableValueKeepsWhatWasReadBeforeIt) {
    // The bad value stands between a good switch and a good row, so the test can tell what is read
    // before the failure from what is not read after it.
    WriteIni("[bad]" + CrLf + "isSubDir=2" + CrLf + "isExt=maybe" + CrLf + "dirChkMark_0=1" + CrLf);
    FilterPreset preset;
    // A false result can leave the preset partly filled: subFolder already holds 2, while row 0
    // stays empty although its key is valid. A caller has to look at the result before using the
    // preset.
    EXPECT_FALSE(FilterPreset::Load(temp_.Path(), "bad", preset));
    EXPECT_EQ(preset.subFolder, 2);
    EXPECT_FALSE(preset.folders[0].check);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].style, 16);
    // The prompt ends in the name of the key that could not be converted, which tells the user
    // where to look in the file.
    EXPECT_EQ(boxes_.Boxes()[0].prompt, "13 Type mismatch\rFrm_LimitFile.isExt");
}

TEST_F(FilterPresetTest, AMissingPresetIsNoPreset) {
    WriteIni("[other]" + CrLf + "isSubDir=1" + CrLf);
    FilterPreset preset;
    // An absent section counts as success and leaves the preset empty, so true alone does not tell
    // a caller that a preset was found.
    ASSERT_TRUE(FilterPreset::Load(temp_.Path(), "absent", preset));
    EXPECT_FALSE(preset.subFolder);
    EXPECT_FALSE(preset.folders[0].check);

    // Only reading the settings, a missing file is no preset and stays missing.
    const std::string empty = temp_.MakeDir("empty");
    // The flag is static and outlives this test. The result is held in a variable and checked only
    // after the flag is back to false, so no check stands between setting and resetting it.
    SettingsFolder::SetReadingOnly(true);
    const bool loaded = FilterPreset::Load(empty, "absent", preset);
    SettingsFolder::SetReadingOnly(false);
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(temp_.Exists(std::string("empty/") + FilterPreset::FileName));
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(FilterPresetTest, AFileThatCannotBeReadIsNoPresetAndSaysSo) {
    // A key ahead of any section header makes the store reject the file. Unlike an absent preset,
    // this gives false and a message.
    WriteIni("orphan=1" + CrLf);
    FilterPreset preset;
    EXPECT_FALSE(FilterPreset::Load(temp_.Path(), "daily", preset));
    EXPECT_FALSE(boxes_.Boxes().empty()) << "the store shows why";
}

// The record as the unseen dialog leaves it: title, dates as shown, the
// preset's switches and rows over the record's, only ticked rows kept.
TEST_F(FilterPresetTest, ApplyingToARecordTakesThePresetOverTheRecord) {
    // SetTodaySource returns the source it replaces, so pinned holds the earlier one, not the
    // fixed date. It is put back after ApplyTo because the source is shared by all records.
    const auto pinned = Cls_LimitItem::SetTodaySource([] { return std::string("20240315"); });
    Cls_LimitItem record;
    record.SetIsDate(true);
    record.SetStartDate("20240101");
    record.SetIsSync(true);
    record.SetIsLimitExt(true);
    std::string kept = "kept";
    std::string replaced = "replaced";
    record.AddDirectory(kept);
    record.AddDirectory(replaced);

    // Row 0 is unset and leaves the record's "kept" alone, while row 1 replaces "replaced" with
    // its trimmed text. Row 2 is grayed and row 3 has no name, so neither is kept.
    FilterPreset preset;
    preset.subFolder = 1;
    preset.excludeFolders = true;
    preset.folders[1] = {1, " photos "};
    preset.folders[2] = {2, "grayed"};
    preset.folders[3] = {1, std::nullopt};
    preset.endings[5] = {1, ".jpg"};
    preset.ApplyTo(record, "start");
    Cls_LimitItem::SetTodaySource(pinned);

    EXPECT_EQ(record.GetTitle(), "start");
    EXPECT_TRUE(record.IsDate());
    EXPECT_EQ(record.GetStartDate(), "20240101");
    // The record had no limit date, so the fixed today is filled in; the start date it did have is
    // unchanged.
    EXPECT_EQ(record.GetLimitDate(), "20240315") << "the shown limit date is kept as a date";
    EXPECT_EQ(record.GetStartTime(), "000000");
    EXPECT_EQ(record.GetLimitTime(), "235959");
    EXPECT_TRUE(record.IsSync());
    EXPECT_TRUE(record.IsSubDir());
    EXPECT_TRUE(record.IsLimitDir());
    EXPECT_TRUE(record.IsLimitExt()) << "the preset has no isExt";
    // The count is the index of the last row: 1 means two rows, 0 means one, and -1 means none.
    ASSERT_EQ(record.GetSettingCountDirectory(), 1);
    EXPECT_EQ(record.Directory(0), "kept");
    EXPECT_EQ(record.Directory(1), "photos");
    ASSERT_EQ(record.GetSettingCountExtention(), 0);
    // Kept rows close up: the preset's ending 5 becomes the record's ending 0.
    EXPECT_EQ(record.Extention(0), ".jpg");
}

TEST_F(FilterPresetTest, ANameOfBlanksClearsTheRowsAndAGrayedSwitchIsOff) {
    Cls_LimitItem record;
    record.SetIsSubDir(true);
    std::string folder = "gone";
    record.AddDirectory(folder);
    FilterPreset preset;
    // State 2 is a value, not a missing one, so it overrides the record's true and turns the
    // switch off.
    preset.subFolder = 2;
    preset.ApplyTo(record, "  ");
    EXPECT_EQ(record.GetTitle(), "  ");
    EXPECT_FALSE(record.IsSubDir());
    // With a real name an unset preset row leaves the record's row in place; with a name of blanks
    // the row is dropped, although the blanks themselves are kept as the title.
    EXPECT_EQ(record.GetSettingCountDirectory(), -1);
}

}  // namespace
