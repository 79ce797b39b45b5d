#pragma once

#include <array>
#include <optional>
#include <string>

class Cls_Ini;
class Cls_LimitItem;
class Cls_MyStatus;

// A named copy of the folder and ending part of the filter: the sub-folder
// switch, the two exclude-or-include modes, the read-only switch and the
// folder and ending rows. Each preset is one section of "setting_filecopy.ini"
// in the settings folder. A key the section lacks stays none here, so that
// applying the preset leaves that part of the filter as it is.
class FilterPreset {
public:
    static constexpr int FolderRowCount = 10;
    static constexpr int EndingRowCount = 12;
    static constexpr const char* FileName = "setting_filecopy.ini";
    // The names of the presets, one a line, beside the preset file.
    static constexpr const char* NameListFileName = "setting_filecopy.txt";

    struct Row {
        std::optional<int> check;          // dirChkMark_N / extChkMark_N: 0 unticked, 1 ticked, 2 grayed
        std::optional<std::string> text;   // dirName_N / extName_N, as typed
    };

    std::optional<int> subFolder;        // isSubDir, a check state
    std::optional<bool> excludeFolders;  // isDir: true leaves the listed folders out
    std::optional<int> readOnly;         // chkReadOnly, a check state
    std::optional<bool> excludeEndings;  // isExt
    std::array<Row, FolderRowCount> folders;
    std::array<Row, EndingRowCount> endings;

    // Opens the preset file of `folder` and reads the section `name` into
    // `preset`, key by key. False when the file cannot be opened (the store
    // says why) or a value cannot be read (shown as a runtime error): the
    // keys read before it are in `preset`, none after it. A process that only
    // reads the settings finds no preset in a missing file and creates none.
    static bool Load(const std::string& folder, const std::string& name, FilterPreset& preset);

    // Reads the section `name` of an opened store into `preset`; a value that
    // is not a number (a boolean for the modes) or a check state outside 0 to
    // 2 is thrown as RuntimeError, the keys before it read.
    static void ReadInto(Cls_Ini& ini, const std::string& name, FilterPreset& preset);

    // Writes every key, in the file's order, as updates of an existing
    // section or inserts into a new one; a value that is none is written as
    // an unticked row, an empty text or "False". False at the first write the
    // store refuses: nothing after it is written.
    bool Write(Cls_Ini& ini, const std::string& name, bool exists) const;

    // What the filter dialog makes of `record` when it applies this preset
    // under `name` without being shown: its title becomes the name, its date
    // fields take their shown values, the switches and rows the preset holds
    // replace the record's, and the ticked rows become its lists.
    void ApplyTo(Cls_LimitItem& record, const std::string& name) const;

    // The filter of a freshly started main window: the date window from
    // today when DefaultToday asks for it, the sub-folder switch from
    // DefaultSubFolder and, when DefaultSetting is on, the preset named by
    // SettingString applied to it. A failure to apply the preset is shown and
    // the filter keeps what it had.
    static Cls_LimitItem StartupFilter(const Cls_MyStatus& status);

    // A stored check state (blanks around it allowed, a fraction rounded half
    // to even) or a runtime error that names the key.
    static int ReadCheckState(const std::string& text, const std::string& key);
    // "True", "False" (any letter case) or a number, not zero for true.
    static bool ReadBoolean(const std::string& text, const std::string& key);
};
