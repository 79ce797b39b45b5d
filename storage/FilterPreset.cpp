/*
 * Moves a filter preset between its section in the settings store and a filter record. Reading
 * runs from Load through ReadInto and ReadRows, which turn stored text into optional values; a
 * value that cannot be read travels as a RuntimeError up to Load, which shows it and returns
 * false. ApplyTo lays the optionals over what the record already holds, and Write turns them back
 * into text key by key. StartupFilter joins loading and applying for a new window and still
 * returns a filter when the preset fails.
 */
#include "storage/FilterPreset.h"

#include <charconv>
#include <exception>
#include <cmath>
#include <system_error>

#include "app/FileSystemObject.h"
#include "app/TextCase.h"
#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "storage/Cls_Ini.h"
#include "storage/Cls_LimitItem.h"
#include "storage/Cls_MyStatus.h"
#include "storage/SettingsFolder.h"

namespace {

// The error boxes have always named the filter dialog as the source of a
// value it could not read; they still do.
std::string ErrorSource(const std::string& key) { return "Frm_LimitFile." + key; }

// A stored number as the dialog reads it back: blanks around it allowed.
bool ReadNumber(const std::string& text, double& value) {
    // The whole trimmed text must be a number: "1x" parses up to the "x", so `end` falls short of
    // `last` and the text is refused. A leading "+" is stepped over because from_chars does not
    // accept one.
    const std::string trimmed = TrimBlanks(text);
    if (trimmed.empty()) return false;
    // from_chars reads the same whatever the user's locale says about decimal points.
    const char* first = trimmed.data() + (trimmed.front() == '+' ? 1 : 0);
    const char* last = trimmed.data() + trimmed.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

// The index counts from 0 and is not padded: prefix "dir" and index 3 give "dirChkMark_3".
// ReadRows and Write both build their keys here, so they stay in step.
std::string MarkKey(const char* prefix, std::size_t index) {
    return std::string(prefix) + "ChkMark_" + std::to_string(index);
}

std::string NameKey(const char* prefix, std::size_t index) {
    return std::string(prefix) + "Name_" + std::to_string(index);
}

// A row's name is read only where its check state is stored.
template <std::size_t N>
void ReadRows(Cls_Ini& ini, const std::string& name, const char* prefix, std::array<FilterPreset::Row, N>& rows) {
    std::string value;
    for (std::size_t index = 0; index < N; ++index) {
        const std::string markKey = MarkKey(prefix, index);
        // Skipping the row leaves both its optionals none, even if a name is stored for it, so
        // ShownRows later keeps the record's row.
        if (!ini.PFncBln_Get_iniFile_Data(name, markKey, value)) continue;
        rows[index].check = FilterPreset::ReadCheckState(value, markKey);
        if (ini.PFncBln_Get_iniFile_Data(name, NameKey(prefix, index), value)) rows[index].text = value;
    }
}

// The dialog's rows as the record fills them (ticked, in list order), with
// the preset's rows over them.
template <std::size_t N>
std::array<FilterPreset::Row, N> ShownRows(const std::array<FilterPreset::Row, N>& preset, int upperIndex,
                                            std::string (Cls_LimitItem::*entry)(int) const, const Cls_LimitItem& record,
                                            bool cleared) {
    std::array<FilterPreset::Row, N> rows;
    for (std::size_t index = 0; index < N; ++index) {
        // `upperIndex` is the last filled index, not a count: 1 fills rows 0 and 1, and -1 fills
        // none.
        const bool filled = !cleared && static_cast<int>(index) <= upperIndex;
        rows[index].check = filled ? 1 : 0;
        rows[index].text = filled ? (record.*entry)(static_cast<int>(index)) : std::string();
        // These test whether a value is present, not what it is: a stored 0 still unticks a row
        // the record had filled, and a stored empty text still blanks it. Check and text are
        // replaced independently. Every row leaves here with both set, which ApplyTo relies on
        // when it reads the text.
        if (preset[index].check) rows[index].check = preset[index].check;
        if (preset[index].text) rows[index].text = preset[index].text;
    }
    return rows;
}

}  // namespace

int FilterPreset::ReadCheckState(const std::string& text, const std::string& key) {
    double value = 0;
    if (!ReadNumber(text, value)) throw RuntimeError(RuntimeError::TypeMismatch, "Type mismatch", ErrorSource(key));
    // Rounding comes before the range check, so "2.5" becomes 2 and passes, while "2.6" becomes 3
    // and is refused.
    const double state = std::nearbyint(value);
    if (state < 0 || state > 2) {
        throw RuntimeError(RuntimeError::InvalidArgument, "Invalid property value", ErrorSource(key));
    }
    return static_cast<int>(state);
}

bool FilterPreset::ReadBoolean(const std::string& text, const std::string& key) {
    // The words are tried first, and other text has to be a number: "-1" is true, "0.0" is false
    // and "yes" is a type mismatch.
    const std::string word = LowerCaseText(TrimBlanks(text));
    if (word == "true") return true;
    if (word == "false") return false;
    double value = 0;
    if (!ReadNumber(text, value)) throw RuntimeError(RuntimeError::TypeMismatch, "Type mismatch", ErrorSource(key));
    return value != 0;
}

bool FilterPreset::Load(const std::string& folder, const std::string& name, FilterPreset& preset) {
    const std::string path = JoinPath(folder, FileName);
    // Returns before the store is opened. The preset stays as the caller passed it, and the result
    // counts as success, so StartupFilter still applies it and sets the title.
    if (SettingsFolder::IsReadingOnly() && !FileSystemObject().Exists(path)) return true;
    Cls_Ini ini;
    if (!ini.PFncBln_FirstInit(path)) return false;
    ini.Prop_MsgDisplayFlg(false);
    try {
        ReadInto(ini, name, preset);
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
        return false;
    }
    return true;
}

// `value` is reused for each key, so it may be used only after a lookup that returned true. The
// order of the lookups decides which fields are already set when a bad value throws.
void FilterPreset::ReadInto(Cls_Ini& ini, const std::string& name, FilterPreset& preset) {
    std::string value;
    if (ini.PFncBln_Get_iniFile_Data(name, "isSubDir", value)) preset.subFolder = ReadCheckState(value, "isSubDir");
    if (ini.PFncBln_Get_iniFile_Data(name, "isDir", value)) preset.excludeFolders = ReadBoolean(value, "isDir");
    if (ini.PFncBln_Get_iniFile_Data(name, "isExt", value)) preset.excludeEndings = ReadBoolean(value, "isExt");
    if (ini.PFncBln_Get_iniFile_Data(name, "chkReadOnly", value)) {
        preset.readOnly = ReadCheckState(value, "chkReadOnly");
    }
    ReadRows(ini, name, "dir", preset.folders);
    ReadRows(ini, name, "ext", preset.endings);
}

// The store call is chosen once by `exists` for the whole section, so the caller must know
// beforehand whether the section is there.
bool FilterPreset::Write(Cls_Ini& ini, const std::string& name, bool exists) const {
    const auto write = [&](const std::string& key, const std::string& value) {
        return exists ? ini.PFncBln_UpDate_iniFile_Data(name, key, value)
                      : ini.PFncBln_Insert_iniFile_Data(name, key, value);
    };
    const auto state = [](const std::optional<int>& check) { return std::to_string(check.value_or(0)); };
    const auto mode = [](const std::optional<bool>& exclude) { return exclude.value_or(false) ? "True" : "False"; };
    // The && chain stops at the first refused key, and `written` carries that result into the row
    // loops, which then do not start.
    bool written = write("isSubDir", state(subFolder)) && write("isDir", mode(excludeFolders)) &&
                   write("chkReadOnly", state(readOnly)) && write("isExt", mode(excludeEndings));
    const auto writeRows = [&](const auto& rows, const char* prefix) {
        for (std::size_t index = 0; written && index < rows.size(); ++index) {
            written = write(MarkKey(prefix, index), state(rows[index].check)) &&
                      write(NameKey(prefix, index), rows[index].text.value_or(std::string()));
        }
    };
    writeRows(folders, "dir");
    writeRows(endings, "ext");
    return written;
}

void FilterPreset::ApplyTo(Cls_LimitItem& record, const std::string& name) const {
    // A name of blanks stands for no preset: the dialog empties its rows first.
    const bool cleared = TrimBlanks(name).empty();
    const auto shownFolders = ShownRows(folders, record.GetSettingCountDirectory(), &Cls_LimitItem::Directory, record,
                                        cleared);
    const auto shownEndings = ShownRows(endings, record.GetSettingCountExtention(), &Cls_LimitItem::Extention, record,
                                        cleared);
    // Everything to be kept is copied out before Clear below. A getter called after it would read
    // the cleared record instead.
    const std::string startDate = record.GetStartDate();
    const std::string limitDate = record.GetLimitDate();
    const std::string startTime = record.GetStartTime();
    const std::string limitTime = record.GetLimitTime();
    const bool isDate = record.IsDate();
    const bool isSync = record.IsSync();
    const bool excludeFolderList = excludeFolders.value_or(record.IsLimitDir());
    const bool excludeEndingList = excludeEndings.value_or(record.IsLimitExt());
    // Only a ticked box counts: a grayed sub-folder switch is off.
    const bool isSubDir = subFolder ? *subFolder == 1 : record.IsSubDir();

    // From here the record is rebuilt from the copies. The dates, IsDate and IsSync are not part
    // of a preset and go back as they were read, while the switches may come from the preset.
    record.Clear();
    record.SetTitle(name);
    record.SetStartDate(startDate);
    record.SetLimitDate(limitDate);
    record.SetStartTime(startTime);
    record.SetLimitTime(limitTime);
    record.SetIsLimitDir(excludeFolderList);
    record.SetIsLimitExt(excludeEndingList);
    record.SetIsDate(isDate);
    record.SetIsSync(isSync);
    record.SetIsSubDir(isSubDir);
    // The add methods take a non-const reference, so each text is copied into a local first.
    // Grayed rows (2) are left out just like unticked ones.
    const auto addTicked = [&record](const auto& rows, void (Cls_LimitItem::*add)(std::string&)) {
        for (const Row& row : rows) {
            if (row.check != 1) continue;
            std::string text = *row.text;
            (record.*add)(text);
        }
    };
    addTicked(shownFolders, &Cls_LimitItem::AddDirectory);
    addTicked(shownEndings, &Cls_LimitItem::AddExtention);
}

Cls_LimitItem FilterPreset::StartupFilter(const Cls_MyStatus& status) {
    Cls_LimitItem filter;
    filter.SetStartDateToday(status.DefaultToday());
    filter.SetIsSubDir(status.DefaultSubFolder());
    const std::string& name = status.SettingString();
    // Only an empty name ends here. A name of blanks goes on to ApplyTo, which treats it as a
    // cleared dialog.
    if (!status.DefaultSetting() || name.empty()) return filter;
    try {
        FilterPreset preset;
        // Load fills a local preset, so a failed read leaves the filter untouched even if some
        // keys were read. Its false needs no message here, as the failure was already reported.
        if (Load(SettingsFolder::Path(), name, preset)) preset.ApplyTo(filter, name);
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
    } catch (const std::exception& error) {
        ShowRuntimeError(RuntimeError(RuntimeError::InvalidArgument, error.what(), "ApplyDefaultFilter"));
    }
    return filter;
}
