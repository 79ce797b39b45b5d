#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/ComboBoxControl.h"
#include "app/KeyedCollection.h"

// An INI-style text file held in memory as named sections of named values.
// Section and key names compare without regard to letter case; nothing is
// ever trimmed. Nothing reaches the disk until a write is asked for, and a
// write replaces the whole file.
//
// Reading: a line holding "[" and a later "]" is a section line (the name is
// the text between the first "[" and the first "]" after it); a line holding
// "=" is an entry line (key before the first "=", value after it). Once a
// section is open the entry test comes first. Lines before the first section
// line are ignored, and so is every line that is neither.
class Cls_Ini {
public:
    using Entries = KeyedCollection<std::string>;      // key -> value, in order
    using SectionList = KeyedCollection<Entries>;      // section name -> entries

    // Reads the file into memory; a missing file is created holding one
    // blank line and opens as an empty store.
    bool PFncBln_FirstInit(const std::string& Astr_MakeFileName);

    bool PFncBln_Get_iniFile_Data(const std::string& Astr_Key_大分類, const std::string& Astr_Key_Item,
                                  std::string& Astr_RtnData);
    // Replaces (or adds) the entry, which moves to the end of its section.
    bool PFncBln_UpDate_iniFile_Data(const std::string& Astr_Key_大分類, const std::string& Astr_Key_Item,
                                     const std::string& Astr_NewData);
    // Adds a new entry; a missing section is created at the end.
    bool PFncBln_Insert_iniFile_Data(const std::string& Astr_Key_大分類, const std::string& Astr_Key_Item,
                                     const std::string& Astr_NewData);
    // Removes the section with its entries; a missing section is no failure.
    bool PFncBln_Delete_iniFile_Data(const std::string& Astr_Key_大分類);
    // Writes the whole store to the file.
    bool PFncBln_Saved_IniFile_OverWrite(const std::string& Astr_MakeFileName);

    // Whether the store shows its own message boxes (runtime-error boxes are
    // shown regardless).
    bool Prop_MsgDisplayFlg() const { return msgDisplayFlg_; }
    void Prop_MsgDisplayFlg(bool value) { msgDisplayFlg_ = value; }

    // The higher-level way of saving one section.
    bool Init(const std::string& strA_BaseDirectory, const std::string& strA_IniFileName);
    void SetDefaultGroupItem(const std::string& strA_Value);
    // Decides update or insert for Merge from the combo box's list (exact match).
    void CheckGroup_fromCombo(const ComboBoxControl& cboA_Item, const std::string& strA_GropuName);
    bool Merge(const std::string& strA_ItemName, const std::string& strA_Value, const std::string& strA_GroupItem);
    bool Saved();
    void CompleteMessage();

    bool IsOpened() const { return isOpened_; }
    // The contents; null until a successful PFncBln_FirstInit.
    const SectionList* Sections() const { return sections_ ? &*sections_ : nullptr; }

    // The text of a file as read (decoded), as sections. A duplicate section
    // or key, or an entry line in a file without any section line, is thrown
    // as RuntimeError.
    static SectionList ParseIniText(std::string_view text);
    // The file's text without its final CR LF. A name or value that would not
    // read back as itself is thrown as RuntimeError (see the .cpp).
    static std::string BuildIniText(const SectionList& sections);

private:
    bool CheckOpened() const;
    std::optional<SectionList> ParseIniFile(const std::string& path) const;
    bool ReadOrCreate(const std::string& path, std::string& text) const;
    bool WriteIniText(const std::string& path, const std::string& text) const;
    void Notify(int style, const std::string& text, const std::string& title) const;

    std::optional<SectionList> sections_;
    bool isOpened_ = false;
    bool msgDisplayFlg_ = true;
    std::string baseDirectory_;
    std::string iniFileName_;
    std::string defaultGroup_;
    bool useDefaultGroup_ = false;
    bool groupExists_ = false;
};
