/*
 * Checks that saving a settings file keeps the version it replaces as a .bak file, for three
 * storage classes that each write their own format. A small save function per class hides the
 * differences, and BackupCase pairs it with a file name, so the same two tests run for every
 * class. Each test saves several times into a new temporary folder and compares the files' raw
 * content, without parsing it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "FakeControls.h"
#include "storage/Cls_Ini.h"
#include "storage/Cls_ListMakeCombo.h"
#include "storage/Cls_MyStatus.h"
#include "support/FileSystemFixture.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"

namespace {

// Saves `value` into the settings file "<folder>/<name>" the way the program does.
using Save = std::function<void(const std::string& folder, const std::string& name, const std::string& value)>;

// The fatal assertions need a function that returns void. A failure ends only this helper, not the
// test that called it.
void SaveStatus(const std::string& folder, const std::string& name, const std::string& value) {
    Cls_MyStatus store;
    store.SetFilePath(folder);
    store.SetFileName(name);
    store.SettingString(value);
    ASSERT_TRUE(store.SaveFile());
}

void SaveIni(const std::string& folder, const std::string& name, const std::string& value) {
    Cls_Ini ini;
    const std::string path = folder + "/" + name;
    ASSERT_TRUE(ini.PFncBln_FirstInit(path));
    ini.Prop_MsgDisplayFlg(false);
    // The store refuses to insert into a section that already exists, so "P" is removed first. On
    // the first save there is no such section, and the removal has to succeed then as well.
    ASSERT_TRUE(ini.PFncBln_Delete_iniFile_Data("P"));
    ASSERT_TRUE(ini.PFncBln_Insert_iniFile_Data("P", "k", value));
    ASSERT_TRUE(ini.PFncBln_Saved_IniFile_OverWrite(path));
}

void SaveNameList(const std::string& folder, const std::string& name, const std::string& value) {
    // The value is the combo's typed text and its list starts empty. The combo is declared before
    // the list maker, which is given its address, so it is destroyed after it.
    FakeComboBox combo({}, value);
    Cls_ListMakeCombo list;
    list.FirstInit(&combo);
    list.IsAutoSave_Prop(false);
    list.FileName_Prop(folder + "/" + name);
    ASSERT_TRUE(list.SaveList_FncBln(true));
}

struct BackupCase {
    const char* name;
    const char* fileName;
    Save save;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of BackupCase.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const BackupCase& c, std::ostream* out) { *out << c.name; }

class SettingsBackupTest : public ::testing::TestWithParam<BackupCase> {
protected:
    TempDir dir;
    ScriptedMessageBoxBackend boxes;
};

TEST_P(SettingsBackupTest, EverySaveKeepsThePreviousFileBesideIt) {
    const BackupCase& c = GetParam();
    dir.MakeDir("ini");
    const std::string file = dir / ("ini/" + std::string(c.fileName));
    c.save(dir / "ini", c.fileName, "first");
    const std::string first = TempDir::ReadFile(file);
    c.save(dir / "ini", c.fileName, "second");
    const std::string second = TempDir::ReadFile(file);
    // If two saves gave equal content, the backup check could not tell the old file from the new
    // one.
    ASSERT_NE(second, first);
    EXPECT_EQ(TempDir::ReadFile(file + ".bak"), first);
    c.save(dir / "ini", c.fileName, "third");
    EXPECT_EQ(TempDir::ReadFile(file + ".bak"), second) << "one backup: the file just replaced";
    // The exact set of names also rules out a second backup or a leftover temporary file.
    EXPECT_EQ(fstest::NamesIn(dir / "ini"), (std::set<std::string>{c.fileName, c.fileName + std::string(".bak")}));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A settings file linked elsewhere stays a link; the file it leads to, and a
// backup beside that file, receive the save.
TEST_P(SettingsBackupTest, LinkedFileIsWrittenWhereItLeads) {
    const BackupCase& c = GetParam();
    dir.MakeDir("ini");
    dir.MakeDir("synced");
    const std::string link = dir / ("ini/" + std::string(c.fileName));
    // The target is relative to the link's own folder, and synced/real does not exist yet, so the
    // first save has to create it through a dangling link.
    fstest::MakeLink("../synced/real", link);
    c.save(dir / "ini", c.fileName, "first");
    const std::string first = TempDir::ReadFile(dir / "synced/real");
    c.save(dir / "ini", c.fileName, "second");
    EXPECT_TRUE(fstest::IsSymlink(link));
    EXPECT_NE(TempDir::ReadFile(link), first);
    EXPECT_EQ(TempDir::ReadFile(dir / "synced/real.bak"), first);
    // The folder with the link gains no backup; that lies beside the real file.
    EXPECT_EQ(fstest::NamesIn(dir / "ini"), std::set<std::string>{c.fileName});
    EXPECT_EQ(fstest::NamesIn(dir / "synced"), (std::set<std::string>{"real", "real.bak"}));
}

// The lambda turns each case's name into the test's suffix, such as StatusFile, so names must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, SettingsBackupTest,
                         ::testing::Values(BackupCase{"StatusFile", "status_filecopy.xml", SaveStatus},
                                           BackupCase{"IniFile", "setting_filecopy.ini", SaveIni},
                                           BackupCase{"NameList", "setting_filecopy.txt", SaveNameList}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
