/*
 * Keeps a bound combo box's list in step with a text file of names. FirstInit must come first:
 * adding is refused without it, and saving fails without a combo box. Loading splits the text into
 * trimmed names, works out the final order in memory and then changes only the part of the list
 * that differs. Saving collects the box's text and items in a buffer and writes that buffer in one
 * go, on request or from the destructor.
 */
#include "storage/Cls_ListMakeCombo.h"

#include <list>
#include <unordered_map>

#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "app/FileSystemObject.h"
#include "storage/TextFileCodec.h"

namespace {

constexpr const char* Source = "Cls_ListMakeCombo";
constexpr int ObjectNotSet = 91;  // the classic "object variable not set"
const std::string CrLf(TextFileCodec::CrLf);

bool IsBlank(const std::string& text) { return TrimBlanks(text).empty(); }

RuntimeError NoComboBox() {
    return RuntimeError(ObjectNotSet, "Object variable not set: no combo box is bound (FirstInit)", Source);
}

// Restores the combo box's text after its list changed, as removing the
// current entry may change what the box shows.
class KeepText {
public:
    explicit KeepText(ComboBoxControl& combo) : combo_(combo), text_(combo.Text()) {}
    // Runs on every way out of the scope, exceptions included. The comparison avoids setting a
    // text that is already there.
    ~KeepText() {
        if (combo_.Text() != text_) combo_.SetText(text_);
    }

private:
    ComboBoxControl& combo_;
    std::string text_;
};

int FirstIndexOf(const ComboBoxControl& combo, const std::string& text) {
    // Compares exactly, letter case included, and returns the lowest matching index, or -1 when
    // there is none.
    for (int i = 0; i < combo.Count(); ++i) {
        if (combo.Item(i) == text) return i;
    }
    return -1;
}

}  // namespace

Cls_ListMakeCombo::~Cls_ListMakeCombo() {
    // The save reads the combo box through the bound pointer, so with automatic saving on, the
    // combo box must outlive this object. If none was ever bound, SaveList_FncBln turns that into
    // a false result.
    if (!isAutoSave_) return;
    try {
        SaveList_FncBln(true);
    } catch (...) {
        // A destructor must not throw; SaveList_FncBln reports its own failures.
    }
}

void Cls_ListMakeCombo::FirstInit(ComboBoxControl* cboA_Object) {
    // A null pointer leaves an earlier binding in force.
    if (!cboA_Object) {
        ShowRuntimeError(RuntimeError(RuntimeError::TypeMismatch, "Type mismatch: a combo box is needed", Source));
        return;
    }
    combo_ = cboA_Object;
    initialised_ = true;
}

bool Cls_ListMakeCombo::AddList_FncBln(std::string& strA_ListItem) {
    if (!initialised_) {
        if (msgDisplayFlg_) {
            ShowMessage(MsgStyle::Ok + MsgStyle::Stop,
                        "初期設定が行われておりません。" + CrLf + "以下のメソッドをまず実行してください" + CrLf + "*" +
                            std::string(40, '-') + "*" + CrLf + "Name : [ FirstInit ]",
                        "設定ミス");
        }
        return false;
    }
    try {
        strA_ListItem = TrimBlanks(strA_ListItem);
        KeepText keep(*combo_);
        const int found = FirstIndexOf(*combo_, strA_ListItem);
        if (found < 0) {
            combo_->AddItem(strA_ListItem);
        } else {
            // Removal comes first because inserting at 0 would shift the found entry to found + 1.
            combo_->RemoveItem(found);
            combo_->InsertItem(0, strA_ListItem);
        }
        return true;
    } catch (const RuntimeError& error) {
        if (msgDisplayFlg_) ShowRuntimeError(error);
        return false;
    }
}

bool Cls_ListMakeCombo::SetDefaultList_FncBln() {
    if (!FileSystemObject().FileExists(fileName_)) return false;
    std::string text;
    try {
        text = TextFileCodec::ReadTextFile(fileName_).text;
    } catch (const RuntimeError&) {
        return false;
    }
    AddListFromText_Sub(text);
    return true;
}

void Cls_ListMakeCombo::AddListFromText_Sub(std::string_view text) {
    std::vector<std::string> names;
    for (const std::string& line : TextFileCodec::SplitLines(text)) {
        if (!IsBlank(line)) names.push_back(TrimBlanks(line));
    }
    if (!initialised_) {
        // Nothing can be added; each name gets the refusal AddList_FncBln gives.
        for (std::string& name : names) AddList_FncBln(name);
        return;
    }
    MoveNamesToTop(names);
}

// The same list as AddList_FncBln for each name in turn, reached in one pass
// so that a long file costs time in proportion to its length: a listed name
// moves to the top, a new one is appended, and only the first of equal
// entries ever moves.
void Cls_ListMakeCombo::MoveNamesToTop(const std::vector<std::string>& names) {
    // A linked list keeps its iterators valid through push_back and splice, so the map can point
    // straight at entries while they move. emplace ignores a key already present, which is how the
    // map holds on to the first of equal entries.
    std::list<std::string> order;
    std::unordered_map<std::string, std::list<std::string>::iterator> firstOf;
    for (int i = 0; i < combo_->Count(); ++i) {
        order.push_back(combo_->Item(i));
        firstOf.emplace(order.back(), std::prev(order.end()));
    }
    for (const std::string& name : names) {
        const auto found = firstOf.find(name);
        if (found == firstOf.end()) {
            order.push_back(name);
            firstOf.emplace(name, std::prev(order.end()));
        } else {
            // Relinks the node without copying it. Starting from A, B, the names B, C, A give B,
            // A, then B, A, C, then A, B, C.
            order.splice(order.begin(), order, found->second);
        }
    }
    ReplaceItems(std::vector<std::string>(order.begin(), order.end()));
}

void Cls_ListMakeCombo::ReplaceItems(const std::vector<std::string>& items) {
    KeepText keep(*combo_);
    const int count = combo_->Count();
    // Counts the leading items that already match and can stay. Going from A, B, C to A, C, B
    // gives 1: C and B are removed, then C and B are appended.
    int same = 0;
    while (same < count && same < static_cast<int>(items.size()) && combo_->Item(same) == items[same]) ++same;
    // Removes from the end so that the indexes still to be visited do not shift.
    for (int i = count - 1; i >= same; --i) combo_->RemoveItem(i);
    for (std::size_t i = static_cast<std::size_t>(same); i < items.size(); ++i) combo_->AddItem(items[i]);
}

void Cls_ListMakeCombo::AddSaveList_Sub(const std::string& strA_AddString) {
    // Only the test trims; the text goes into the buffer with its blanks, which are dropped when
    // the file is read back.
    if (!IsBlank(strA_AddString)) saveBuffer_ += strA_AddString + CrLf;
}

bool Cls_ListMakeCombo::SaveList_FncBln(bool isInitSetting) {
    // With false, the buffer keeps what AddSaveList_Sub or an earlier save left in it, and the
    // text and items follow after that.
    if (isInitSetting) InitSaveList_Sub();
    try {
        if (!combo_) throw NoComboBox();
        AddSaveList_Sub(combo_->Text());
        for (int i = 0; i < combo_->Count(); ++i) AddSaveList_Sub(combo_->Item(i));
        if (fileName_.empty()) {
            if (msgDisplayFlg_) {
                ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation, "ファイル名が設定されてません。", "設定ミス");
            }
            return false;
        }
        // The buffer's last line already ends in CR LF, so the extra one closes the file with an
        // empty line, which reading skips.
        TextFileCodec::WriteTextFile(fileName_, saveBuffer_ + CrLf);
        return true;
    } catch (const RuntimeError& error) {
        if (msgDisplayFlg_) ShowRuntimeError(error);
        return false;
    }
}
