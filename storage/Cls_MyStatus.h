#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/Cls_XML.h"

// The application's status store: five preferences, three remembered texts
// and the saved settings (a title with a source and a destination folder and
// two carried texts), kept in memory and in the status file, which is written
// through one Cls_XML document. Each saved setting is a nested element named
// by its title. Titles compare exactly.
class Cls_MyStatus {
public:
    static constexpr const char* DefaultFileName = "status_filecopy.xml";

    Cls_MyStatus();
    Cls_MyStatus(const Cls_MyStatus&) = delete;
    Cls_MyStatus& operator=(const Cls_MyStatus&) = delete;

    void SetFilePath(const std::string& value) { statusFolder_ = value; }
    void SetFileName(const std::string& value) { statusFileName_ = value; }
    const std::string& GetFilePath() const { return statusFolder_; }
    const std::string& GetFileName() const { return statusFileName_; }

    // ---- preferences ----
    bool AutoSave() const { return autoSave_ == TrueText; }
    void AutoSave(bool value) { autoSave_ = BooleanText(value); }
    bool DateCheckCopy() const { return dateCheckCopy_ == TrueText; }
    void DateCheckCopy(bool value) { dateCheckCopy_ = BooleanText(value); }
    bool DefaultSubFolder() const { return defaultSubFolder_ == TrueText; }
    void DefaultSubFolder(bool value) { defaultSubFolder_ = BooleanText(value); }
    bool DefaultSetting() const { return defaultSetting_ == TrueText; }
    void DefaultSetting(bool value) { defaultSetting_ = BooleanText(value); }
    bool DefaultToday() const { return defaultToday_ == TrueText; }
    void DefaultToday(bool value) { defaultToday_ = BooleanText(value); }
    // Whether removals go to the desktop trash (true) or are deleted for good.
    bool DeleteToTrash() const { return deleteToTrash_ == TrueText; }
    void DeleteToTrash(bool value) { deleteToTrash_ = BooleanText(value); }
    // Whether a copy the run writes over goes to the desktop trash (true)
    // or is not kept.
    bool KeepOverwritten() const { return keepOverwritten_ == TrueText; }
    void KeepOverwritten(bool value) { keepOverwritten_ = BooleanText(value); }

    // ---- remembered texts and current values ----
    // These two stand before List in the file, where an opening tag such as
    // "<List>" in them would hide the real List element: like the paths, a
    // text the file cannot carry back (CanStoreText) is not taken.
    const std::string& SettingString() const { return settingString_; }
    void SettingString(const std::string& value) {
        if (CanStoreText(value)) settingString_ = value;
    }
    const std::string& LastItem() const { return lastItem_; }
    void LastItem(const std::string& value) {
        if (CanStoreText(value)) lastItem_ = value;
    }
    // Titles, each preceded by CR LF.
    const std::string& List() const { return list_; }
    void List(const std::string& value) { list_ = value; }
    // A path that the status file cannot carry back (CanStoreText) is not
    // taken: the value stays as it was, so it is never written.
    const std::string& Path元() const { return path元_; }
    void Path元(const std::string& value) {
        if (CanStoreText(value)) path元_ = value;
    }
    const std::string& Path先() const { return path先_; }
    void Path先(const std::string& value) {
        if (CanStoreText(value)) path先_ = value;
    }
    const std::string& FolderText() const { return folderText_; }
    const std::string& ExtensionText() const { return extensionText_; }

    // ---- saved settings ----
    // Whether a setting has the title; a found one becomes current (the
    // current values are not reloaded).
    bool Exists(const std::string& strA_Name);
    // Makes the setting current and loads its values; a new title gets a new
    // empty entry and the current values stay.
    void SetItem(const std::string& strA_Name);
    // Removes the first setting with the title; none is current afterwards.
    void RemoveItem(const std::string& strA_Name);
    // Stores the current values into the current setting (nothing happens
    // when none is current).
    void SaveItem();

    // Reads the status file. A missing file is replaced at once by one with
    // the initial values. A file that is there but does not read back as a
    // whole (unreadable, its root or List element missing or unclosed, a
    // listed setting without its element) is never written over: it is set
    // aside under a name with the date and time, one box says where, and the
    // store starts with the initial values in a fresh file (false). When it
    // cannot be set aside it stays untouched and SaveFile refuses to write
    // for the rest of the session. Anything else in the file's place (a
    // folder) is left alone (false).
    bool LoadFile();
    // Replaces the whole status file, keeping the previous one as ".bak".
    bool SaveFile();

    bool MsgDisplayFlg_Prop() const { return msgDisplayFlg_; }
    void MsgDisplayFlg_Prop(bool value) { msgDisplayFlg_ = value; }

    // ---- inspection ----
    std::size_t EntryCount() const { return entries_.size(); }
    std::vector<std::string> EntryTitles() const;
    std::optional<std::size_t> CurrentIndex() const { return currentIndex_; }

    // Element names of the status file itself. A saved setting with one of
    // these titles would overwrite that element, so SaveFile does not write
    // it; callers that name settings should refuse such titles.
    static bool IsReservedTitle(const std::string& title);
    // Whether the status file carries the text back unchanged as a title or
    // a path: a line break would come back as CR LF, and "<" or ">" can
    // break the lookup of another element.
    static bool CanStoreText(const std::string& text);

private:
    static constexpr const char* TrueText = "True";
    static constexpr const char* FalseText = "False";
    static const char* BooleanText(bool value) { return value ? TrueText : FalseText; }

    struct Entry {
        std::string title;
        std::string elementText;
    };

    std::string BuildEntryElement(const std::string& source, const std::string& destination,
                                  const std::string& folder, const std::string& extension);
    bool FindEntry(const std::string& title);
    void LoadEntry(std::size_t index);
    void AppendNewEntry(const std::string& title);
    void AppendEntry(const std::string& title, const std::string& elementText);
    void PutPreferences();
    void PutEntries();
    void ReadPreferences();
    void ReadEntries();
    void AppendListedEntry(const std::string& title);
    void ResetValues();
    std::string StatusFilePath() const;
    bool ReadsBackWhole();
    bool SetDamagedFileAside();
    void Report(const std::exception& error, const char* source) const;
    static std::string TrashSwitch(Cls_XML& doc, const std::string& name);

    std::string statusFolder_;
    std::string statusFileName_ = DefaultFileName;
    Cls_XML statusDocument_;
    std::string autoSave_ = TrueText;
    std::string dateCheckCopy_ = TrueText;
    std::string defaultSubFolder_ = FalseText;
    std::string defaultSetting_ = FalseText;
    std::string defaultToday_ = FalseText;
    std::string deleteToTrash_ = TrueText;
    std::string keepOverwritten_ = TrueText;
    std::string settingString_;
    std::string lastItem_;
    std::string list_;
    std::vector<Entry> entries_;
    std::optional<std::size_t> currentIndex_;
    std::string path元_;
    std::string path先_;
    std::string folderText_;
    std::string extensionText_;
    bool msgDisplayFlg_ = false;
    bool holdFile_ = false;  // a damaged file that could not be set aside is in the way
};

// The one status store of the process, created at start-up.
extern std::unique_ptr<Cls_MyStatus> gcls_MyStatus;
