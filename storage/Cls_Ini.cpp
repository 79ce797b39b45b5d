/*
 * Keeps an INI file's sections and entries in memory, answers and changes them there, and touches
 * the file only on opening and saving. Opening reads the text, or creates a missing file, and
 * parses it into sections_, which the lookup, change and save methods share. Saving rebuilds the
 * whole text from sections_, refusing names and values the parser would read back differently.
 * Parse, build and file errors travel as RuntimeError until a surrounding method shows them and
 * returns false. A caller that stores one group runs Init, then the default group, the combo
 * check, the Merge calls and Saved, because the earlier steps set the flags that Merge reads.
 */
#include "storage/Cls_Ini.h"

#include <utility>

#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "storage/TextFileCodec.h"

namespace {

constexpr const char* Source = "Cls_Ini";
constexpr int ObjectNotSet = 91;  // the classic "object variable not set"
// Ends lines in the saved file as well as in the message texts, so changing it changes the file
// format.
const std::string CrLf(TextFileCodec::CrLf);
const std::string Rule = "*" + std::string(40, '-') + "*";

const char* const TitleSettingMistake = "設定ミス";
const char* const TextNoFileName = "ファイル名が設定されてません。";

std::string FileNameLine(const std::string& path) { return "FileName : [" + path + "]"; }

// Takes the text between the first "[" and the next "]" and ignores whatever surrounds them:
// "x[ab]y" gives "ab", and "[]" gives an empty name. Nothing is trimmed. The view points into
// `line`, so it must not outlive it.
bool SectionLineName(std::string_view line, std::string_view& name) {
    const auto open = line.find('[');
    if (open == std::string_view::npos) return false;
    const auto close = line.find(']', open + 1);
    if (close == std::string_view::npos) return false;
    name = line.substr(open + 1, close - open - 1);
    return true;
}

// Cuts at the first "=", so "a=b=c" gives key "a" and value "b=c". Spaces stay part of both, and a
// line starting with "=" has an empty key.
bool EntryLineParts(std::string_view line, std::string_view& key, std::string_view& value) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    key = line.substr(0, equals);
    value = line.substr(equals + 1);
    return true;
}

std::string LineLabel(std::size_t index) { return " (line " + std::to_string(index + 1) + ")"; }

// The section being filled while the lines are read.
struct OpenSection {
    std::string name;
    std::size_t line;  // of its section line
    Cls_Ini::Entries entries;
};

// Replaces the collection's duplicate error with one that tells the key, section and line; other
// errors pass through unchanged.
void AddEntry(OpenSection& section, std::string_view key, std::string_view value, std::size_t line) {
    try {
        section.entries.Add(std::string(key), std::string(value));
    } catch (const RuntimeError& error) {
        if (error.Number() != RuntimeError::KeyAlreadyExists) throw;
        throw RuntimeError(RuntimeError::KeyAlreadyExists,
                           "Key \"" + std::string(key) + "\" appears twice in section [" + section.name + "]" +
                               LineLabel(line),
                           Source);
    }
}

// A section joins the list only once its entries are complete, so a repeated name is noticed at
// its end. The label therefore uses the stored index of its section line, not the line being read.
void CloseSection(Cls_Ini::SectionList& sections, OpenSection& section) {
    if (sections.Exists(section.name)) {
        throw RuntimeError(RuntimeError::KeyAlreadyExists,
                           "Section [" + section.name + "] appears twice" + LineLabel(section.line), Source);
    }
    // The entries are moved out, so `section` has to be replaced before it is filled again.
    sections.Add(section.name, std::move(section.entries));
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// Always throws, so CheckWritable stops at the first text it refuses.
void RefuseUnwritable(const std::string& what, const std::string& text, const std::string& reason) {
    throw RuntimeError(RuntimeError::InvalidArgument,
                       what + " \"" + text + "\" cannot be written to an INI file: " + reason, Source);
}

// A name or value that would read back as something else is refused rather
// than written: a "]" cuts a section name short, a "=" turns any section line
// after the first into an entry of the section before it (which can make the
// whole file unreadable), and a line break splits the line.
void CheckWritable(const std::string& section, bool isFirst, const Cls_Ini::Entries& entries) {
    if (section.find(']') != std::string::npos) RefuseUnwritable("The section name", section, "it holds \"]\"");
    // As a later section, "a=b" would be written as "[a=b]" and read back as key "[a" with value
    // "b]". The first section is exempt because the parser looks for it without testing for
    // entries.
    if (!isFirst && section.find('=') != std::string::npos)
        RefuseUnwritable("The section name", section, "it holds \"=\"");
    if (HasLineBreak(section)) RefuseUnwritable("The section name", section, "it holds a line break");
    for (const auto& entry : entries) {
        // Key "a=b" with value "c" would read back as key "a" with value "b=c". A "=" inside a
        // value does no harm, since only the first one cuts.
        if (entry.key.find('=') != std::string::npos)
            RefuseUnwritable("The key", entry.key, "it holds \"=\"");
        if (HasLineBreak(entry.key)) RefuseUnwritable("The key", entry.key, "it holds a line break");
        if (HasLineBreak(entry.value))
            RefuseUnwritable("The value of " + entry.key, entry.value, "it holds a line break");
    }
}

}  // namespace

// Works in two passes: find the first section line, then fill sections from the line after it.
// Text without sections or entries gives an empty list, which is a valid result.
Cls_Ini::SectionList Cls_Ini::ParseIniText(std::string_view text) {
    const std::vector<std::string> lines = TextFileCodec::SplitLines(text);
    SectionList sections;
    std::optional<OpenSection> open;
    std::size_t next = 0;
    // Lines ahead of the first section line are skipped, even entries. Only brackets count in this
    // pass, so "a=[b]" would open section "b".
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (SectionLineName(lines[i], name)) {
            open = OpenSection{std::string(name), i, {}};
            next = i + 1;
            break;
        }
    }
    for (std::size_t i = next; i < lines.size(); ++i) {
        std::string_view key, value, name;
        // The entry test comes first so that a value may hold brackets: "k=[v]" stays an entry.
        // Lines that are neither entry nor section are dropped and will be missing after a save.
        if (EntryLineParts(lines[i], key, value)) {
            if (!open) {
                throw RuntimeError(RuntimeError::InvalidArgument,
                                   "Entry line outside any section: the file has no section line" + LineLabel(i),
                                   Source);
            }
            AddEntry(*open, key, value, i);
        } else if (SectionLineName(lines[i], name)) {
            // `open` is set here: had there been no section line, the first pass would have left
            // it empty and this branch could not match either.
            CloseSection(sections, *open);
            open = OpenSection{std::string(name), i, {}};
        }
    }
    // No further section line follows to close the last section.
    if (open) CloseSection(sections, *open);
    return sections;
}

// Section "s" with k=v becomes "[s]", "k=v" and a blank line. An empty list gives empty text. A
// refusal throws before any text is returned.
std::string Cls_Ini::BuildIniText(const SectionList& sections) {
    std::string text;
    bool isFirst = true;
    for (const auto& section : sections) {
        CheckWritable(section.key, isFirst, section.value);
        isFirst = false;
        text += "[" + section.key + "]" + CrLf;
        for (const auto& entry : section.value) text += entry.key + "=" + entry.value + CrLf;
        text += CrLf;
    }
    return text;
}

// msgDisplayFlg_ silences only the messages sent through here; the ShowRuntimeError calls in this
// class do not consult it.
void Cls_Ini::Notify(int style, const std::string& text, const std::string& title) const {
    if (msgDisplayFlg_) ShowMessage(style, text, title);
}

bool Cls_Ini::PFncBln_FirstInit(const std::string& Astr_MakeFileName) {
    std::optional<SectionList> parsed = ParseIniFile(Astr_MakeFileName);
    if (parsed) {
        sections_ = std::move(parsed);
        isOpened_ = true;
        return true;
    }
    Notify(MsgStyle::Ok + MsgStyle::Exclamation,
           "設定できませんでした。" + CrLf + "参考までに、今回扱ったIniファイル名は以下の通りです" + CrLf + Rule +
               CrLf + FileNameLine(Astr_MakeFileName),
           TitleSettingMistake);
    // Contents from an earlier open go too, so lookups, changes and saves fail until another open
    // succeeds.
    sections_.reset();
    return false;
}

// nullopt means failure, already reported; an empty list means a readable file without sections.
std::optional<Cls_Ini::SectionList> Cls_Ini::ParseIniFile(const std::string& path) const {
    std::string text;
    if (!ReadOrCreate(path, text)) return std::nullopt;
    try {
        return ParseIniText(text);
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
        return std::nullopt;
    }
}

// Only a file that is not there is created; one that exists but cannot be
// read is reported and left alone, so its contents are never replaced.
bool Cls_Ini::ReadOrCreate(const std::string& path, std::string& text) const {
    if (path.empty()) {
        Notify(MsgStyle::Ok + MsgStyle::Exclamation, TextNoFileName, TitleSettingMistake);
        return false;
    }
    try {
        text = TextFileCodec::ReadTextFile(path).text;
        return true;
    } catch (const RuntimeError& error) {
        // A missing file leaves the handler and goes on to the creation below.
        if (error.Number() != RuntimeError::FileNotFound) {
            ShowRuntimeError(error);
            return false;
        }
    }
    try {
        // The blank line written holds neither "[" nor "=", so a later open parses it to an empty
        // list, matching the cleared text.
        TextFileCodec::WriteTextFile(path, " " + CrLf);
        text.clear();
        return true;
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
        return false;
    }
}

bool Cls_Ini::CheckOpened() const {
    // A later failed open discards the contents, so both must hold.
    if (isOpened_ && sections_) return true;
    Notify(MsgStyle::Ok + MsgStyle::Stop,
           "初期化が行われておりません" + CrLf + "この処理を行う前に本クラスの以下のメソッドを実行してください" +
               CrLf + "『PFncBln_FirstInit』" + CrLf + CrLf +
               "なお、実行結果がままならないままこの処理が実行された場合も同様です。" + CrLf + "あしからず。",
           "クラス内設定エラー");
    return false;
}

// Astr_RtnData is left unchanged unless the entry is found.
bool Cls_Ini::PFncBln_Get_iniFile_Data(const std::string& Astr_Key_大分類, const std::string& Astr_Key_Item,
                                       std::string& Astr_RtnData) {
    if (!CheckOpened()) return false;
    if (sections_->Exists(Astr_Key_大分類)) {
        const Entries& entries = sections_->Item(Astr_Key_大分類);
        if (entries.Exists(Astr_Key_Item)) {
            Astr_RtnData = entries.Item(Astr_Key_Item);
            return true;
        }
    }
    Notify(MsgStyle::Ok + MsgStyle::Exclamation,
           "以下のKeyが見つかりませんでした" + CrLf + Rule + CrLf + "MainKey : [" + Astr_Key_大分類 + "]" + CrLf +
               "Item    : [" + Astr_Key_Item + "]" + CrLf,
           "未取得でありんす");
    return false;
}

// Needs an existing section but not an existing key: a missing key is added. The change stays in
// memory until a save.
bool Cls_Ini::PFncBln_UpDate_iniFile_Data(const std::string& Astr_Key_大分類, const std::string& Astr_Key_Item,
                                          const std::string& Astr_NewData) {
    if (!CheckOpened()) return false;
    if (!sections_->Exists(Astr_Key_大分類)) {
        ShowRuntimeError(RuntimeError(RuntimeError::InvalidArgument,
                                      "Section [" + Astr_Key_大分類 + "] does not exist, so its key \"" +
                                          Astr_Key_Item + "\" cannot be updated",
                                      Source));
        return false;
    }
    Entries& entries = sections_->Item(Astr_Key_大分類);
    // Add refuses a key already present, so the old entry has to go first.
    if (entries.Exists(Astr_Key_Item)) entries.Remove(Astr_Key_Item);
    entries.Add(Astr_Key_Item, Astr_NewData);
    return true;
}

// Creates the section when it is missing, but never overwrites: an existing key is an error and
// keeps its value.
bool Cls_Ini::PFncBln_Insert_iniFile_Data(const std::string& Astr_Key_大分類, const std::string& Astr_Key_Item,
                                          const std::string& Astr_NewData) {
    if (!CheckOpened()) return false;
    if (!sections_->Exists(Astr_Key_大分類)) {
        Entries entries;
        entries.Add(Astr_Key_Item, Astr_NewData);
        sections_->Add(Astr_Key_大分類, std::move(entries));
        return true;
    }
    Entries& entries = sections_->Item(Astr_Key_大分類);
    if (entries.Exists(Astr_Key_Item)) {
        ShowRuntimeError(RuntimeError(RuntimeError::KeyAlreadyExists,
                                      "Section [" + Astr_Key_大分類 + "] already holds the key \"" + Astr_Key_Item +
                                          "\"",
                                      Source));
        return false;
    }
    entries.Add(Astr_Key_Item, Astr_NewData);
    return true;
}

// A section that is not there counts as deleted, so the result is still true.
bool Cls_Ini::PFncBln_Delete_iniFile_Data(const std::string& Astr_Key_大分類) {
    if (!CheckOpened()) return false;
    if (sections_->Exists(Astr_Key_大分類)) sections_->Remove(Astr_Key_大分類);
    return true;
}

bool Cls_Ini::PFncBln_Saved_IniFile_OverWrite(const std::string& Astr_MakeFileName) {
    std::string text;
    try {
        if (!sections_) {
            throw RuntimeError(ObjectNotSet, "Object variable not set: no INI file has been opened", Source);
        }
        // The text is built in full before the file is touched, so a refused name or value leaves
        // the file as it was.
        text = BuildIniText(*sections_);
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
        Notify(MsgStyle::Ok + MsgStyle::Exclamation,
               "保存データの設定ができませんでした。" + CrLf + Rule + CrLf + FileNameLine(Astr_MakeFileName),
               TitleSettingMistake);
        return false;
    }
    if (WriteIniText(Astr_MakeFileName, text + CrLf)) return true;
    Notify(MsgStyle::Ok + MsgStyle::Exclamation,
           "ファイルが作成できませんでした" + CrLf + Rule + CrLf + FileNameLine(Astr_MakeFileName),
           TitleSettingMistake);
    return false;
}

bool Cls_Ini::WriteIniText(const std::string& path, const std::string& text) const {
    if (path.empty()) {
        Notify(MsgStyle::Ok + MsgStyle::Exclamation, TextNoFileName, TitleSettingMistake);
        return false;
    }
    try {
        TextFileCodec::WriteTextFile(path, text);
        return true;
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
        return false;
    }
}

// Clears both group flags, so the default group and the combo check must follow it. The text of
// defaultGroup_ itself is kept.
bool Cls_Ini::Init(const std::string& strA_BaseDirectory, const std::string& strA_IniFileName) {
    baseDirectory_ = strA_BaseDirectory;
    iniFileName_ = strA_IniFileName;
    groupExists_ = false;
    useDefaultGroup_ = false;
    return PFncBln_FirstInit(JoinPath(baseDirectory_, iniFileName_));
}

// An empty value hands the choice of section back to Merge's own argument.
void Cls_Ini::SetDefaultGroupItem(const std::string& strA_Value) {
    defaultGroup_ = strA_Value;
    useDefaultGroup_ = !strA_Value.empty();
}

// Existence is judged by the combo's items, not by sections_, so the list has to match the opened
// file for Merge to pick the right operation. An empty name means the default group.
void Cls_Ini::CheckGroup_fromCombo(const ComboBoxControl& cboA_Item, const std::string& strA_GropuName) {
    const std::string& name = strA_GropuName.empty() ? defaultGroup_ : strA_GropuName;
    groupExists_ = false;
    for (int i = 0; i < cboA_Item.Count() && !groupExists_; ++i) groupExists_ = cboA_Item.Item(i) == name;
}

// For a new group the first call creates the section and later calls add their keys to it, as
// groupExists_ stays false throughout; repeating an item name then fails.
bool Cls_Ini::Merge(const std::string& strA_ItemName, const std::string& strA_Value,
                    const std::string& strA_GroupItem) {
    const std::string& section = useDefaultGroup_ ? defaultGroup_ : strA_GroupItem;
    return groupExists_ ? PFncBln_UpDate_iniFile_Data(section, strA_ItemName, strA_Value)
                        : PFncBln_Insert_iniFile_Data(section, strA_ItemName, strA_Value);
}

bool Cls_Ini::Saved() { return PFncBln_Saved_IniFile_OverWrite(JoinPath(baseDirectory_, iniFileName_)); }

// Reports an update or a creation according to the last combo check, not to what was saved, so
// call it only after Saved succeeds.
void Cls_Ini::CompleteMessage() {
    const std::string text = groupExists_ ? "[ " + defaultGroup_ + " ]を更新しました。" + CrLf
                                          : "新たに[ " + defaultGroup_ + " ]を作成しました。" + CrLf;
    Notify(MsgStyle::Ok + MsgStyle::Information, text, "完了通知");
}
