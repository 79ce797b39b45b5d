/*
 * Checks which folder is chosen for the settings: one beside the program, or one in the user's
 * configuration folder. Each test builds a small program tree in a temporary folder, points the
 * environment variables into that same tree and calls Resolve, so the user's real settings are not
 * involved. Resolve also creates the folder it picks, and the tests therefore look at what exists
 * afterwards as well as at the returned path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "storage/SettingsFolder.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace {


TEST(SettingsFolderTest, UsesTheFolderBesideTheProgramWhenItCanBeWritten) {
    TempDir dir;
    const std::string app = dir.MakeDir("opt/quorvel");
    // Set although it should not be used, so that a wrongly created user folder would show up
    // inside the temporary tree.
    ScopedEnvironment config("XDG_CONFIG_HOME", dir / "config");
    EXPECT_EQ(SettingsFolder::Resolve(app), app + "/ini");
    EXPECT_TRUE(dir.Exists("opt/quorvel/ini"));
    EXPECT_FALSE(dir.Exists("opt/quorvel/ini/.quorvel-write-test")) << "the write probe is removed";
    EXPECT_FALSE(dir.Exists("config"));
    EXPECT_EQ(SettingsFolder::Resolve(app), app + "/ini") << "an existing folder is used as it is";
}

TEST(SettingsFolderTest, FallsBackToTheUserConfigurationFolder) {
    TempDir dir;
    const std::string app = dir.MakeDir("opt/quorvel");
    // A plain file named ini makes the folder impossible to create, whatever permissions the user
    // running the test has.
    dir.WriteFile("opt/quorvel/ini", "a file where the folder should be");
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", dir / "config");
        EXPECT_EQ(SettingsFolder::Resolve(app), dir / "config/quorvel/ini");
        EXPECT_TRUE(dir.Exists("config/quorvel/ini"));
    }
    {
        // A relative XDG_CONFIG_HOME is ignored, and .config under HOME takes its place.
        ScopedEnvironment config("XDG_CONFIG_HOME", std::string("relative/config"));
        ScopedEnvironment home("HOME", dir / "home");
        EXPECT_EQ(SettingsFolder::Resolve(app), dir / "home/.config/quorvel/ini");
    }
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
        ScopedEnvironment home("HOME", std::nullopt);
        EXPECT_EQ(SettingsFolder::UserFolder(), "");
        // With no user folder to fall back on, Resolve still returns the path beside the program,
        // though it cannot be a folder here.
        EXPECT_EQ(SettingsFolder::Resolve(app), app + "/ini") << "nothing better: the reads and writes report";
    }
}

}  // namespace

namespace {

// An installed tree (P/bin/quorvel with P/share/quorvel/settings-location)
// keeps settings in the user's folder even where P/bin could be written.
TEST(SettingsFolderTest, InstalledProgramUsesTheUserFolderEvenWhenItsFolderIsWritable) {
    TempDir dir;
    const std::string bin = dir.MakeDir("prefix/bin");
    ScopedEnvironment config("XDG_CONFIG_HOME", dir / "config");
    EXPECT_EQ(SettingsFolder::Resolve(bin), bin + "/ini") << "a bin folder alone is no installed tree";
    const std::string installedBin = dir.MakeDir("other/bin");
    // The marker belongs to the prefix, one level above bin, so it is written under other and not
    // under other/bin.
    dir.WriteFile(std::string("other/") + SettingsFolder::InstalledMarker, "marker");
    EXPECT_TRUE(SettingsFolder::IsInstalledProgram(installedBin));
    EXPECT_EQ(SettingsFolder::Resolve(installedBin), dir / "config/quorvel/ini");
    EXPECT_FALSE(dir.Exists("other/bin/ini"));
    // The marker alone is not enough either: the program's folder must also be named bin.
    const std::string notBin = dir.MakeDir("third/app");
    dir.WriteFile(std::string("third/") + SettingsFolder::InstalledMarker, "marker");
    EXPECT_FALSE(SettingsFolder::IsInstalledProgram(notBin));
}

}  // namespace
