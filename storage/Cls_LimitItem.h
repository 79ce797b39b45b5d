#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/CheckBoxControl.h"

// The filter the next backup run applies: a title, a date and time window,
// five switches and the folder and extension lists. It keeps text as the
// filter dialog supplies it; its only logic is trimming list entries,
// zero-filling dates and times, the defaults of empty fields and the
// conversion between switches and check-box states.
class Cls_LimitItem {
public:
    // Supplies today's local date as "yyyymmdd".
    using TodaySource = std::function<std::string()>;

    // Replaces the clock every record reads "today" from (tests pin a date);
    // an empty source restores the local clock. Returns the previous source.
    static TodaySource SetTodaySource(TodaySource source);
    static std::string TodayText();

    Cls_LimitItem();

    // Empties the texts and lists and clears the five switches; the two
    // properties keep their values.
    void Clear();

    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& text) { title_ = text; }

    std::string GetStartDate() const;
    void SetStartDate(const std::string& text);
    void SetStartDateToday(bool isToday);
    std::string GetStartTime() const;
    void SetStartTime(const std::string& text);
    std::string GetLimitDate() const;
    void SetLimitDate(const std::string& text) { limitDate_ = text; }
    std::string GetLimitTime() const;
    void SetLimitTime(const std::string& text);

    // Trims blanks from `text` (in place) and appends it unless it is empty.
    void AddDirectory(std::string& text) { AddTrimmed(directories_, text); }
    // The entry at `index`, or an empty text outside 0..upper index.
    std::string Directory(int index) const { return EntryAt(directories_, index); }
    // Upper index of the folder list: -1 when empty.
    int GetSettingCountDirectory() const { return UpperIndex(directories_); }

    void AddExtention(std::string& text) { AddTrimmed(extensions_, text); }
    std::string Extention(int index) const { return EntryAt(extensions_, index); }
    int GetSettingCountExtention() const { return UpperIndex(extensions_); }

    bool IsDate() const { return isDate_; }
    void SetIsDate(bool value) { isDate_ = value; }
    std::string IsDate_toCheckBox() const { return CheckBoxText(isDate_); }
    void SetIsDate_fromCheckBox(const CheckBoxControl& cboA_Item) { isDate_ = IsTicked(cboA_Item); }

    bool IsSync() const { return isSync_; }
    void SetIsSync(bool value) { isSync_ = value; }
    std::string IsSync_toCheckBox() const { return CheckBoxText(isSync_); }
    void SetIsSync_fromCheckBox(const CheckBoxControl& cboA_Item) { isSync_ = IsTicked(cboA_Item); }

    bool IsSubDir() const { return isSubDir_; }
    void SetIsSubDir(bool value) { isSubDir_ = value; }
    std::string IsSubDir_toCheckBox() const { return CheckBoxText(isSubDir_); }
    void SetIsSubDir_fromCheckBox(const CheckBoxControl& cboA_Item) { isSubDir_ = IsTicked(cboA_Item); }

    // true: the list excludes what it names; false: only listed items are taken.
    bool IsLimitDir() const { return isLimitDir_; }
    void SetIsLimitDir(bool value) { isLimitDir_ = value; }
    bool IsLimitExt() const { return isLimitExt_; }
    void SetIsLimitExt(bool value) { isLimitExt_ = value; }

    const std::string& str_プロパティ_Prop() const { return property_; }
    void str_プロパティ_Prop(const std::string& value) { property_ = value; }
    bool MsgDisplayFlg_Prop() const { return msgDisplayFlg_; }
    void MsgDisplayFlg_Prop(bool value) { msgDisplayFlg_ = value; }

private:
    static void AddTrimmed(std::vector<std::string>& list, std::string& text);
    static std::string EntryAt(const std::vector<std::string>& list, int index);
    static int UpperIndex(const std::vector<std::string>& list) { return static_cast<int>(list.size()) - 1; }
    static std::string CheckBoxText(bool value) { return value ? "1" : "0"; }
    // Only a ticked box (state 1) counts as true; grayed (2) is false.
    static bool IsTicked(const CheckBoxControl& box) { return box.Value() == 1; }

    std::string title_;
    std::string startDate_;
    std::string startTime_;
    std::string limitDate_;
    std::string limitTime_;
    std::vector<std::string> directories_;
    std::vector<std::string> extensions_;
    bool isDate_ = false;
    bool isSync_ = false;
    bool isLimitDir_ = false;
    bool isSubDir_ = false;
    bool isLimitExt_ = false;
    std::string property_;
    bool msgDisplayFlg_ = false;
};
