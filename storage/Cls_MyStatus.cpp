/*
 * Keeps the program's settings and a list of titled entries in memory and moves them to and from
 * one tagged text file. The four current values (two paths, folder and extension texts) are a
 * shared work area: LoadEntry fills them from an entry, SaveItem copies them back, and the file
 * stores them separately as BaseItem. Entries hold their fields as element text, built and parsed
 * through the document's single Element object. LoadFile accepts a file only if it reads back
 * whole; otherwise it resets the values and, depending on the cause, starts a new file, leaves
 * things alone or sets the damaged file aside.
 */
#include "storage/Cls_MyStatus.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <string_view>

#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "app/FileSystemObject.h"
#include "app/TextCase.h"
#include "storage/DamagedFile.h"

std::unique_ptr<Cls_MyStatus> gcls_MyStatus;

namespace {

constexpr std::string_view CrLf = "\r\n";

// Element names the file uses for its own purposes. An entry is written as an element named after
// its title, so a title from this list would collide with one of them.
constexpr std::array<std::string_view, 16> ReservedTitles = {
    "myItem",        "AutoSave",       "DateCheckCopy", "DefaultSubFolder", "DefaultSetting", "SettingString",
    "DefaultToday",  "LastItem",       "List",          "BaseItem",         "Path元",         "Path先",
    "Folder",        "Extension",      "DeleteToTrash", "KeepOverwritten"};

const char* const DamagedTitle = "設定ファイルの破損";
const std::string Rule = "*----------------------------------------*";

// The titles that List names, in order, as the main window splits it: the
// pieces between CR LF pairs that are not empty, and a last piece that is
// neither one TAB nor blank.
std::vector<std::string> ListedTitles(const std::string& list) {
    std::vector<std::string> titles;
    if (list.empty()) return titles;
    std::size_t start = 0;
    // "A", CR LF, CR LF, "B", CR LF, TAB yields A and B: the empty piece between the pairs is
    // dropped, and so is the lone TAB at the end. A piece of blanks before a CR LF is kept; only
    // the last piece is tested for blanks.
    for (std::size_t end; (end = list.find(CrLf, start)) != std::string::npos; start = end + CrLf.size()) {
        std::string piece = list.substr(start, end - start);
        if (!piece.empty()) titles.push_back(std::move(piece));
    }
    std::string last = list.substr(start);
    if (last != "\t" && !TrimBlanks(last).empty()) titles.push_back(std::move(last));
    return titles;
}

LocalDateTime Now() {
    return FileSystemObject::ToLocalTime(FileTime{static_cast<std::int64_t>(std::time(nullptr)), 0});
}

RuntimeError AsRuntimeError(const std::exception& error, const char* source) {
    // A RuntimeError keeps its own number and source; any other exception is given the
    // InvalidArgument number and the caller's source name.
    if (const auto* runtime = dynamic_cast<const RuntimeError*>(&error)) return *runtime;
    return RuntimeError(RuntimeError::InvalidArgument, error.what(), source);
}

}  // namespace

Cls_MyStatus::Cls_MyStatus() : statusFolder_(AppPath) {
    // ReadsBackWhole looks for this same root name, so the two must change together.
    statusDocument_.TopTagName_Prop("myItem");
    statusDocument_.IndentLevel_Prop(0);
    statusDocument_.MsgDisplayFlg_Prop(false);
}

bool Cls_MyStatus::IsReservedTitle(const std::string& title) {
    return std::find(ReservedTitles.begin(), ReservedTitles.end(), title) != ReservedTitles.end();
}

// Angle brackets would be taken for tags in the file, and a CR LF inside a title would split it in
// two in List. Empty text passes.
bool Cls_MyStatus::CanStoreText(const std::string& text) { return text.find_first_of("<>\r\n") == std::string::npos; }

std::vector<std::string> Cls_MyStatus::EntryTitles() const {
    std::vector<std::string> titles;
    titles.reserve(entries_.size());
    for (const auto& entry : entries_) titles.push_back(entry.title);
    return titles;
}

void Cls_MyStatus::Report(const std::exception& error, const char* source) const {
    if (msgDisplayFlg_) ShowRuntimeError(AsRuntimeError(error, source));
}

// ---- entries ----

std::string Cls_MyStatus::BuildEntryElement(const std::string& source, const std::string& destination,
                                            const std::string& folder, const std::string& extension) {
    // Starts the shared Element afresh, so whatever LoadEntry parsed into it is gone afterwards.
    // Callers pass the member copies of the fields, never the element's own.
    statusDocument_.InitElement_bln();
    Cls_XML& element = *statusDocument_.Element;
    element.AddItem_bln("Path元", source);
    element.AddItem_bln("Path先", destination);
    element.AddItem_bln("Folder", folder);
    element.AddItem_bln("Extension", extension);
    return element.GetFileItemAll_str();
}

bool Cls_MyStatus::FindEntry(const std::string& title) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].title == title) {
            // A hit also makes the entry current, so Exists selects as well as tests. A miss
            // leaves the previous selection in place.
            currentIndex_ = i;
            return true;
        }
    }
    return false;
}

void Cls_MyStatus::LoadEntry(std::size_t index) {
    // Overwrites the four current values but does not touch currentIndex_. An index out of range
    // throws from at(), which the callers catch and report.
    statusDocument_.SetElement_bln(entries_.at(index).title, entries_.at(index).elementText);
    Cls_XML& element = *statusDocument_.Element;
    path元_ = element.GetFileItem_str("Path元");
    path先_ = element.GetFileItem_str("Path先");
    folderText_ = element.GetFileItem_str("Folder");
    extensionText_ = element.GetFileItem_str("Extension");
}

void Cls_MyStatus::AppendNewEntry(const std::string& title) { AppendEntry(title, BuildEntryElement("", "", "", "")); }

void Cls_MyStatus::AppendEntry(const std::string& title, const std::string& elementText) {
    // Titles are not checked for duplicates here; of two equal ones, FindEntry reaches only the
    // first.
    entries_.push_back(Entry{title, elementText});
    currentIndex_ = entries_.size() - 1;
}

bool Cls_MyStatus::Exists(const std::string& strA_Name) {
    try {
        return FindEntry(strA_Name);
    } catch (const std::exception& error) {
        Report(error, "Exists");
        return false;
    }
}

void Cls_MyStatus::SetItem(const std::string& strA_Name) {
    try {
        if (FindEntry(strA_Name)) {
            LoadEntry(*currentIndex_);
        } else {
            // The new entry starts with four empty fields, while the current values stay as they
            // are; a SaveItem that follows copies them into it.
            AppendNewEntry(strA_Name);
        }
    } catch (const std::exception& error) {
        Report(error, "SetItem");
    }
}

void Cls_MyStatus::RemoveItem(const std::string& strA_Name) {
    try {
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const Entry& entry) { return entry.title == strA_Name; });
        if (found == entries_.end()) return;
        entries_.erase(found);
        // Erasing shifts the later entries down, so the old index could point at a different
        // entry. SaveItem does nothing until an entry is selected again.
        currentIndex_.reset();
    } catch (const std::exception& error) {
        Report(error, "RemoveItem");
    }
}

void Cls_MyStatus::SaveItem() {
    // Changes memory only; the file follows at the next SaveFile. The range test guards against an
    // index that no longer fits the entries.
    if (!currentIndex_ || *currentIndex_ >= entries_.size()) return;
    entries_[*currentIndex_].elementText = BuildEntryElement(path元_, path先_, folderText_, extensionText_);
}

// ---- file ----

void Cls_MyStatus::PutPreferences() {
    statusDocument_.AddItem_bln("AutoSave", autoSave_);
    statusDocument_.AddItem_bln("DateCheckCopy", dateCheckCopy_);
    statusDocument_.AddItem_bln("DefaultSubFolder", defaultSubFolder_);
    statusDocument_.AddItem_bln("DefaultSetting", defaultSetting_);
    statusDocument_.AddItem_bln("SettingString", settingString_);
    statusDocument_.AddItem_bln("DefaultToday", defaultToday_);
    statusDocument_.AddItem_bln("LastItem", lastItem_);
    // List is written as it was last set, not derived from the entries. Each title in it needs an
    // entry of its own, because ReadsBackWhole rejects a file in which a listed title has no
    // element.
    statusDocument_.AddItem_bln("List", list_);
    statusDocument_.AddItem_bln("DeleteToTrash", deleteToTrash_);
    statusDocument_.AddItem_bln("KeepOverwritten", keepOverwritten_);
    // Nests the four current values in one element. ReadPreferences later asks the document for
    // them by their own names, not through BaseItem.
    statusDocument_.SetItem_bln("BaseItem", BuildEntryElement(path元_, path先_, folderText_, extensionText_));
}

void Cls_MyStatus::PutEntries() {
    try {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            // Replaces the current values with those of entry i, which is why SaveFile must call
            // PutPreferences first: afterwards BaseItem would receive the last entry's fields.
            LoadEntry(i);
            const std::string& title = entries_[i].title;
            // A reserved title would replace a preference or the current values.
            if (title.empty() || IsReservedTitle(title)) continue;
            statusDocument_.SetItem_bln(title, BuildEntryElement(path元_, path先_, folderText_, extensionText_));
        }
    } catch (const std::exception& error) {
        Report(error, "SaveFile");
    }
}

bool Cls_MyStatus::SaveFile() {
    // Set when a damaged file could not be renamed. Refusing to write keeps that file as it is
    // until another LoadFile clears the flag.
    if (holdFile_) return false;
    try {
        // Empties the document first, so that elements of removed entries do not return to the
        // file.
        statusDocument_.InitItem_bln();
        PutPreferences();
        PutEntries();
        statusDocument_.SaveFilePath_Prop(statusFolder_);
        return statusDocument_.SaveFile_bln(statusFileName_);
    } catch (const std::exception& error) {
        Report(error, "SaveFile");
        return false;
    }
}

// Files written before a trash switch existed lack it: they keep the trash.
std::string Cls_MyStatus::TrashSwitch(Cls_XML& doc, const std::string& name) {
    // Letter case is ignored, so "TRUE" counts as true; a switch that is present with any text
    // other than true reads as false.
    return BooleanText(LowerCaseText(doc.GetFileItemDefault_str(name, TrueText)) == "true");
}

void Cls_MyStatus::ReadPreferences() {
    Cls_XML& doc = statusDocument_;
    // The switches are kept as text; passing through a bool reduces whatever the file holds to one
    // of the two standard spellings.
    autoSave_ = BooleanText(doc.GetFileItem_bln("AutoSave"));
    dateCheckCopy_ = BooleanText(doc.GetFileItem_bln("DateCheckCopy"));
    defaultSubFolder_ = BooleanText(doc.GetFileItem_bln("DefaultSubFolder"));
    defaultSetting_ = BooleanText(doc.GetFileItem_bln("DefaultSetting"));
    defaultToday_ = BooleanText(doc.GetFileItem_bln("DefaultToday"));
    deleteToTrash_ = TrashSwitch(doc, "DeleteToTrash");
    keepOverwritten_ = TrashSwitch(doc, "KeepOverwritten");
    settingString_ = doc.GetFileItem_str("SettingString");
    lastItem_ = doc.GetFileItem_str("LastItem");
    list_ = doc.GetFileItem_str("List");
    path元_ = doc.GetFileItem_str("Path元");
    path先_ = doc.GetFileItem_str("Path先");
    folderText_ = doc.GetFileItem_str("Folder");
    extensionText_ = doc.GetFileItem_str("Extension");
}

void Cls_MyStatus::AppendListedEntry(const std::string& title) {
    // Stores the element's text unparsed; its fields are taken apart only when LoadEntry needs
    // them.
    AppendEntry(title, statusDocument_.GetFileItem_str(title));
}

void Cls_MyStatus::ReadEntries() {
    try {
        for (const std::string& title : ListedTitles(list_)) AppendListedEntry(title);
    } catch (const std::exception& error) {
        // Shown directly instead of through Report, so the message flag does not silence it.
        // Entries appended before the failure stay.
        ShowRuntimeError(AsRuntimeError(error, "ReadEntries"));
    }
}

void Cls_MyStatus::ResetValues() {
    // These are the values a new file starts with: automatic saving, the date check and both trash
    // switches on, the other switches off, all texts empty.
    autoSave_ = TrueText;
    dateCheckCopy_ = TrueText;
    defaultSubFolder_ = FalseText;
    defaultSetting_ = FalseText;
    defaultToday_ = FalseText;
    deleteToTrash_ = TrueText;
    keepOverwritten_ = TrueText;
    settingString_.clear();
    lastItem_.clear();
    list_.clear();
    path元_.clear();
    path先_.clear();
    folderText_.clear();
    extensionText_.clear();
}

std::string Cls_MyStatus::StatusFilePath() const { return Cls_XML::JoinFolderFile(statusFolder_, statusFileName_); }

// Every file the store writes closes its root element, has a List element
// and an element for each title in it; a file that lacks one of them was cut
// short or is no status file, and reading it as far as it goes would lose
// the settings it still holds at the next save.
bool Cls_MyStatus::ReadsBackWhole() {
    Cls_XML& doc = statusDocument_;
    // Called only for its effect on isFoundTag, which must be read before the next lookup changes
    // it. If List names A and B but the text ends before B's element, the loop below fails at B.
    doc.GetFileItem_str("myItem");
    if (!doc.isFoundTag()) return false;
    const std::string list = doc.GetFileItem_str("List");
    if (!doc.isFoundTag()) return false;
    for (const std::string& title : ListedTitles(list)) {
        doc.GetFileItem_str(title);
        if (!doc.isFoundTag()) return false;
    }
    return true;
}

// Both boxes are shown whatever MsgDisplayFlg_Prop says: the user must learn
// where the old settings went.
bool Cls_MyStatus::SetDamagedFileAside() {
    const std::string path = StatusFilePath();
    DamagedFile::Aside aside;
    try {
        // The moment passed in goes with the path to the renaming. Any standard exception from it
        // counts as not renamed.
        aside = DamagedFile::SetAside(path, Now());
    } catch (const std::exception&) {
        // From here on SaveFile refuses to write, so the defaults now in memory cannot replace the
        // damaged file.
        holdFile_ = true;
        ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation,
                    "設定ファイルが壊れていますが、別の名前に変えられませんでした。" + std::string(CrLf) +
                        "このファイルには書き込まずに、初期値で始めます。" + std::string(CrLf) + Rule +
                        std::string(CrLf) + "FileName : [" + path + "]",
                    DamagedTitle);
        return false;
    }
    std::string text = "設定ファイルが壊れていたため、初期値で始めます。" + std::string(CrLf) +
                       "壊れたファイルは次の名前で残してあります。" + std::string(CrLf) + Rule + std::string(CrLf) +
                       "FileName : [" + aside.file + "]";
    if (!aside.backup.empty()) text += std::string(CrLf) + "Backup   : [" + aside.backup + "]";
    ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation, text, DamagedTitle);
    // LoadFile has already reset the values, so this writes the defaults under the usual name,
    // which the rename has freed. The result is false all the same, as nothing was loaded.
    SaveFile();
    return false;
}

bool Cls_MyStatus::LoadFile() {
    try {
        // Each load decides anew whether the file may be written; a hold from an earlier attempt
        // would otherwise block saving for good.
        holdFile_ = false;
        statusDocument_.SaveFilePath_Prop(statusFolder_);
        // Must come before the read: a mark left by an earlier one would make a damaged file look
        // like a shortage of memory, and it would not be set aside.
        statusDocument_.ClearOutOfMemory();
        // The completeness check comes before any member is assigned, so a file that fails it
        // never leaves half its settings in memory.
        if (statusDocument_.ReadFile_bln(statusFileName_) && ReadsBackWhole()) {
            ReadPreferences();
            ReadEntries();
            return true;
        }
        ResetValues();
        // A read that found no memory tells nothing of the file: it stays
        // where it is, and the caller learns that it could not be read.
        if (statusDocument_.RanOutOfMemory()) return false;
        // Looks at the path itself, because a failed read does not tell a missing file from a
        // damaged one. Only a file-like entry reaches the last step and is renamed.
        const EntryStatus status = FileSystemObject().Probe(StatusFilePath());
        // A missing file (or the missing target of a link) is started afresh.
        if (status.target == EntryKind::Absent) return SaveFile();
        // A folder or an entry that cannot be looked at is no status file:
        // left alone, and the write refuses to replace it.
        if (!status.IsFileLike()) return false;
        return SetDamagedFileAside();
    } catch (const std::exception& error) {
        Report(error, "LoadFile");
        return false;
    }
}
