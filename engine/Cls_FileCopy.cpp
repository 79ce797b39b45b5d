#include "engine/Cls_FileCopy.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "app/TextCase.h"
#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "engine/CopyWorkerPool.h"
#include "app/ProgressTextBox.h"
#include "engine/mdl_FileSystem.h"

namespace {

const char* const CrLf = "\r\n";
const char* const Hyphens = "-------------------------------------------------";
const char* const JobSource = "Cls_FileCopy";

// Work handed to the pool before the walk waits for it and applies the
// outcomes: bounds the memory the outcomes in hand hold meanwhile.
const std::size_t OutcomeBatch = 2048;

// Files (or folders to mirror) one worker task takes in turn.
const std::size_t ChunkSize = 8;

// Every bound and file time is compared as the number yyyymmddhhmmss, which
// orders exactly like the fixed text form "yyyy/mm/dd hh:mm:ss".
std::int64_t StampKey(const LocalDateTime& t) {
    return ((((static_cast<std::int64_t>(t.year) * 100 + t.month) * 100 + t.day) * 100 + t.hour) * 100 + t.minute) *
               100 +
           t.second;
}

bool IsAllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number written in a pattern such as "0000/00/00": zero-filled to
// the pattern's digit count, the separator before the last two pairs of
// digits. Any other text comes back unchanged.
std::string FormatInPairs(const std::string& text, std::size_t digits, char separator) {
    if (!IsAllDigits(text)) return text;
    std::string number = text.substr(std::min(text.find_first_not_of('0'), text.size()));
    if (number.size() < digits) number.insert(0, digits - number.size(), '0');
    number.insert(number.size() - 2, 1, separator);
    number.insert(number.size() - 5, 1, separator);
    return number;
}

// Reads digits at `pos` into `value`; false when there are none.
bool ReadNumber(const std::string& text, std::size_t& pos, int& value) {
    const std::size_t start = pos;
    long long v = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9) {
        v = v * 10 + (text[pos] - '0');
        ++pos;
    }
    value = static_cast<int>(v);
    return pos > start;
}

bool ReadSeparator(const std::string& text, std::size_t& pos, char separator) {
    if (pos >= text.size() || text[pos] != separator) return false;
    ++pos;
    return true;
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// "y/m/d" with an optional "h:m" or "h:m:s" after blanks; false unless the
// text names a real calendar date and clock time.
bool ParseDateTimeText(const std::string& text, LocalDateTime& out) {
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string::npos) return false;
    LocalDateTime t;
    if (!ReadNumber(text, pos, t.year) || !ReadSeparator(text, pos, '/') || !ReadNumber(text, pos, t.month) ||
        !ReadSeparator(text, pos, '/') || !ReadNumber(text, pos, t.day)) {
        return false;
    }
    pos = std::min(text.find_first_not_of(' ', pos), text.size());
    if (pos < text.size()) {
        if (!ReadNumber(text, pos, t.hour) || !ReadSeparator(text, pos, ':') || !ReadNumber(text, pos, t.minute)) {
            return false;
        }
        if (ReadSeparator(text, pos, ':') && !ReadNumber(text, pos, t.second)) return false;
        if (text.find_first_not_of(' ', pos) != std::string::npos) return false;
    }
    if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59) {
        return false;
    }
    out = t;
    return true;
}

std::string StampText(const LocalDateTime& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buffer;
}

// The Japanese general date-and-time form: yyyy/mm/dd H:mm:ss, the date
// alone at exactly midnight.
std::string GeneralDateText(const LocalDateTime& t) {
    char buffer[40];
    if (t.hour == 0 && t.minute == 0 && t.second == 0) {
        std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", t.year, t.month, t.day);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
    }
    return buffer;
}

// Joins a folder and a name with one "/", keeping every character of both:
// names on this platform may end in blanks, which JoinPath would trim.
void JoinInto(std::string& out, const std::string& folder, const std::string& name) {
    out.assign(folder);
    const bool folderEnds = !out.empty() && out.back() == PathSeparator;
    const bool nameBegins = !name.empty() && name.front() == PathSeparator;
    if (folderEnds && nameBegins) {
        out.append(name, 1, std::string::npos);
    } else {
        if (!folderEnds && !nameBegins) out += PathSeparator;
        out += name;
    }
}

std::string JoinExact(const std::string& folder, const std::string& name) {
    std::string out;
    JoinInto(out, folder, name);
    return out;
}

// The last piece of a path split at the separator (empty after a trailing one).
std::string LastPiece(const std::string& path) {
    const auto cut = path.rfind(PathSeparator);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool IsHiddenName(const std::string& name) { return !name.empty() && name.front() == '.'; }

const FolderEntry* FindEntry(const std::vector<FolderEntry>& entries, const std::string& name) {
    const auto found = std::lower_bound(entries.begin(), entries.end(), name,
                                        [](const FolderEntry& e, const std::string& n) { return e.name < n; });
    return found != entries.end() && found->name == name ? &*found : nullptr;
}

bool IsUndetermined(const FolderEntry& e) {
    return e.kind == EntryKind::Unknown || (e.kind == EntryKind::Link && e.target == EntryKind::Unknown);
}

bool EndsWithIgnoringCase(const std::string& name, const std::string& lowerPattern) {
    const std::size_t n = std::min(name.size(), lowerPattern.size());
    if (n != lowerPattern.size()) return false;
    const std::size_t offset = name.size() - n;
    for (std::size_t i = 0; i < n; ++i) {
        char c = name[offset + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPattern[i]) return false;
    }
    return true;
}

// Whether a source file replaces the entry `target` at its destination;
// `readTime` gives the source's time, null when it cannot be read.
template <typename ReadTime>
bool IsNewerThanCopy(const EntryStatus& target, ReadTime&& readTime) {
    // A time that cannot be read keeps the copy that is there.
    if (target.kind == EntryKind::Unknown || target.target == EntryKind::Unknown) return false;
    // Folders, system entries and dangling links are no copy of the file.
    if (!target.IsFileLike()) return true;
    const FileTime* time = readTime();
    return time != nullptr && time->seconds > target.modified.seconds;
}

RuntimeError AsRuntimeError(const std::exception& error) {
    if (const auto* runtime = dynamic_cast<const RuntimeError*>(&error)) return *runtime;
    return RuntimeError(RuntimeError::InvalidArgument, error.what(), JobSource);
}

}  // namespace

Cls_FileCopy::Cls_FileCopy() { ClearReportTexts(); }

Cls_FileCopy::~Cls_FileCopy() = default;

// ---- configuration ----

void Cls_FileCopy::setProp_PathFrom(const std::string& vData) { PathFrom = vData; }
void Cls_FileCopy::setProp_PathTo(const std::string& vData) { PathTo = vData; }
void Cls_FileCopy::setProp_FileName(const std::string& vData) { FileName = vData; }
void Cls_FileCopy::MsgDisplayFlg_Prop(bool vData) { MsgDisplayFlg = vData; }
bool Cls_FileCopy::MsgDisplayFlg_Prop() const { return MsgDisplayFlg; }
void Cls_FileCopy::setFilter_IsNewDate(bool vData) { IsNewDate = vData; }
void Cls_FileCopy::setFilter_FileListAddDate(bool vData) { FileListAddDate = vData; }

void Cls_FileCopy::setFilter_SetDateIsNewerThanFileDate(const std::string& vData) {
    SetDateBound(vData, "000000", HasLowerBound, LowerBound);
}
void Cls_FileCopy::setFilter_SetDateIsNewerThanFileDateTime(const std::string& vData, const std::string& vMore) {
    SetDateBound(vData, vMore.empty() ? "000000" : vMore, HasLowerBound, LowerBound);
}
void Cls_FileCopy::setFilter_SetDateEqualsFileDate(const std::string& vData) {
    SetDateBound(vData, "235959", HasEqualBound, EqualBound);
}
void Cls_FileCopy::setFilter_SetDateEqualsFileDateTime(const std::string& vData, const std::string& vMore) {
    SetDateBound(vData, vMore, HasEqualBound, EqualBound);
}
void Cls_FileCopy::setFilter_SetDateIsOlderThanFileDate(const std::string& vData) {
    SetDateBound(vData, "235959", HasUpperBound, UpperBound);
}
void Cls_FileCopy::setFilter_SetDateIsOlderThanFileDateTime(const std::string& vData, const std::string& vMore) {
    SetDateBound(vData, vMore.empty() ? "235959" : vMore, HasUpperBound, UpperBound);
}

void Cls_FileCopy::setIsNoCopy(bool vData) { IsNoCopy = vData; }
void Cls_FileCopy::setIsNoPath(bool vData) { IsNoPath = vData; }
void Cls_FileCopy::setIsLimit_Folder(bool vData) { IsLimit_Folder = vData; }
void Cls_FileCopy::setIsLimit_Extension(bool vData) { IsLimit_Extension = vData; }
void Cls_FileCopy::setIsNoAnderTheWorld(bool vData) { IsNoAnderTheWorld = vData; }
void Cls_FileCopy::setIsWithoutReadOnly(bool vData) { IsWithoutReadOnly = vData; }
void Cls_FileCopy::setIsSynchronized(bool vData) { IsSynchronized = vData; }
void Cls_FileCopy::setIsAbort(bool vData) { IsAbort = vData; }

void Cls_FileCopy::SetShowControl(ProgressTextBox* TxtA_Item) {
    ShowControl = TxtA_Item;
    HasShowControl = true;
}

void Cls_FileCopy::setFilter_AddExtension(const std::string& vData) { AddFilterItem(vData, Extensions, HasExtensions); }
void Cls_FileCopy::setFilter_AddFolder(const std::string& vData) { AddFilterItem(vData, Folders, HasFolders); }

bool Cls_FileCopy::PFncBln_FirstInit() {
    IsInitialised = true;
    return true;
}

void Cls_FileCopy::SetDateBound(const std::string& date, const std::string& time, bool& flag, std::string& bound) {
    if (date.empty()) {
        flag = false;
        return;
    }
    flag = true;
    bound = FormatInPairs(date, 8, '/') + " " + (time.empty() ? std::string() : FormatInPairs(time, 6, ':'));
}

void Cls_FileCopy::AddFilterItem(const std::string& text, KeyedCollection<std::string>& list, bool& flag) {
    if (text.empty()) return;
    try {
        list.Add(text, text);
        flag = true;
    } catch (const RuntimeError&) {
        // A key that is already there (letter case ignored) is dropped silently.
        ClearPendingError();
    }
}

void Cls_FileCopy::ReportJobError() {
    if (MsgDisplayFlg) {
        ShowRuntimeError();
    } else {
        ClearPendingError();
    }
}

void Cls_FileCopy::ClearReportTexts() {
    FileListText.clear();
    RemovedFilesText.clear();
    RemovedDirsText.clear();
}

// ---- paths ----

std::string Cls_FileCopy::MapPath(const std::string& path, bool toSource) {
    const std::string& fromRoot = toSource ? PathTo : PathFrom;
    const std::string& toRoot = toSource ? PathFrom : PathTo;
    // The cut is by length, so the path must really begin with the root and
    // continue at a separator; anything else is not a counterpart.
    const bool underRoot = path.compare(0, fromRoot.size(), fromRoot) == 0 &&
                           (path.size() == fromRoot.size() || fromRoot.back() == PathSeparator ||
                            path[fromRoot.size()] == PathSeparator);
    if (fromRoot.empty() || !underRoot) {
        FinishBeforeBox();
        SetPendingError(RuntimeError(RuntimeError::InvalidArgument, "Path outside the copy root: " + path, JobSource));
        ReportJobError();
        return {};
    }
    std::string result = JoinExact(toRoot, path.substr(fromRoot.size()));
    const std::string tripled(3, PathSeparator);
    for (auto at = result.find(tripled); at != std::string::npos; at = result.find(tripled, at + 2)) {
        result.erase(at, 1);
    }
    return result;
}

// ---- run ----

bool Cls_FileCopy::PFncBln_FileCopy_withCreateFolder() {
    // The pool lives for this run only, whichever way the run ends.
    struct PoolScope {
        std::unique_ptr<CopyWorkerPool>& pool;
        ~PoolScope() { pool.reset(); }
    } scope{Pool};
    try {
        if (!PrepareRoots()) return false;
        PrepareDateWindow();
        Outcomes.clear();
        Chunk.clear();
        HeldEntries = 0;
        Stopped = false;
        if (!IsNoCopy || IsSynchronized) Pool = std::make_unique<CopyWorkerPool>(CopyWorkerPool::DefaultThreadCount());
        const bool walked = WalkFolder(PathFrom, true);
        // Whichever way the walk ended, nothing it handed out keeps running.
        return FinishCopies() && walked;
    } catch (const std::exception& error) {
        try {
            FinishCopies();
        } catch (const std::exception&) {
            Chunk.clear();
            if (Pool) Pool->Wait();
            Outcomes.clear();
        }
        SetPendingError(AsRuntimeError(error));
        ReportJobError();
        return false;
    }
}

bool Cls_FileCopy::Refuse(const std::string& reason) {
    RefusalReason = reason;
    return false;
}

// Brings both roots into the one form every walked path is built from
// (absolute, no "." or "..", no trailing "/"), so the length cut of MapPath
// lands on the counterpart, and refuses the pairs that would copy a tree
// onto itself or mirror a tree into its own parent.
bool Cls_FileCopy::PrepareRoots() {
    RefusalReason.clear();
    HasDestIdentity = false;
    if (PathFrom.empty() || PathTo.empty()) return Refuse("コピー元とコピー先のフォルダを指定してください。");
    const FileSystemObject& fso = FsService.FSO;
    try {
        PathFrom = fso.AbsolutePath(PathFrom);
        PathTo = fso.AbsolutePath(PathTo);
    } catch (const RuntimeError&) {
        return Refuse("コピー元またはコピー先のフォルダ名が正しくありません。");
    }
    const EntryStatus from = fso.Probe(PathFrom);
    const EntryStatus to = fso.Probe(PathTo);
    if (to.IsFolderLike()) {
        DestIdentity = FolderIdentity{to.device, to.inode};
        HasDestIdentity = true;
    }
    const bool sameFolder =
        PathFrom == PathTo || (from.IsFolderLike() && HasDestIdentity && from.device == to.device &&
                               from.inode == to.inode);
    if (sameFolder) return Refuse("コピー元とコピー先が同じフォルダです。");
    if (!IsSynchronized) return true;

    if (!from.IsFolderLike()) {
        const bool missing = from.IsAbsent() || (from.IsLink() && from.target == EntryKind::Absent);
        return Refuse(missing ? "コピー元のフォルダが見つからないため、同期を行いませんでした。"
                              : "コピー元のフォルダを確認できないため、同期を行いませんでした。");
    }
    const std::string inside = "コピー元がコピー先のフォルダの中にあるため、同期を行いませんでした。";
    if (PathTo == PathSeparatorText || PathFrom.compare(0, PathTo.size() + 1, PathTo + PathSeparator) == 0) {
        return Refuse(inside);
    }
    if (!HasDestIdentity) return true;
    // Another spelling of the same place (a link, a bind mount): compare the
    // folder identity of every folder above the source's real path.
    try {
        for (std::string up = FileSystemObject::ParentFolder(fso.RealPath(PathFrom)); !up.empty();
             up = FileSystemObject::ParentFolder(up)) {
            if (fso.Identity(up) == DestIdentity) return Refuse(inside);
        }
    } catch (const RuntimeError&) {
        return Refuse("コピー元とコピー先のフォルダの関係を確認できないため、同期を行いませんでした。");
    }
    return true;
}

void Cls_FileCopy::PrepareDateWindow() {
    const auto prepare = [this](bool has, const std::string& bound, std::int64_t& key, bool& usable) {
        LocalDateTime t;
        usable = has && ParseDateTimeText(ToStampText(bound), t);
        key = usable ? StampKey(t) : 0;
    };
    prepare(HasLowerBound, LowerBound, LowerKey, LowerUsable);
    prepare(HasEqualBound, EqualBound, EqualKey, EqualUsable);
    prepare(HasUpperBound, UpperBound, UpperKey, UpperUsable);
    ExtensionPatterns.clear();
    for (const auto& entry : Extensions) {
        std::string pattern = LowerCaseText(entry.value);
        pattern.erase(std::remove(pattern.begin(), pattern.end(), '*'), pattern.end());
        ExtensionPatterns.push_back(std::move(pattern));
    }
}

bool Cls_FileCopy::WalkFolder(const std::string& dir, bool isRoot) {
    ShowProgress(dir);
    // The question comes after every box of the work before it.
    if (IsAbort && !FinishCopies()) return false;
    if (AskAbort()) return false;
    if (!IsFolderSelected(dir, isRoot)) return true;
    // A sub-folder that became a link after it was listed is not followed.
    if (!isRoot && !FsService.FSO.Probe(dir).IsRealFolder()) return true;

    std::vector<std::string> subFolders;
    {
        SourceFolder folder = ReadSourceFolder(dir);
        CurrentDestDir = MapPath(dir, false);
        if (!CurrentDestDir.empty() && CurrentDestDir.back() != PathSeparator) CurrentDestDir += PathSeparator;
        CurrentDestState = CurrentDestDir.empty() ? DestState::Unsafe : DestState::Unchecked;
        CurrentFolderPrepared = false;

        if (!CopyFolderFiles(folder.files, dir)) return false;
        if (IsSynchronized && !RemoveOrphans(dir, folder)) return false;
        if (Stopped) return false;
        if (Pool) SubmitChunk();
        subFolders = std::move(folder.subFolders);
    }
    if (IsNoAnderTheWorld) return true;
    std::string path;
    for (const std::string& name : subFolders) {
        JoinInto(path, dir, name);
        if (IsDestinationRoot(path)) continue;
        if (!WalkFolder(path, false)) return false;
    }
    return true;
}

Cls_FileCopy::SourceFolder Cls_FileCopy::ReadSourceFolder(const std::string& dir) {
    SourceFolder folder;
    const int error = FsService.FSO.ReadFolderEntries(dir, folder.entries);
    // Missing means "nothing there"; any other failure leaves every
    // destination entry of this folder alone.
    folder.readable = error == 0 || error == RuntimeError::PathNotFound;
    for (const FolderEntry& e : folder.entries) {
        if (e.kind == EntryKind::Folder) {
            folder.subFolders.push_back(e.name);
        } else if (e.target == EntryKind::File && !IsHiddenName(e.name)) {
            folder.files.push_back(e.name);
        }
    }
    return folder;
}

bool Cls_FileCopy::IsDestinationRoot(const std::string& dir) {
    if (dir == PathTo) return true;
    if (!HasDestIdentity) {
        // The destination may have been created by this run.
        const EntryStatus to = FsService.FSO.Probe(PathTo);
        if (!to.IsFolderLike()) return false;
        DestIdentity = FolderIdentity{to.device, to.inode};
        HasDestIdentity = true;
    }
    const EntryStatus status = FsService.FSO.Probe(dir);
    return status.IsFolderLike() && FolderIdentity{status.device, status.inode} == DestIdentity;
}

void Cls_FileCopy::ShowProgress(const std::string& text) {
    if (!HasShowControl || ShowControl == nullptr) return;
    ShowControl->SetText(text);
    ShowControl->ProcessPendingEvents();
}

bool Cls_FileCopy::AskAbort() {
    if (!IsAbort) return false;
    return AskConfirm(MsgStyle::YesNo + MsgStyle::Question, "処理を中断しますか？", "中断確認");
}

bool Cls_FileCopy::IsFolderSelected(const std::string& dir, bool isRoot) const {
    if (!HasFolders) return true;
    if (Folders.Exists(LastPiece(dir))) return !IsLimit_Folder;
    return IsLimit_Folder || isRoot;
}

bool Cls_FileCopy::CopyFolderFiles(const std::vector<std::string>& names, const std::string& dir) {
    try {
        for (const std::string& name : names) {
            JoinInto(SrcBuffer, dir, name);
            ShowProgress(SrcBuffer);
            HasSourceTime = false;
            SourceTimeFailed = false;
            if (IsFileSelected(SrcBuffer, name)) {
                DstBuffer.assign(CurrentDestDir);
                DstBuffer += name;
                PrepareDestFolder(CurrentDestDir);
                CopyOneFile(SrcBuffer, DstBuffer, name);
            }
            ++AllFilesCount;
            if (!FinishIfMany()) return false;
        }
        return true;
    } catch (const std::exception& error) {
        // The files before the failure are finished and reported first.
        const RuntimeError failure = AsRuntimeError(error);
        if (!FinishCopies()) return false;
        ShowRuntimeError(failure);
        return false;
    }
}

// The destination probe and the time comparison run on the worker beside
// the copy, unless the file's selection reads the source time anyway or a
// read-only copy must first be made writable on this thread.
bool Cls_FileCopy::DefersDateCheck() const {
    return Pool != nullptr && IsNewDate && IsWithoutReadOnly && !IsNoCopy && !HasLowerBound && !HasEqualBound &&
           !HasUpperBound;
}

bool Cls_FileCopy::IsFileSelected(const std::string& path, const std::string& name) {
    return IsInDateWindow(path) && IsExtensionSelected(name);
}

bool Cls_FileCopy::ReadSourceTime(const std::string& path) {
    if (!HasSourceTime && !SourceTimeFailed) {
        try {
            SourceTime = FsService.FSO.LastModified(path);
            HasSourceTime = true;
        } catch (const RuntimeError&) {
            SourceTimeFailed = true;
        }
    }
    return HasSourceTime;
}

bool Cls_FileCopy::IsInDateWindow(const std::string& path) {
    if (!HasLowerBound && !HasEqualBound && !HasUpperBound) return true;
    if (!ReadSourceTime(path)) return false;
    const std::int64_t key = StampKey(FileSystemObject::ToLocalTime(SourceTime));
    // A bound that is no real date and time lets no file through.
    if (HasLowerBound && (!LowerUsable || key < LowerKey)) return false;
    if (HasEqualBound && (!EqualUsable || key != EqualKey)) return false;
    if (HasUpperBound && (!UpperUsable || key > UpperKey)) return false;
    return true;
}

std::string Cls_FileCopy::ToStampText(const std::string& text) const {
    LocalDateTime t;
    return ParseDateTimeText(text, t) ? StampText(t) : std::string();
}

bool Cls_FileCopy::IsExtensionSelected(const std::string& name) const {
    if (!HasExtensions) return true;
    for (const std::string& pattern : ExtensionPatterns) {
        // A name shorter than the pattern is compared whole, so it cannot match.
        if (EndsWithIgnoringCase(name, pattern)) return !IsLimit_Extension;
    }
    return IsLimit_Extension;
}

// ---- one file ----

// Every folder between the destination root and `destDir` must be a real
// folder or not exist yet: a link on the way would lead a copy, a
// read-only change or a removal out of the destination tree.
bool Cls_FileCopy::IsDestChainSafe(const std::string& destDir) {
    if (destDir.compare(0, PathTo.size(), PathTo) != 0) return false;
    std::string prefix = PathTo;
    std::size_t pos = PathTo.size();
    while (pos < destDir.size()) {
        if (destDir[pos] == PathSeparator) {
            ++pos;
            continue;
        }
        const std::size_t end = std::min(destDir.find(PathSeparator, pos), destDir.size());
        if (prefix.empty() || prefix.back() != PathSeparator) prefix += PathSeparator;
        prefix.append(destDir, pos, end - pos);
        const EntryStatus status = FsService.FSO.Probe(prefix);
        if (status.IsAbsent()) return true;
        if (!status.IsRealFolder()) return false;
        pos = end;
    }
    return true;
}

bool Cls_FileCopy::IsDestFolderWritable() {
    if (CurrentDestState == DestState::Unchecked) {
        CurrentDestState = IsDestChainSafe(CurrentDestDir) ? DestState::Safe : DestState::Unsafe;
    }
    return CurrentDestState == DestState::Safe;
}

void Cls_FileCopy::PrepareDestFolder(const std::string& destDir) {
    // Without sub-folders the only destination folder is the root itself; it
    // is created too, so a new destination does not make every copy fail
    // behind a run that reports success.
    if (IsNoCopy) return;
    // Once a folder exists the later files of the same source folder need no check.
    if (CurrentFolderPrepared || !IsDestFolderWritable()) return;
    std::string folder = destDir;
    while (folder.size() > 1 && folder.back() == PathSeparator) folder.pop_back();
    CurrentFolderPrepared = CreateFolderTree(folder);
}

void Cls_FileCopy::CopyOneFile(const std::string& src, const std::string& dst, const std::string& name) {
    if (DefersDateCheck()) {
        FileOutcome& outcome = Outcomes.emplace_back();
        outcome.task = FileOutcome::Task::CheckedCopy;
        outcome.src = src;
        outcome.dst = dst;
        if (IsNoPath) outcome.line = name;
        outcome.destSafe = IsDestFolderWritable();
        StartCopy(outcome);
        return;
    }
    // The destination is looked at only when a step needs it.
    EntryStatus target;
    const bool probed = IsNewDate || !IsWithoutReadOnly;
    if (probed) target = FsService.FSO.Probe(dst);
    if (!IsSourceNewer(src, target)) {
        ++NotNewerCount;
        return;
    }
    if ((!IsNoCopy || !IsWithoutReadOnly) && !IsDestFolderWritable()) {
        Outcomes.emplace_back().error = RuntimeError(RuntimeError::PermissionDenied,
                                                     "The destination folder leads through a link: " + dst, JobSource);
        return;
    }
    bool probeIsFresh = probed;
    // Only a real file's mode is changed, never that of a link's target.
    if (!IsWithoutReadOnly && target.kind == EntryKind::File && target.IsReadOnly()) {
        if (!SetReadOnlyTree(dst, false)) return;
        probeIsFresh = false;  // its mode has just changed
    }
    FileOutcome& outcome = Outcomes.emplace_back();
    outcome.src = src;
    if (IsNoPath) outcome.line = FileListAddDate ? name + " " + LastModifiedText(src) : name;
    if (IsNoCopy) return;
    outcome.copy = true;
    outcome.dst = dst;
    outcome.hasProbe = probeIsFresh;
    outcome.probe = target;
    StartCopy(outcome);
}

void Cls_FileCopy::StartCopy(FileOutcome& outcome) {
    if (!Pool) {
        RunTask(outcome);
        return;
    }
    // `outcome` stays where it is until FinishCopies has waited for the pool.
    Chunk.push_back(&outcome);
    if (Chunk.size() >= ChunkSize) SubmitChunk();
}

// Hands the collected tasks to one worker: a few files a task keep the
// hand-off cheaper than a probe, yet spread a large folder over the workers.
void Cls_FileCopy::SubmitChunk() {
    if (Chunk.empty()) return;
    std::vector<FileOutcome*> items;
    items.swap(Chunk);
    try {
        Pool->Submit([this, items] {
            for (FileOutcome* outcome : items) RunTask(*outcome);
        });
    } catch (const std::exception&) {
        // Not handed out: done here, so every outcome in hand is real.
        for (FileOutcome* outcome : items) RunTask(*outcome);
    }
}

void Cls_FileCopy::RunTask(FileOutcome& outcome) const {
    switch (outcome.task) {
        case FileOutcome::Task::Copy: RunCopy(outcome); break;
        case FileOutcome::Task::CheckedCopy: RunCheckedCopy(outcome); break;
        case FileOutcome::Task::Mirror: RunMirror(outcome); break;
    }
}

// May run on a worker thread: touches nothing but `outcome` and the
// stateless object model.
void Cls_FileCopy::RunCopy(FileOutcome& outcome) const {
    try {
        FsService.FSO.CopyListedFile(outcome.src, outcome.dst, true, outcome.hasProbe ? &outcome.probe : nullptr);
    } catch (const RuntimeError& error) {
        outcome.error = error;
    } catch (const std::exception& error) {
        outcome.error = AsRuntimeError(error);
        outcome.fatal = true;
    }
}

// The date check of a file whose copy runs on a worker: touches nothing but
// `outcome`, the run's fixed settings and the stateless object model.
void Cls_FileCopy::RunCheckedCopy(FileOutcome& outcome) const {
    try {
        const FileSystemObject& fso = FsService.FSO;
        const EntryStatus target = fso.Probe(outcome.dst);
        FileTime sourceTime;
        bool timeRead = false;
        bool timeKnown = false;
        const auto readTime = [&]() -> const FileTime* {
            if (!timeRead) {
                timeRead = true;
                try {
                    sourceTime = fso.LastModified(outcome.src);
                    timeKnown = true;
                } catch (const RuntimeError&) {
                }
            }
            return timeKnown ? &sourceTime : nullptr;
        };
        if (!IsNewerThanCopy(target, readTime)) {
            outcome.notNewer = true;
            return;
        }
        if (!outcome.destSafe) {
            outcome.error = RuntimeError(RuntimeError::PermissionDenied,
                                         "The destination folder leads through a link: " + outcome.dst, JobSource);
            return;
        }
        if (IsNoPath && FileListAddDate) {
            outcome.line += " ";
            if (const FileTime* time = readTime()) outcome.line += GeneralDateText(FileSystemObject::ToLocalTime(*time));
        }
        outcome.probe = target;
        outcome.hasProbe = true;
        RunCopy(outcome);
    } catch (const RuntimeError& error) {
        outcome.error = error;
    } catch (const std::exception& error) {
        outcome.error = AsRuntimeError(error);
        outcome.fatal = true;
    }
}

// Removes the files of the destination folder `outcome.dst` that have no
// source counterpart, then its sub-folders that have none; runs on a worker
// beside the copies into the same folder, which write only names the source
// has (and hidden temporary names), so the two never meet.
void Cls_FileCopy::RunMirror(FileOutcome& outcome) const {
    try {
        const std::string& d = outcome.dst;
        const std::vector<FolderEntry>& source = outcome.sourceEntries;
        std::vector<FolderEntry> entries;
        const int error = FsService.FSO.ReadFolderEntries(d, entries);
        if (error != 0) {
            outcome.error = RuntimeError(error, "Cannot list the folder " + d, JobSource);
            return;
        }
        Cls_FileSystem service;  // of its own: the service records its last failure
        for (const FolderEntry& e : entries) {
            if (e.target != EntryKind::File || IsHiddenName(e.name)) continue;
            const FolderEntry* counterpart = FindEntry(source, e.name);
            if (counterpart && (counterpart->target == EntryKind::File || IsUndetermined(*counterpart))) continue;
            // A failure leaves the file; the run reports it removed as ever.
            outcome.removedFiles.push_back(JoinExact(d, e.name));
            service.PFncBln_DeleteFile(outcome.removedFiles.back(), true);
        }
        for (const FolderEntry& e : entries) {
            // A link to a folder is removed as a link; any entry of that name
            // in the source, of whatever kind, is a counterpart.
            if (e.kind != EntryKind::Folder && !(e.kind == EntryKind::Link && e.target == EntryKind::Folder)) continue;
            if (FindEntry(source, e.name)) continue;
            outcome.removedDirs.push_back(JoinExact(d, e.name));
            service.PFncBln_DeleteFolder(outcome.removedDirs.back(), true);
        }
    } catch (const std::exception& error) {
        outcome.error = AsRuntimeError(error);
        outcome.fatal = true;
    }
}

// Applies one outcome: counters, report lines and its error message. False
// after a failure that ends the run.
bool Cls_FileCopy::ApplyOutcome(FileOutcome& outcome) {
    if (outcome.fatal) {
        ShowRuntimeError(*outcome.error);
        return false;
    }
    if (outcome.task == FileOutcome::Task::Mirror) {
        for (const std::string& p : outcome.removedFiles) AddReportLine(p, true, false);
        if (outcome.error) {
            SetPendingError(*outcome.error);
            ReportJobError();
        }
        for (const std::string& p : outcome.removedDirs) AddReportLine(p, true, true);
        return true;
    }
    if (outcome.notNewer) {
        ++NotNewerCount;
        return true;
    }
    if (outcome.error) {
        SetPendingError(*outcome.error);
        ReportJobError();
        return true;
    }
    ++CopiedCount;
    AddReportLine(IsNoPath ? outcome.line : outcome.src, false, false);
    return true;
}

// Waits for the work in hand and applies every outcome in walk order. False
// after a failure that ends the run.
bool Cls_FileCopy::FinishCopies() {
    if (Pool) {
        SubmitChunk();
        Pool->Wait();
    }
    bool goOn = !Stopped;
    for (FileOutcome& outcome : Outcomes) {
        if (!goOn) break;
        goOn = ApplyOutcome(outcome);
    }
    Outcomes.clear();
    HeldEntries = 0;
    if (!goOn) Stopped = true;
    return goOn;
}

bool Cls_FileCopy::FinishIfMany() {
    if (Stopped) return false;
    return Outcomes.size() + HeldEntries < OutcomeBatch || FinishCopies();
}

// A message box of the walk itself comes after those of the work before it;
// a failure applied here ends the run at the next folder.
void Cls_FileCopy::FinishBeforeBox() { FinishCopies(); }

bool Cls_FileCopy::IsSourceNewer(const std::string& src, const EntryStatus& target) {
    if (!IsNewDate) return true;
    return IsNewerThanCopy(target, [&]() -> const FileTime* { return ReadSourceTime(src) ? &SourceTime : nullptr; });
}

std::string Cls_FileCopy::LastModifiedText(const std::string& path) {
    if (!ReadSourceTime(path)) return {};
    return GeneralDateText(FileSystemObject::ToLocalTime(SourceTime));
}

// ---- mirroring ----

bool Cls_FileCopy::RemoveOrphans(const std::string& dir, const SourceFolder& source) {
    try {
        if (!source.readable) return true;
        const std::string d = MapPath(dir, false);
        if (d.empty() || !IsDestChainSafe(d)) return true;
        FileOutcome& outcome = Outcomes.emplace_back();
        outcome.task = FileOutcome::Task::Mirror;
        outcome.dst = d;
        outcome.sourceEntries = source.entries;
        HeldEntries += source.entries.size();
        StartCopy(outcome);
        return FinishIfMany();
    } catch (const std::exception& error) {
        const RuntimeError failure = AsRuntimeError(error);
        if (!FinishCopies()) return false;
        ShowRuntimeError(failure);
        return false;
    }
}

// ---- reports ----

void Cls_FileCopy::AddReportLine(const std::string& text, bool removed, bool isDirectory) {
    if (!removed) {
        FileListText += text;
        FileListText += CrLf;
    } else if (isDirectory) {
        ++RemovedDirCount;
        RemovedDirsText += "RemDir : ";
        RemovedDirsText += text;
        RemovedDirsText += CrLf;
    } else {
        ++RemovedFileCount;
        RemovedFilesText += "Remove : ";
        RemovedFilesText += text;
        RemovedFilesText += CrLf;
    }
}

namespace {

std::string CountLine(const char* label, std::int64_t count) {
    return std::string(label) + "【 " + std::to_string(count) + " 】" + CrLf;
}

}  // namespace

std::string Cls_FileCopy::GetStr_Report() const {
    std::string report = std::string("コピーを終えました。") + CrLf + Hyphens + CrLf;
    report += CountLine("条件選定対象のファイル数：", std::int64_t{NotNewerCount} + CopiedCount);
    report += CountLine("コピーしたファイルの数　：", CopiedCount);
    report += CountLine("指定ディレクトリ配下の全ファイル数：", AllFilesCount);
    if (IsSynchronized) {
        report += CrLf;
        report += CrLf;
        report += std::string("コピー元に無く、コピー先だけにあるディレクトリとファイルを削除しました。") + CrLf;
        report += std::string(Hyphens) + CrLf;
        report += CountLine("削除したディレクトリの数：", RemovedDirCount);
        report += CountLine("削除したファイルの数：", RemovedFileCount);
    }
    return report;
}

std::string Cls_FileCopy::GetStr_Reportリスト作成() const {
    std::string report = std::string("ファイルリストを作成しました。") + CrLf + Hyphens + CrLf;
    report += CountLine("条件選定対象のファイル数：", std::int64_t{NotNewerCount} + CopiedCount);
    report += CountLine("対象となったファイルの数：", CopiedCount);
    report += CrLf;
    report += CountLine("指定ディレクトリ配下の全ファイル数：", AllFilesCount);
    return report;
}

std::string Cls_FileCopy::getReport_FileList() const {
    std::string result = FileListText;
    for (const std::string* section : {&RemovedFilesText, &RemovedDirsText}) {
        if (section->empty()) continue;
        if (!result.empty()) result += CrLf;
        result += *section;
    }
    return result.empty() ? std::string("なし") : result;
}
