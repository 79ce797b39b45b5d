#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/ComboBoxControl.h"

// Ties the list of an editable combo box to a text file of names, one a
// line. Adding a name that is already listed moves it to the top; writing
// puts the combo box's text first, then the list. Blank names are never
// written, and names are trimmed of blanks when read.
class Cls_ListMakeCombo {
public:
    Cls_ListMakeCombo() = default;
    // Writes the list first when IsAutoSave_Prop is on.
    ~Cls_ListMakeCombo();
    Cls_ListMakeCombo(const Cls_ListMakeCombo&) = delete;
    Cls_ListMakeCombo& operator=(const Cls_ListMakeCombo&) = delete;

    // Binds the combo box; a null one is a runtime error, always shown.
    void FirstInit(ComboBoxControl* cboA_Object);
    // Trims `strA_ListItem` (in place) and adds it, moving a listed one to the top.
    bool AddList_FncBln(std::string& strA_ListItem);
    // Adds the names of the file to the list (which is not emptied first).
    bool SetDefaultList_FncBln();
    // Adds every non-blank line of a decoded text, trimmed, as AddList_FncBln
    // would one after the other.
    void AddListFromText_Sub(std::string_view text);
    void InitSaveList_Sub() { saveBuffer_.clear(); }
    // Appends the text and CR LF to the save buffer unless it is blank.
    void AddSaveList_Sub(const std::string& strA_AddString);
    // Writes the save buffer, the combo box's text and its list to the file.
    bool SaveList_FncBln(bool isInitSetting);

    const std::string& FileName_Prop() const { return fileName_; }
    void FileName_Prop(const std::string& value) { fileName_ = value; }
    bool IsAutoSave_Prop() const { return isAutoSave_; }
    void IsAutoSave_Prop(bool value) { isAutoSave_ = value; }
    bool MsgDisplayFlg_Prop() const { return msgDisplayFlg_; }
    void MsgDisplayFlg_Prop(bool value) { msgDisplayFlg_ = value; }
    ComboBoxControl* cbo_Display() const { return combo_; }

private:
    void MoveNamesToTop(const std::vector<std::string>& names);
    void ReplaceItems(const std::vector<std::string>& items);

    ComboBoxControl* combo_ = nullptr;
    std::string fileName_ = "./ComboList.txt";
    bool isAutoSave_ = true;
    bool msgDisplayFlg_ = false;
    bool initialised_ = false;
    std::string saveBuffer_;
};
