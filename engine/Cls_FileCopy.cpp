#include "engine/Cls_FileCopy.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>
#include <utility>

#include "app/FileSystemFlush.h"
#include "app/TextCase.h"
#include "app/TrashCan.h"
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
const std::size_t OutcomeBatch = 8192;

// Files of one folder one worker task takes in turn: small folders go to one
// worker whole, a large one is spread over several. A worker inside a task
// leaves the scans queued meanwhile waiting, and the walk waits for them:
// measured on 15 processors, an unchanged re-run of 100,000 files in 4,440
// folders took 0.92 times as long with 128 as with 256 (median of 61
// pairs), 0.95 with 64 and 0.94 with 32.
const std::size_t ChunkSize = 128;

// Sub-folders of one folder scanned ahead of the walk: enough to keep the
// workers busy while the walk is in the folder before them.
const std::size_t ScanWindow = 32;
// Entries a scan's listings hold before they must grow: as many as fit in
// 1 KiB, the largest block the C library keeps in a cache of each thread, so
// that making and freeing them mostly takes no lock of the heap.
const std::size_t ListingReserve = 1024 / sizeof(FolderEntry);
// Batches of one destination folder that run at the same time (measured on
// 15 processors, 50,000 new files in one folder: 3 to 8 workers took
// 1.54-1.81 s, twelve 1.94-2.15 s).
const unsigned LaneWidth = 4;
// Copies applied and removals started before a run takes the copying
// thread count: a re-run that finds a few changed files keeps the default.
// Removals count from their start: each waits for the disk, and a mirroring
// run that starts with many of them needs the threads early (measured on 15
// processors, synchronizing 100,000 files after 5 % were changed and 5 %
// added on the destination side, growing on both took 0.95 and 0.97 times as
// long as growing on copies alone, medians of 24 and 23 pairs).
const std::int32_t GrowAfterChanges = 1024;
// Bytes kept for the line of a failure that ends the run: a long path, shown.
const std::size_t RunEndRoom = 8192;

// The descriptors of a run. Left for what the process opens beside the run
// while it goes on (the window's own files and sockets):
const std::size_t OtherDescriptors = 12;
// Taken to be in use when the process cannot count them: the three standard
// streams and the window's own, a few dozen.
const std::size_t UnknownDescriptorsInUse = 35;
// What one thread that runs tasks holds at once: a copy's source and
// destination and a listing of its own, or a move to the trash.
const std::size_t DescriptorsPerThread = 3;
// Walk handles a pool needs beside its threads' own to be worth having.
const std::size_t PoolWalkMinimum = 12;
// Walk handles beside the chain and the read-ahead: the two roots, the next
// sub-folder's scan, and a folder opened again or made.
const std::size_t WalkOwnHandles = 8;
// Left free by the read-ahead and by the walk's waits, for the walk's opens
// that do not wait (a folder opened again on the way, a destination made).
const std::size_t WalkReserve = 4;

// A handle of the walk that counts itself in the run's tally while it
// exists, so the walk knows how many descriptors its chain, its read-ahead
// and the queued work keep open together, on whichever thread they go.
class CountedHandle final : public FolderHandle {
public:
    CountedHandle(FolderHandle&& opened, std::atomic<std::size_t>& tally)
        : FolderHandle(std::move(opened)), tally_(tally) {
        tally_.fetch_add(1, std::memory_order_relaxed);
    }
    ~CountedHandle() {
        // Closed before it leaves the tally, so the tally never counts low.
        static_cast<FolderHandle&>(*this) = FolderHandle();
        tally_.fetch_sub(1, std::memory_order_release);
    }
    CountedHandle(const CountedHandle&) = delete;
    CountedHandle& operator=(const CountedHandle&) = delete;

private:
    std::atomic<std::size_t>& tally_;
};

// The owner's bits: a destination folder has them whole while the run works
// there, and is made with nothing more.
const unsigned OwnerBits = 0700;

// Opens the sub-folder `name` of `parent` into the scan's `handle`; the
// handle is dropped when the open fails.
int OpenInto(const FolderHandle& parent, const std::string& name, std::shared_ptr<FolderHandle>& handle) {
    const int error = parent.OpenChild(name, *handle);
    if (error != 0) handle.reset();
    return error;
}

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
// digits; blanks around the digits do not count. Any other text comes back
// unchanged.
std::string FormatInPairs(const std::string& typed, std::size_t digits, char separator) {
    const std::string text = TrimBlanks(typed);
    if (!IsAllDigits(text)) return typed;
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

// Whether a listing holds temporaries that an earlier run left behind: found
// where the listing is made, so the walk goes through it again only then.
bool HasTemporaries(const std::vector<FolderEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const FolderEntry& e) {
        return e.kind == EntryKind::File && FolderHandle::IsTemporaryName(e.name);
    });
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

// The reason of a failure in words, for the file list.
std::string FailureReasonText(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT: return "ディスクの空き容量が足りません";
    case EFBIG: return "ファイルが大きすぎます";
    case EACCES:
    case EPERM: return "アクセスが拒否されました";
    case EROFS: return "読み取り専用のファイルシステムです";
    case ENOENT: return "見つかりません";
    case ENOTDIR:
    case ELOOP: return "同じ名前のファイルまたはリンクがあります";
    case EEXIST: return "同じ名前のものがあります";
    case EISDIR: return "同じ名前のフォルダがあります";
    case ENAMETOOLONG: return "名前が長すぎます";
    case EIO: return "入出力エラーが発生しました";
    case FolderHandle::NotRegularFile: return "通常のファイルではありません";
    case EINVAL: return "コピー先のファイルシステムが対応していない操作です";
    case FolderHandle::NameRefused: return "コピー先のファイルシステムでは使えない名前です";
    case FolderHandle::CaseClash: return "大文字と小文字だけが違う同じ名前があります";
    case FolderHandle::TooLarge: return "コピー先のファイルシステムには大きすぎるファイルです";
    case EBUSY: return "別のファイルシステムがマウントされています";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case ENOTSUP: return "ごみ箱が使えないため削除しませんでした";
    case FolderHandle::SourceChanged: return "コピー中に変更されました";
    case ENOMEM: return "メモリが足りません";
    default: return std::string("エラー ") + std::to_string(error) + ": " + std::strerror(error);
    }
}

bool IsOutOfMemory(const std::exception& error) { return dynamic_cast<const std::bad_alloc*>(&error) != nullptr; }

RuntimeError AsRuntimeError(const std::exception& error) {
    if (const auto* runtime = dynamic_cast<const RuntimeError*>(&error)) return *runtime;
    if (IsOutOfMemory(error)) return RuntimeError(RuntimeError::OutOfMemory, FailureReasonText(ENOMEM), JobSource);
    return RuntimeError(RuntimeError::InvalidArgument, error.what(), JobSource);
}

// What the file list says of an error that ended the run.
std::string ReasonOf(const std::exception& error) {
    if (IsOutOfMemory(error)) return FailureReasonText(ENOMEM);
    if (const auto* runtime = dynamic_cast<const RuntimeError*>(&error)) return runtime->Description();
    return error.what();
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
void Cls_FileCopy::setIsDryRun(bool vData) { IsDryRun = vData; }
void Cls_FileCopy::setIsRecordPlan(bool vData) { IsRecordPlan = vData; }
void Cls_FileCopy::setWorkerThreads(unsigned vData) { WorkerThreads = vData; }
void Cls_FileCopy::setIsUseTrash(bool vData) { IsUseTrash = vData; }

void Cls_FileCopy::setRemovalAllowList(const std::vector<std::string>& vData) {
    AllowedRemovals = std::unordered_set<std::string>(vData.begin(), vData.end());
    HasAllowList = true;
}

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
    FileListText.Clear();
    RemovedFilesText.Clear();
    RemovedDirsText.Clear();
}


// ---- run ----

bool Cls_FileCopy::PFncBln_FileCopy_withCreateFolder() {
    // The pool lives for this run only, whichever way the run ends.
    struct PoolScope {
        std::unique_ptr<CopyWorkerPool>& pool;
        ~PoolScope() { pool.reset(); }
    } scope{Pool};
    FolderPair root;
    WroteToDisk = false;
    try {
        EndedByFailure = false;
        FailedText.reserve(FailedText.size() + RunEndRoom);
        RunEndPath.reserve(RunEndRoom);
        RunEndShown.reserve(RunEndRoom);
        if (!PrepareRoots()) return false;
        PrepareDateWindow();
        Outcomes.clear();
        BitsToSet.clear();
        Chunk.clear();
        ChunkFiles = BatchedFiles = 0;
        OpenBatch = nullptr;
        Stopped = false;
        PlanDescriptors();
        ScansAhead = 0;
        Chain.clear();
        if (!OpenRoots(root)) return false;
        TrashAnswer = 0;
        if (IsUseTrash && IsSynchronized && !IsDryRun) Trash = std::make_unique<TrashCan>();
        const unsigned threads =
            std::min(WorkerThreads ? WorkerThreads : CopyWorkerPool::DefaultThreadCount(), ThreadCap);
        if (WorkerThreads != 1 && threads > 0) {
            Pool = std::make_unique<CopyWorkerPool>(threads);
            // Work handed to a pool without threads would be waited for in vain.
            if (Pool->ThreadCount() == 0) Pool.reset();
        }
        Chain.push_back(&root);
        const bool walked = WalkFolder(root, true);
        Chain.clear();
        // Whichever way the walk ended, nothing it handed out keeps running.
        const bool finished = FinishCopies();
        FlushDestination(root);
        return finished && walked && !HasFailures();
    } catch (const std::exception& error) {
        EndRun(FailureKind::ReadFolder, PathFrom, nullptr, error, false);
        // What the run did write before it ended is on the disk too.
        try {
            FlushDestination(root);
        } catch (const std::exception&) {
        }
        return false;
    }
}

// Sizes the pool, the read-ahead and the chain of open folders from the
// descriptors the process may still open: the limit in force, less those in
// use and a few for the rest of the process, less every thread's room for
// its own copy. A low limit gives fewer threads (none: the walk does all), a
// shorter read-ahead and a shorter chain, never a run that gives up.
void Cls_FileCopy::PlanDescriptors() {
    const std::size_t limit = FolderHandle::RaiseOpenLimit();
    std::size_t inUse = FolderHandle::OpenDescriptorCount();
    if (inUse == 0) inUse = UnknownDescriptorsInUse;
    const std::size_t spare = inUse + OtherDescriptors;
    const std::size_t available = limit > spare ? limit - spare : 0;
    // The walk keeps at least half; the walk's own thread runs tasks too.
    const std::size_t walkAtLeast = std::max(PoolWalkMinimum, available / 2);
    const std::size_t threadRoom = available > walkAtLeast ? (available - walkAtLeast) / DescriptorsPerThread : 0;
    ThreadCap = static_cast<unsigned>(std::min<std::size_t>(threadRoom > 0 ? threadRoom - 1 : 0, UINT_MAX));
    const std::size_t own = (std::size_t{std::min(MostThreads(), ThreadCap)} + 1) * DescriptorsPerThread;
    HandleBudget = available > own ? available - own : 0;
    const std::size_t rest = HandleBudget > WalkOwnHandles ? HandleBudget - WalkOwnHandles : 0;
    // Each sub-folder scanned ahead holds two handles, each folder of the chain two.
    ScanLimit = std::min<std::size_t>(rest / 6, 1024);
    ChainLevels = std::max<std::size_t>(rest / 8, 1);
}

// The most pool threads the run may come to, growth included.
unsigned Cls_FileCopy::MostThreads() const {
    if (WorkerThreads != 0) return WorkerThreads == 1 ? 0 : WorkerThreads;
    if (IsDryRun || IsNoCopy) return CopyWorkerPool::DefaultThreadCount();
    return IsSynchronized ? CopyWorkerPool::MirroringThreadCount() : CopyWorkerPool::CopyingThreadCount();
}

std::shared_ptr<FolderHandle> Cls_FileCopy::NewHandle(FolderHandle&& opened) const {
    return std::make_shared<CountedHandle>(std::move(opened), OpenHandles);
}

// Whether the walk may make `handles` more without waiting, leaving its reserve.
bool Cls_FileCopy::HasRoom(std::size_t handles) const {
    return OpenHandles.load(std::memory_order_acquire) + handles + WalkReserve <= HandleBudget;
}

// Before the walk opens folders it cannot do without: when the budget is
// spent, waits for the queued work, which keeps open the folders the walk
// has left. What is left then is the chain and the read-ahead, which the
// plan keeps within the budget. False when a failure applied meanwhile ends
// the run.
bool Cls_FileCopy::MakeRoom(std::size_t handles) {
    if (HasRoom(handles) || !Pool) return !Stopped;
    return FinishCopies();
}

// The walk goes down into `child`: the folder of the chain that falls out
// of its window lets its handles go.
void Cls_FileCopy::EnterChain(FolderPair& child) {
    Chain.push_back(&child);
    if (Chain.size() <= ChainLevels + 1) return;
    FolderPair& far = *Chain[Chain.size() - 1 - ChainLevels];
    if (far.depth == 0) return;  // the roots stay open
    LetGo(far, false);
    LetGo(far, true);
}

bool Cls_FileCopy::IsBeyondChain(const FolderPair& pair) const {
    return pair.depth > 0 && pair.depth + ChainLevels < Chain.size();
}

void Cls_FileCopy::LetGo(FolderPair& pair, bool destination) {
    std::shared_ptr<FolderHandle>& handle = destination ? pair.dst : pair.src;
    if (!handle) return;
    if (destination) pair.dstIdentity = handle->Identity();
    handle.reset();
    (destination ? pair.dstClosed : pair.srcClosed) = true;
}

// Opens a side of `pair` again that was let go: from the nearest folder
// above whose side is open, one level at a time, each by its name without
// following a link. A level on the way that lies beyond the chain's window
// lets go again once the level below it is open.
void Cls_FileCopy::Reopen(FolderPair& pair, bool destination) {
    const auto closed = [destination](const FolderPair& p) { return destination ? p.dstClosed : p.srcClosed; };
    if (!closed(pair)) return;
    std::vector<FolderPair*> levels;  // from `pair` up
    for (FolderPair* level = &pair; level != nullptr && closed(*level); level = level->parent) levels.push_back(level);
    FolderPair* above = nullptr;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        ReopenLevel(**level, destination);
        if (above && IsBeyondChain(*above)) LetGo(*above, destination);
        above = *level;
    }
}

// One level of Reopen, below its open parent. The folder found must be the
// one seen before: another one of that name (EEXIST) is a failure of the
// folder, as is one that cannot be opened; the walk goes on without it.
void Cls_FileCopy::ReopenLevel(FolderPair& level, bool destination) {
    (destination ? level.dstClosed : level.srcClosed) = false;
    const FolderPair& parent = *level.parent;
    const std::shared_ptr<FolderHandle>& from = destination ? parent.dst : parent.src;
    int error = 0;
    if (!from) {
        // The parent could not be opened again: its failure stands for this one.
        if (destination) {
            level.dstError = parent.dstError;
            level.dstFailureRecorded = true;
        }
        return;
    }
    MakeRoom(1);
    FolderHandle opened;
    error = from->OpenChild(level.name, opened);
    if (error == 0 && opened.Identity() != (destination ? level.dstIdentity : level.srcIdentity)) error = EEXIST;
    if (error == 0) {
        (destination ? level.dst : level.src) = NewHandle(std::move(opened));
        return;
    }
    ReportFailure(FailureKind::ReadFolder, destination ? level.dstPath : level.srcPath, error);
    if (destination) {
        level.dstError = error;
        level.dstFailureRecorded = true;
    }
}

bool Cls_FileCopy::HasFailures() const {
    return FailedCopyCount + FailedFolderCount + UnreadFolderCount + FailedRemovalCount + UnflushedCount > 0;
}

// Everything the run wrote is on the disk before it reports: one flush of
// the destination's whole file system, which costs a run far less than a
// flush a file. A flush that fails leaves the copies the report counts at
// the mercy of a power cut, so it is a failure of the run.
void Cls_FileCopy::FlushDestination(const FolderPair& root) {
    if (!WroteToDisk) return;
    WroteToDisk = false;
    int error = 0;
    if (root.dst) {
        error = FileSystemFlush::FlushFileSystemOf(root.dst->Fd());
    } else {
        FolderHandle reopened;
        error = FolderHandle::OpenPath(PathTo, reopened);
        if (error == 0) error = FileSystemFlush::FlushFileSystemOf(reopened.Fd());
    }
    if (error != 0) ShowFailure(FailureKind::Flush, PathTo, error);
}

bool Cls_FileCopy::Refuse(const std::string& reason) {
    RefusalReason = reason;
    return false;
}


// Brings both roots into the one form every walked path is built from
// (absolute, no "." or "..", no trailing "/"), so the paths the reports show
// for both trees are built alike, and refuses the pairs that would copy a tree
// onto itself or into its own parent, in every mode: this is the last line of
// defence for every caller.
bool Cls_FileCopy::PrepareRoots() {
    RefusalReason.clear();
    Aborted = false;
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
    const std::string action = IsSynchronized ? "同期" : "コピー";
    if (!from.IsFolderLike()) {
        // A copy from a missing source walks nothing; a mirror would empty the destination.
        if (!IsSynchronized) return true;
        const bool missing = from.IsAbsent() || (from.IsLink() && from.target == EntryKind::Absent);
        return Refuse(missing ? "コピー元のフォルダが見つからないため、同期を行いませんでした。"
                              : "コピー元のフォルダを確認できないため、同期を行いませんでした。");
    }
    // The walk would reach the source's own files as destination entries and
    // write over them (or, mirroring, remove them).
    const std::string inside = "コピー元がコピー先のフォルダの中にあるため、" + action + "を行いませんでした。" + CrLf +
                               "ｺﾋﾟｰ元[" + ShownText(PathFrom) + "]" + CrLf + "ｺﾋﾟｰ先[" + ShownText(PathTo) + "]";
    if (PathTo == PathSeparatorText || PathFrom.compare(0, PathTo.size() + 1, PathTo + PathSeparator) == 0) {
        return Refuse(inside);
    }
    if (!HasDestIdentity) return true;
    // Another spelling of the same place (a link, a bind mount): compare
    // folder identities, not texts.
    try {
        if (fso.LiesBelow(PathFrom, DestIdentity)) return Refuse(inside);
    } catch (const RuntimeError&) {
        return Refuse("コピー元とコピー先のフォルダの関係を確認できないため、" + action + "を行いませんでした。");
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

// Opens the source root and, when it is there, the destination root. A
// missing source is an empty walk; a missing destination is created by the
// first copy into it.
bool Cls_FileCopy::OpenRoots(FolderPair& root) {
    root.srcPath = PathFrom;
    root.dstPath = PathTo;
    root.name = LastPiece(PathFrom);
    FolderHandle src;
    const int srcError = FolderHandle::OpenPath(PathFrom, src);
    FolderIdentity ignored;
    if (srcError == 0) {
        root.src = NewHandle(std::move(src));
        root.srcModeKnown = root.src->ReadStatus(ignored, root.srcMode) == 0;
    } else if (srcError != ENOENT) {
        RecordFailure(FailureKind::ReadFolder, PathFrom, srcError);
    }
    FolderHandle dst;
    root.dstError = FolderHandle::OpenPath(PathTo, dst);
    if (root.dstError == 0) {
        root.dst = NewHandle(std::move(dst));
        root.dstModeKnown = root.dst->ReadStatus(ignored, root.dstMode) == 0;
    }
    return true;
}

// Every level catches what escapes its own steps, so the failure names the
// folder that was being handled and the levels above end as after an abort.
bool Cls_FileCopy::WalkFolder(FolderPair& pair, bool isRoot) {
    try {
        return VisitFolder(pair, isRoot);
    } catch (const std::exception& error) {
        pair.listing.reset();  // the outcomes that still need it keep it
        return EndRun(FailureKind::ReadFolder, pair.srcPath, nullptr, error, false);
    }
}

bool Cls_FileCopy::VisitFolder(FolderPair& pair, bool isRoot) {
    ShowProgress(pair.srcPath);
    // The question comes after every box of the work before it.
    if (IsAbort && !FinishCopies()) return false;
    if (AskAbort()) return false;
    // Folders that wait for their final bits keep a descriptor each.
    if (!BitsToSet.empty() && BitsToSet.size() >= ScanLimit) {
        if (!ApplyFinished()) return false;
        if (!BitsToSet.empty() && BitsToSet.size() >= ScanLimit && !FinishCopies()) return false;
    }
    if (!IsFolderSelected(pair.srcPath, isRoot)) return true;
    if (!pair.src) return true;  // a source root that does not exist

    // Shared with the outcomes of its files, which keep it as long as they need it.
    auto listing = std::make_shared<SourceFolder>();
    listing->path = pair.srcPath;
    std::vector<FolderEntry>& source = listing->entries;
    pair.listing = std::move(listing);
    std::vector<FolderEntry> dest;
    FilePlan plan;
    if (!ReadFolder(pair, source, dest, plan)) return !Stopped;
    // Whichever way the walk of this folder ends, its destination takes its final bits.
    struct FinalBits {
        Cls_FileCopy& job;
        FolderPair& pair;
        ~FinalBits() { job.CloseFolderBits(pair); }
    } finalBits{*this, pair};
    OpenFolderBits(pair);
    SubFolders subs;
    if (!IsNoAnderTheWorld) {
        for (const FolderEntry& e : source) {
            if (e.kind == EntryKind::Folder) subs.names.push_back(e.name);
        }
        // The sub-folders are read while this folder's files are decided.
        AdoptPrimed(pair, subs);
        ScanAhead(pair, subs);
    }
    if (pair.dst && pair.destTemporaries && !IsNoCopy && !IsDryRun) RemoveStaleTemporaries(pair, dest);
    if (!CopyFolderFiles(pair, source, dest, plan)) return false;
    if (IsSynchronized && !RemoveOrphans(pair, source, dest)) return false;
    if (Stopped) return false;
    if (IsNoAnderTheWorld) return true;
    pair.listing.reset();
    dest.clear();
    return WalkSubFolders(pair, subs);
}

// Both sides' listings of `pair`: its scan's, or read now (the roots, and a
// destination side opened again since the scan), and the scan's plan of the
// files when it was made from these listings. False when nothing of the
// source side is known: then no destination entry may be judged an orphan.
bool Cls_FileCopy::ReadFolder(FolderPair& pair, std::vector<FolderEntry>& source, std::vector<FolderEntry>& dest,
                              FilePlan& plan) {
    int listError = 0;
    int destError = 0;
    bool destRead = false;
    if (pair.scan) {
        FolderScan& scan = *pair.scan;
        listError = scan.listError;
        source.swap(scan.source);
        if (scan.destListed && pair.dst) {
            destError = scan.destListError;
            dest.swap(scan.dest);
            destRead = true;
            pair.destTemporaries = scan.destTemporaries;
            std::swap(plan, scan.plan);
        }
        pair.scan.reset();
    } else {
        listError = pair.src->ReadEntries(source);
    }
    if (listError != 0 && listError != ENOENT) {
        ReportFailure(FailureKind::ReadFolder, pair.srcPath, listError);
        return false;
    }
    if (pair.dst && !destRead) {
        destError = pair.dst->ReadEntries(dest);
        pair.destTemporaries = HasTemporaries(dest);
    }
    if (pair.dst && destError != 0) {
        ReportFailure(FailureKind::ReadFolder, pair.dstPath, destError);
        pair.dstError = destError;
        pair.dstFailureRecorded = true;
        pair.dst.reset();
        dest.clear();
        plan.ready = false;
    }
    return true;
}

bool Cls_FileCopy::WalkSubFolders(FolderPair& pair, SubFolders& subs) {
    while (!subs.ahead.empty() || subs.next < subs.names.size()) {
        if (subs.ahead.empty()) {
            // Not opened again (a failure of its own): its other sub-folders cannot be reached.
            if (!pair.src) break;
            if (!MakeRoom(2)) return false;
            PrepareSubFolder(pair, subs.names[subs.next++], subs.ahead.emplace_back());
        }
        FolderPair& child = subs.ahead.front();
        const bool walk = OpenSubFolder(pair, child) && !IsDestinationRoot(child);
        if (Stopped) return false;
        ScanAhead(pair, subs);
        // The next one's sub-folders are read while the walk is below this one.
        if (subs.ahead.size() > 1) PrimeSubFolders(subs.ahead[1]);
        if (walk) {
            EnterChain(child);
            const bool walked = WalkFolder(child, false);
            Chain.pop_back();
            if (!walked) return false;
            // Let go while the walk was deep below: needed again for the next sub-folders.
            Reopen(pair, false);
            Reopen(pair, true);
        }
        DropPrimed(child);
        subs.ahead.pop_front();
    }
    return true;
}

// Hands the next sub-folders of `parent` to the workers to open and list,
// within the window of this folder and the limit of the whole walk.
void Cls_FileCopy::ScanAhead(FolderPair& parent, SubFolders& subs) {
    if (!Pool || !parent.src) return;
    const std::size_t first = subs.ahead.size();
    // Room for the two handles of each, and for the next one the walk must open itself.
    while (subs.next < subs.names.size() && subs.ahead.size() < ScanWindow &&
           ScansAhead + (subs.ahead.size() - first) < ScanLimit && HasRoom(4)) {
        PrepareSubFolder(parent, subs.names[subs.next++], subs.ahead.emplace_back());
    }
    SubmitScans(subs, first);
}

void Cls_FileCopy::PrepareSubFolder(FolderPair& parent, const std::string& name, FolderPair& child) const {
    child.parent = &parent;
    child.depth = parent.depth + 1;
    child.name = name;
    JoinInto(child.srcPath, parent.srcPath, name);
    JoinInto(child.dstPath, parent.dstPath, name);
    if (!child.scan) child.scan = MakeScan(parent.src, parent.dst, name);
}

std::shared_ptr<Cls_FileCopy::FolderScan> Cls_FileCopy::MakeScan(const std::shared_ptr<FolderHandle>& parentSrc,
                                                                 const std::shared_ptr<FolderHandle>& parentDst,
                                                                 const std::string& name) const {
    auto scan = std::make_shared<FolderScan>();
    scan->parentSrc = parentSrc;
    scan->parentDst = parentDst;
    scan->name = name;
    scan->list = IsFolderSelected(name, false);  // decided by the last piece alone
    // What the scan fills is made here, on the walk thread, which frees it
    // again: memory one thread allocates and another frees costs the freeing
    // thread a lock of the other's heap, and the walk thread is the one that
    // bounds a run that copies little.
    scan->src = NewHandle();
    if (parentDst) scan->dst = NewHandle();
    if (scan->list) {
        scan->source.reserve(ListingReserve);
        if (parentDst) {
            scan->dest.reserve(ListingReserve);
            scan->plan.files.reserve(ListingReserve);
            scan->plan.destListed.reserve(ListingReserve);
        }
    }
    return scan;
}

// Hands out the scans of the first sub-folders of `folder`, a sub-folder the
// walk has not reached yet, once its own scan has listed it: the walk then
// finds them read when it gets there instead of waiting for them.
void Cls_FileCopy::PrimeSubFolders(FolderPair& folder) {
    if (IsNoAnderTheWorld || !folder.scan || !folder.primed.empty()) return;
    const FolderScan& scan = *folder.scan;
    if (scan.state.load(std::memory_order_acquire) != 2 || scan.srcError != 0 || !scan.list || scan.listError != 0) {
        return;
    }
    for (const std::uint32_t index : scan.folders) {
        if (folder.primed.size() >= ScanWindow || ScansAhead + folder.primed.size() >= ScanLimit || !HasRoom(4)) {
            break;
        }
        folder.primed.push_back(MakeScan(scan.src, scan.dst, scan.source[index].name));
    }
    if (folder.primed.empty()) return;
    folder.primedDst = scan.dst.get();
    HandOutScans(folder.primed);
}

// Takes the primed scans as the first of `subs`: they were made from the
// same listing, in its order, below the same handles; once the destination
// side has been opened again they are of no use.
void Cls_FileCopy::AdoptPrimed(FolderPair& pair, SubFolders& subs) {
    if (pair.primed.empty()) return;
    bool same = pair.primedDst == pair.dst.get() && pair.primed.size() <= subs.names.size();
    for (std::size_t index = 0; same && index < pair.primed.size(); ++index) {
        same = pair.primed[index]->name == subs.names[index];
    }
    if (!same) {
        DropPrimed(pair);
        return;
    }
    for (std::shared_ptr<FolderScan>& scan : pair.primed) {
        FolderPair& child = subs.ahead.emplace_back();
        child.scan = std::move(scan);
        PrepareSubFolder(pair, subs.names[subs.next++], child);
    }
    pair.primed.clear();
}

// Primed scans nobody takes: they may still run, and their handles go then.
void Cls_FileCopy::DropPrimed(FolderPair& folder) {
    for (const auto& scan : folder.primed) {
        if (scan->submitted) --ScansAhead;
    }
    folder.primed.clear();
}

// Hands the scans of subs.ahead from `first` on to the workers at once.
void Cls_FileCopy::SubmitScans(SubFolders& subs, std::size_t first) {
    if (first == subs.ahead.size()) return;
    Handing.clear();
    for (std::size_t index = first; index < subs.ahead.size(); ++index) Handing.push_back(subs.ahead[index].scan);
    HandOutScans(Handing);
}

// Queues the scans under one lock; ones that could not be queued are left
// for the walk, which scans them itself when it gets there.
void Cls_FileCopy::HandOutScans(const std::vector<std::shared_ptr<FolderScan>>& scans) {
    try {
        ScanTasks.clear();
        for (const auto& scan : scans) ScanTasks.emplace_back([this, scan] { RunScan(*scan); });
        Pool->SubmitAll(ScanTasks, true);
    } catch (const std::exception&) {
        ScanTasks.clear();
        return;
    }
    for (const auto& scan : scans) scan->submitted = true;
    ScansAhead += scans.size();
}

// Opens and lists one sub-folder on both sides; does nothing when another
// thread has taken it. Touches nothing but `scan`: runs on any thread.
void Cls_FileCopy::RunScan(FolderScan& scan) const {
    int expected = 0;
    if (!scan.state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
    try {
        scan.srcError = OpenInto(*scan.parentSrc, scan.name, scan.src);
        if (scan.srcError == 0) {
            scan.srcModeKnown = scan.src->ReadStatus(scan.srcIdentity, scan.srcMode) == 0;
            if (scan.list) scan.listError = scan.src->ReadEntries(scan.source);
            for (std::uint32_t index = 0; index < scan.source.size(); ++index) {
                if (scan.source[index].kind == EntryKind::Folder) scan.folders.push_back(index);
            }
        }
        if (scan.srcError == 0 && scan.parentDst) {
            scan.dstError = OpenInto(*scan.parentDst, scan.name, scan.dst);
            if (scan.dst && !IsDryRun && !IsNoCopy) {
                FolderIdentity ignored;
                scan.dstModeKnown = scan.dst->ReadStatus(ignored, scan.dstMode) == 0;
            }
            if (scan.dst && scan.list && scan.listError == 0) {
                scan.destListError = scan.dst->ReadEntries(scan.dest);
                scan.destListed = true;
                scan.destTemporaries = HasTemporaries(scan.dest);
                if (scan.destListError == 0 && CanPlanFiles()) PlanFiles(scan.source, scan.dest, scan.plan);
            }
        } else {
            scan.dst.reset();  // made for a side that is not opened
        }
    } catch (const std::exception&) {
        // Out of memory: the walk ends the run when it gets here.
        scan.outOfMemory = true;
        scan.source.clear();
        scan.dest.clear();
        scan.destListed = false;
        scan.plan.ready = false;
        scan.folders.clear();
        if (scan.srcError == 0) scan.listError = ENOMEM;
    }
    scan.parentSrc.reset();
    scan.parentDst.reset();
    scan.state.store(2, std::memory_order_release);
    scan.state.notify_all();
}

// Waits for the scan, or makes it here when no worker has taken it yet.
void Cls_FileCopy::AwaitScan(FolderScan& scan) const {
    RunScan(scan);
    for (int seen = scan.state.load(std::memory_order_acquire); seen != 2;
         seen = scan.state.load(std::memory_order_acquire)) {
        scan.state.wait(seen, std::memory_order_acquire);
    }
}

// Takes over a sub-folder's scan. False when there is nothing to walk: it
// is gone, or it became a link or a file since it was listed (never
// followed), or it cannot be opened (a failure).
bool Cls_FileCopy::OpenSubFolder(FolderPair& parent, FolderPair& child) {
    FolderScan& scan = *child.scan;
    AwaitScan(scan);
    if (scan.submitted) --ScansAhead;
    if (scan.outOfMemory) return EndRun(FailureKind::ReadFolder, child.srcPath, nullptr, std::bad_alloc(), false);
    if (scan.srcError != 0) {
        if (scan.srcError != ENOENT && scan.srcError != ENOTDIR && scan.srcError != ELOOP) {
            ReportFailure(FailureKind::ReadFolder, child.srcPath, scan.srcError);
        }
        child.scan.reset();
        return false;
    }
    child.src = std::move(scan.src);
    child.srcIdentity = scan.srcIdentity;
    child.srcMode = scan.srcMode;
    child.srcModeKnown = scan.srcModeKnown;
    const auto& removed = parent.removedNames;
    if (!parent.dst || std::find(removed.begin(), removed.end(), child.name) != removed.end()) {
        // A dry run leaves the entry it would have removed: the real run finds nothing there.
        child.dstError = ENOENT;
    } else if (scan.dstError == 0 || scan.dstError == ENOENT) {
        child.dstError = scan.dstError;
        child.dst = std::move(scan.dst);
        child.dstMode = scan.dstMode;
        child.dstModeKnown = scan.dstModeKnown;
    } else {
        // Something else stood there when it was scanned; the removals of
        // this folder may have cleared it since.
        FolderHandle dst;
        child.dstError = parent.dst->OpenChild(child.name, dst);
        if (child.dstError == 0) {
            child.dst = NewHandle(std::move(dst));
            FolderIdentity ignored;
            child.dstModeKnown = child.dst->ReadStatus(ignored, child.dstMode) == 0;
        }
    }
    return true;
}

// The destination inside the source is never walked: the same text, or the
// same folder reached by another spelling.
bool Cls_FileCopy::IsDestinationRoot(const FolderPair& pair) {
    if (pair.srcPath == PathTo) return true;
    return HasDestIdentity && pair.srcIdentity == DestIdentity;
}

// Runs for every file: the shown text is made in a buffer the job keeps.
void Cls_FileCopy::ShowProgress(const std::string& path) {
    if (!HasShowControl || ShowControl == nullptr) return;
    ShownTextInto(ProgressText, path);
    ShowControl->SetText(ProgressText);
    ShowControl->ProcessPendingEvents();
}

bool Cls_FileCopy::AskAbort() {
    if (!IsAbort) return false;
    Aborted = AskConfirm(MsgStyle::YesNo + MsgStyle::Question, "処理を中断しますか？", "中断確認");
    return Aborted;
}

bool Cls_FileCopy::IsFolderSelected(const std::string& dir, bool isRoot) const {
    if (!HasFolders) return true;
    if (Folders.Exists(LastPiece(dir))) return !IsLimit_Folder;
    return IsLimit_Folder || isRoot;
}


// The file loop of one folder: every ordinary source file is shown and
// counted; a file whose ending is selected is decided here or, when its
// destination folder is open, on a worker beside the copy. Without a path
// to show for each file, the folder's plan replaces the loop.
bool Cls_FileCopy::CopyFolderFiles(FolderPair& pair, const std::vector<FolderEntry>& source,
                                   const std::vector<FolderEntry>& dest, FilePlan& plan) {
    const FolderEntry* handling = nullptr;  // the entry an error is about, once the loop has one
    try {
        if (pair.dst && CanPlanFiles()) {
            if (!plan.ready) PlanFiles(source, dest, plan);
            if (plan.ready) return QueuePlannedFiles(pair, plan);
        }
        // Both listings are sorted alike: one pass over each finds the counterparts.
        auto counterpart = dest.begin();
        for (std::uint32_t index = 0; index < source.size(); ++index) {
            const FolderEntry& e = source[index];
            if (IsHiddenName(e.name)) continue;
            handling = &e;
            // An entry whose kind cannot be told may be a file: never skipped in silence.
            if (IsUndetermined(e)) ReportUndetermined(pair, e.name);
            if (e.target != EntryKind::File) continue;
            if (HasShowControl) {
                JoinInto(ProgressPath, pair.srcPath, e.name);
                ShowProgress(ProgressPath);
            }
            if (IsExtensionSelected(e.name)) {
                while (counterpart != dest.end() && counterpart->name < e.name) ++counterpart;
                CopyOneFile(pair, index, counterpart != dest.end() && counterpart->name == e.name);
            }
            ++AllFilesCount;
            if (!FinishIfMany()) return false;
        }
        return true;
    } catch (const std::exception& error) {
        // The files before the failure are finished and reported first.
        if (!handling) return EndRun(FailureKind::ReadFolder, pair.srcPath, nullptr, error, true);
        return EndRun(FailureKind::Copy, pair.srcPath, &handling->name, error, true);
    }
}

// Files are planned, and go to the workers a batch at a time, when no path
// is shown for each of them and the workers decide them.
bool Cls_FileCopy::CanPlanFiles() const { return Pool && !HasShowControl; }

// The pass of CopyFolderFiles without the walk's own steps; not ready when
// an entry must be reported in walk order (then the walk goes file by file).
// Touches nothing but `plan` and the run's fixed settings: runs on a worker.
void Cls_FileCopy::PlanFiles(const std::vector<FolderEntry>& source, const std::vector<FolderEntry>& dest,
                             FilePlan& plan) const {
    plan.Clear();
    auto counterpart = dest.begin();
    for (std::uint32_t index = 0; index < source.size(); ++index) {
        const FolderEntry& e = source[index];
        if (IsHiddenName(e.name)) continue;
        if (IsUndetermined(e)) {
            plan.Clear();
            return;
        }
        if (e.target != EntryKind::File) continue;
        ++plan.fileCount;
        if (!IsExtensionSelected(e.name)) continue;
        while (counterpart != dest.end() && counterpart->name < e.name) ++counterpart;
        plan.files.push_back(index);
        plan.destListed.push_back(counterpart != dest.end() && counterpart->name == e.name);
    }
    plan.ready = true;
}

// The planned files, counted and handed to the workers in full batches.
bool Cls_FileCopy::QueuePlannedFiles(FolderPair& pair, FilePlan& plan) {
    AllFilesCount += plan.fileCount;
    CloseBatch();  // every batch below holds this plan's files only
    for (std::size_t first = 0; first < plan.files.size(); first += ChunkSize) {
        FileBatch& batch = BatchFor(pair);
        const std::size_t last = std::min(plan.files.size(), first + ChunkSize);
        if (first == 0 && last == plan.files.size()) {
            batch.files.swap(plan.files);
            batch.destListed.swap(plan.destListed);
        } else {
            try {
                batch.files.assign(plan.files.begin() + first, plan.files.begin() + last);
                batch.destListed.assign(plan.destListed.begin() + first, plan.destListed.begin() + last);
            } catch (const std::exception&) {
                // The two lists go together or not at all.
                batch.files.clear();
                batch.destListed.clear();
                throw;
            }
        }
        BatchedFiles += last - first;
        CloseBatch();
        if (!FinishIfMany()) return false;
    }
    return true;
}

void Cls_FileCopy::ReportUndetermined(const FolderPair& pair, const std::string& name) {
    std::string path;
    JoinInto(path, pair.srcPath, name);
    const int error = pair.src->Status(name).error;
    ReportFailure(FailureKind::Copy, path, error != 0 ? error : EIO);
}

bool Cls_FileCopy::IsFileSelected(const EntryStatus& source, const std::string& name) const {
    return IsInDateWindow(source) && IsExtensionSelected(name);
}

// A time that cannot be read lets the file through here: the file is then
// decided as a failure, never silently left out.
bool Cls_FileCopy::IsInDateWindow(const EntryStatus& source) const {
    if (!HasLowerBound && !HasEqualBound && !HasUpperBound) return true;
    if (source.target != EntryKind::File) return true;
    const std::int64_t key = StampKey(FileSystemObject::ToLocalTime(source.modified));
    // A bound that is no real date and time lets no file through.
    if (HasLowerBound && (!LowerUsable || key < LowerKey)) return false;
    if (HasEqualBound && (!EqualUsable || key != EqualKey)) return false;
    if (HasUpperBound && (!UpperUsable || key > UpperKey)) return false;
    return true;
}

// ---- one file ----

// Makes sure the destination folder of `pair` is there, creating it and the
// missing folders above it; records the failure once per folder.
bool Cls_FileCopy::PrepareDestFolder(FolderPair& pair) {
    Reopen(pair, true);  // a folder of the chain far above the walk
    if (pair.dst) return true;
    if (IsDryRun && pair.dstError == ENOENT) {
        // Would be created, unless a folder above it cannot be.
        if (!pair.parent || PrepareDestFolder(*pair.parent)) return true;
        pair.dstError = pair.parent->dstError;
        pair.dstFailureRecorded = pair.parent->dstFailureRecorded;
    } else if (pair.dstError == ENOENT) {
        MakeRoom(1);
        FolderHandle made;
        // Nobody else may enter it while it fills: it takes the source
        // folder's bits when the walk is done with it.
        const unsigned mode = pair.srcModeKnown ? OwnerBits : 0777;
        if (!pair.parent) {
            pair.dstError = FolderHandle::MakePath(PathTo, mode);
            if (pair.dstError == 0) pair.dstError = FolderHandle::OpenPath(PathTo, made);
        } else if (PrepareDestFolder(*pair.parent)) {
            pair.dstError = pair.parent->dst->MakeChild(pair.name, made, mode);
            // Made by someone else meanwhile: used only as a real folder.
            if (pair.dstError == EEXIST) pair.dstError = pair.parent->dst->OpenChild(pair.name, made);
        } else {
            pair.dstError = pair.parent->dstError;
            pair.dstFailureRecorded = pair.parent->dstFailureRecorded;
        }
        if (pair.dstError == 0) {
            WroteToDisk = true;
            pair.dst = NewHandle(std::move(made));
            pair.bitsPending = pair.srcModeKnown;
            // Made below a folder far above the walk: that one is not needed any longer.
            if (pair.parent && IsBeyondChain(*pair.parent)) LetGo(*pair.parent, true);
            if (!pair.parent) {
                DestIdentity = pair.dst->Identity();
                HasDestIdentity = true;
            }
            return true;
        }
    }
    if (!pair.dstFailureRecorded) {
        pair.dstFailureRecorded = true;
        ReportFailure(FailureKind::CreateFolder, pair.dstPath, pair.dstError);
    }
    return false;
}

// ---- folder bits ----

// A destination folder's permission bits follow its source folder's, as a
// copied file's do; a dry run or a list changes none.
bool Cls_FileCopy::FollowsSourceBits(const FolderPair& pair) const {
    return pair.dst && pair.srcModeKnown && !IsDryRun && !IsNoCopy;
}

// Before the walk works in a destination folder that is there already: its
// bits no wider than the source folder's, and the owner's whole for the
// time of the work, so a read-only source folder's copy can be filled
// again on every run; the final bits follow at the end.
void Cls_FileCopy::OpenFolderBits(FolderPair& pair) {
    if (!FollowsSourceBits(pair)) return;
    const unsigned bits = pair.srcMode & 0777;
    const unsigned working = bits | OwnerBits;
    pair.bitsPending = working != bits;
    if (pair.dstModeKnown && (pair.dstMode & 0777) == working) return;
    SetFolderBits(pair, working);
}

// When the walk is done with a folder. Bits that leave the owner his whole
// access are set at once, even with copies into the folder still running;
// any others wait until the work queued before them has been applied.
void Cls_FileCopy::CloseFolderBits(FolderPair& pair) noexcept {
    if (!pair.bitsPending || !FollowsSourceBits(pair)) return;
    pair.bitsPending = false;
    const unsigned bits = pair.srcMode & 0777;
    try {
        if ((bits & OwnerBits) == OwnerBits || Outcomes.empty()) {
            SetFolderBits(pair, bits);
            return;
        }
        BitsToSet.push_back(PendingBits{pair.dst, bits, pair.dstPath, AppliedOutcomes + Outcomes.size()});
    } catch (const std::exception& error) {
        // Out of memory: the folder keeps its working bits, no wider for
        // anyone but its owner, and the run ends as failed, naming it.
        RecordRunEnd(FailureKind::CreateFolder, pair.dstPath, nullptr, error);
    }
}

// A folder whose bits cannot be set is a failure of that folder; it is
// tried once, so its end does not report it again.
void Cls_FileCopy::SetFolderBits(FolderPair& pair, unsigned bits) {
    const int error = pair.dst->SetPermissions(bits);
    if (error == 0) return;
    pair.bitsPending = false;
    ReportFailure(FailureKind::CreateFolder, pair.dstPath, error);
}

// Sets the waiting final bits whose work before them has all been applied.
void Cls_FileCopy::ApplyDueBits() {
    while (!BitsToSet.empty() && BitsToSet.front().due <= AppliedOutcomes) {
        const PendingBits& next = BitsToSet.front();
        if (const int error = next.folder->SetPermissions(next.bits)) {
            ShowFailure(FailureKind::CreateFolder, next.path, error);
        }
        BitsToSet.pop_front();
    }
}

// Queues one file whose ending is selected. With its destination folder open
// and workers at hand the whole decision runs on a worker; otherwise it is
// made here, where a missing folder can be created first. The outcome joins
// the queue only once decided here: recording a folder failure queues the
// failure, which comes first.
void Cls_FileCopy::CopyOneFile(FolderPair& pair, std::uint32_t index, bool destListed) {
    const std::string& name = pair.listing->entries[index].name;
    const auto fill = [&](FileOutcome& outcome) {
        outcome.folder = pair.listing;
        outcome.fileName = &name;
        outcome.destListed = destListed;
        outcome.from = pair.src.get();
        outcome.into = pair.dst.get();
    };
    if (pair.dst && Pool) {
        AddToBatch(pair, index, destListed);
        return;
    }
    FileOutcome outcome;
    fill(outcome);
    if (SelectAndDecide(outcome)) {
        if (PrepareDestFolder(pair)) {
            outcome.into = pair.dst.get();
            outcome.task = IsDryRun ? FileOutcome::Task::None : FileOutcome::Task::Copy;
        } else {
            Fail(outcome, pair.dstError);
        }
    }
    if (outcome.task == FileOutcome::Task::None) outcome.done.Set();
    Outcomes.push_back(std::move(outcome));
    if (Outcomes.back().task != FileOutcome::Task::None) StartTask(Outcomes.back(), pair.src, pair.dst);
}

// A file whose destination folder is open joins the batch of its folder;
// a full batch goes to the chunk, so a large folder still spreads over
// several workers.
void Cls_FileCopy::AddToBatch(FolderPair& pair, std::uint32_t index, bool destListed) {
    FileBatch& batch = BatchFor(pair);
    batch.files.push_back(index);
    try {
        batch.destListed.push_back(destListed);
    } catch (const std::exception&) {
        batch.files.pop_back();
        throw;
    }
    ++BatchedFiles;
    if (batch.files.size() >= ChunkSize) CloseBatch();
}

// The open batch of `pair`'s files, made when there is none.
Cls_FileCopy::FileBatch& Cls_FileCopy::BatchFor(FolderPair& pair) {
    if (OpenBatch && (OpenBatch != &Outcomes.back() || OpenBatch->folder != pair.listing ||
                      OpenBatch->batch->into != pair.dst)) {
        CloseBatch();
    }
    if (!OpenBatch) {
        // Made whole before it joins the queue: an outcome there is run.
        auto batch = std::make_unique<FileBatch>();
        batch->from = pair.src;
        batch->into = pair.dst;
        // Most folders take one batch: a lane is made for the second one, so
        // the first runs outside it and the width is one more than LaneWidth.
        if (pair.hadBatch && !pair.lane) pair.lane = std::make_shared<FolderLane>();
        batch->lane = pair.lane;
        FileOutcome& outcome = Outcomes.emplace_back();
        pair.hadBatch = true;
        outcome.kind = FileOutcome::Kind::NotSelected;
        outcome.task = FileOutcome::Task::DecideBatch;
        outcome.folder = pair.listing;
        outcome.batch = std::move(batch);
        OpenBatch = &outcome;
    }
    return *OpenBatch->batch;
}

// The open batch takes no more files and joins the chunk.
void Cls_FileCopy::CloseBatch() {
    if (!OpenBatch) return;
    FileOutcome& outcome = *OpenBatch;
    OpenBatch = nullptr;
    try {
        Chunk.push_back(&outcome);
    } catch (const std::exception&) {
        // No memory to queue it: it runs here, so its files are done.
        RunTask(outcome);
        outcome.done.Set();
        return;
    }
    ChunkFiles += outcome.batch->files.size();
    if (ChunkFiles >= ChunkSize) SubmitChunk();
}

// Decides and copies the batch's files in their order, as RunTask does one.
// May run on a worker thread.
void Cls_FileCopy::RunBatch(FileOutcome& outcome) const {
    FileBatch& batch = *outcome.batch;
    std::size_t index = 0;
    try {
        for (; index < batch.files.size(); ++index) {
            FileOutcome one;
            one.fileName = &outcome.folder->entries[batch.files[index]].name;
            one.destListed = batch.destListed[index];
            one.from = batch.from.get();
            one.into = batch.into.get();
            one.task = FileOutcome::Task::Decide;
            RunTask(one);
            if (one.kind == FileOutcome::Kind::NotNewer && !one.fatal) {
                ++batch.notNewer;
            } else if (one.kind != FileOutcome::Kind::NotSelected || one.fatal) {
                batch.shown.push_back(std::move(one));
                // Nothing after a failure that ends the run is touched.
                if (batch.shown.back().fatal) break;
            }
        }
    } catch (const std::exception& error) {
        // What became of the file in hand cannot be kept: it ends the run
        // as failed, and the files after it stay untouched.
        MarkFatal(outcome, &error);
        outcome.fileName = &outcome.folder->entries[batch.files[index]].name;
    }
    batch.from.reset();
    batch.into.reset();
}

std::string Cls_FileCopy::FileOutcome::FullPath() const {
    if (!folder) return src;
    if (!fileName) return folder->path;
    std::string path;
    JoinInto(path, folder->path, *fileName);
    return path;
}

// The date window and then the one rule of the run for a selected file:
// what its destination holds decides. True when a copy is to be made.
// Touches nothing but `outcome`, the run's fixed settings and the handles,
// so it runs on the walk thread and on the workers alike.
bool Cls_FileCopy::SelectAndDecide(FileOutcome& outcome) const {
    const bool timeNeeded = IsNewDate || HasLowerBound || HasEqualBound || HasUpperBound;
    EntryStatus source;
    source.kind = source.target = EntryKind::File;
    if (timeNeeded || (IsNoPath && FileListAddDate)) source = outcome.from->Status(outcome.Name());
    if (!IsInDateWindow(source)) {
        outcome.kind = FileOutcome::Kind::NotSelected;
        return false;
    }
    if (IsNoPath) {
        outcome.line = ShownText(outcome.Name());
        if (FileListAddDate) outcome.line += " " + LastModifiedText(source);
    }
    if (timeNeeded && source.target != EntryKind::File) return Fail(outcome, source.error ? source.error : ENOENT);

    EntryStatus target;
    target.kind = target.target = EntryKind::Absent;
    if (outcome.into && outcome.destListed) target = outcome.into->Status(outcome.Name());
    if (target.kind == EntryKind::Unknown || target.target == EntryKind::Unknown) {
        return Fail(outcome, target.error ? target.error : EIO);
    }
    if (IsNewDate && target.IsFileLike() && source.modified.seconds <= target.modified.seconds) {
        outcome.kind = FileOutcome::Kind::NotNewer;
        return false;
    }
    // Only a real file's mode is changed, never that of a link's target.
    if (!IsWithoutReadOnly && target.kind == EntryKind::File && target.IsReadOnly()) {
        if (!IsDryRun) {
            if (const int error = outcome.into->MakeWritable(outcome.Name())) return Fail(outcome, error);
        }
        target.mode |= 0200;
    }
    if (IsNoCopy) return false;
    if (const int error = FolderHandle::CopyRefusal(target)) return Fail(outcome, error);
    outcome.target = target;
    return true;
}

bool Cls_FileCopy::Fail(FileOutcome& outcome, int error) const {
    outcome.kind = FileOutcome::Kind::Failed;
    outcome.error = error;
    return false;
}

void Cls_FileCopy::StartTask(FileOutcome& outcome, const std::shared_ptr<FolderHandle>& from,
                             const std::shared_ptr<FolderHandle>& into) {
    if (!Pool) {
        RunTask(outcome);
        outcome.done.Set();
        return;
    }
    // `outcome` stays where it is until it is applied, which waits for it.
    try {
        if (from.get() != ChunkFrom || into.get() != ChunkInto) {
            ChunkFolders.push_back(from);
            ChunkFolders.push_back(into);
            ChunkFrom = from.get();
            ChunkInto = into.get();
        }
        Chunk.push_back(&outcome);
    } catch (const std::exception&) {
        // Never queued, so never run: it must not be applied as done. The
        // caller lists the failure.
        outcome.kind = FileOutcome::Kind::NotSelected;
        outcome.task = FileOutcome::Task::None;
        outcome.done.Set();
        throw;
    }
    ++ChunkFiles;
    if (ChunkFiles >= ChunkSize) SubmitChunk();
}

// Hands the collected files to one worker. A chunk holds the files of a few
// folders in walk order, so a worker owns whole small folders and the
// folder locks of the destination are rarely fought over, and the walk wakes
// a worker once for many files; a large folder is spread over several
// workers. The chunk keeps its folders open until it has run.
void Cls_FileCopy::SubmitChunk() {
    if (OpenBatch) {
        CloseBatch();  // submits a chunk that has grown full
        if (Chunk.empty()) return;
    }
    if (Chunk.empty()) return;
    std::vector<FileOutcome*> items;
    items.swap(Chunk);
    ChunkFiles = 0;
    std::vector<std::shared_ptr<FolderHandle>> held;
    held.swap(ChunkFolders);
    ChunkFrom = ChunkInto = nullptr;
    try {
        auto folders = std::make_shared<std::vector<std::shared_ptr<FolderHandle>>>(std::move(held));
        Pool->Submit([this, items, folders] {
            RunChunk(items);
            // The descriptors go now, not when the outcomes are applied.
            folders->clear();
            // Once a chunk: every worker writing one counter for every file
            // would make them wait for each other.
            Completed.fetch_add(1, std::memory_order_release);
            Completed.notify_one();
        });
    } catch (const std::exception&) {
        // Not handed out (no memory for it): done here, so every outcome in
        // hand is real. `held` keeps the folders open meanwhile.
        RunChunk(items);
    }
}

// Throws nothing, so every outcome of the chunk is marked done: the walk
// waits for each of them.
void Cls_FileCopy::RunChunk(const std::vector<FileOutcome*>& items) {
    for (FileOutcome* outcome : items) {
        if (outcome->batch) {
            RunInLane(*outcome);
            continue;
        }
        RunTask(*outcome);
        outcome->done.Set();
    }
}

// Runs a batch on this worker when its folder has a free place, and then
// the batches that wait for the folder; otherwise leaves it waiting there.
// A folder's first batch has no lane and always runs.
void Cls_FileCopy::RunInLane(FileOutcome& outcome) {
    const std::shared_ptr<FolderLane> lane = outcome.batch->lane;
    if (!lane) {
        RunTask(outcome);
        MarkDone(outcome);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(lane->mutex);
        if (lane->running >= LaneWidth) {
            try {
                lane->waiting.push_back(&outcome);
                return;
            } catch (const std::exception&) {
                // No room to wait: it runs here, beside the others.
            }
        }
        ++lane->running;
    }
    for (FileOutcome* next = &outcome; next != nullptr;) {
        RunTask(*next);
        MarkDone(*next);  // the walk may drop it from here on
        std::lock_guard<std::mutex> lock(lane->mutex);
        next = nullptr;
        if (lane->waiting.empty()) {
            --lane->running;
        } else {
            next = lane->waiting.front();
            lane->waiting.pop_front();
        }
    }
}

// A batch may finish after its chunk: the walk waiting for it is told too.
void Cls_FileCopy::MarkDone(FileOutcome& outcome) {
    outcome.done.Set();
    Completed.fetch_add(1, std::memory_order_release);
    Completed.notify_one();
}

// May run on a worker thread: touches nothing but `outcome`, its handles
// and the run's fixed settings.
void Cls_FileCopy::RunTask(FileOutcome& outcome) const {
    try {
        if (outcome.task == FileOutcome::Task::Remove) {
            if (const int error = RemoveEntry(*outcome.into, outcome.line, outcome.Name(), outcome.isFolder)) {
                Fail(outcome, error);
                outcome.failure = static_cast<int>(FailureKind::Remove);
            }
            outcome.into = nullptr;
            return;
        }
        if (outcome.task == FileOutcome::Task::DecideBatch) {
            RunBatch(outcome);
            return;
        }
        if (outcome.task == FileOutcome::Task::Decide && (!SelectAndDecide(outcome) || IsDryRun)) {
            outcome.from = outcome.into = nullptr;
            return;
        }
        const int error = outcome.into->CopyFileFrom(*outcome.from, outcome.Name(), outcome.Name(), outcome.target);
        if (error != 0) Fail(outcome, error);
    } catch (const std::exception& error) {
        MarkFatal(outcome, &error);
    } catch (...) {
        MarkFatal(outcome, nullptr);
    }
    outcome.from = outcome.into = nullptr;
}

// Throws nothing: it runs on a worker, often with no memory left.
void Cls_FileCopy::MarkFatal(FileOutcome& outcome, const std::exception* error) {
    outcome.kind = FileOutcome::Kind::Failed;
    outcome.fatal = true;
    outcome.error = error && IsOutOfMemory(*error) ? ENOMEM : 0;
    try {
        outcome.fatalText = outcome.error == ENOMEM || !error ? std::string() : std::string(error->what());
    } catch (const std::exception&) {
        outcome.error = ENOMEM;
    }
}

// Applies one outcome: counters, report lines and its error message. False
// after a failure that ends the run.
bool Cls_FileCopy::ApplyOutcome(FileOutcome& outcome) {
    try {
        return ApplyOutcomeSteps(outcome);
    } catch (const std::exception& error) {
        // Whatever it stands for failed: a copy or removal that ended its
        // task, or one whose count or line found no memory.
        const bool removal = outcome.task == FileOutcome::Task::Remove || outcome.kind == FileOutcome::Kind::Removed;
        const FailureKind kind = removal ? FailureKind::Remove
                                 : outcome.kind == FileOutcome::Kind::Failed && !outcome.fatal
                                     ? static_cast<FailureKind>(outcome.failure)
                                     : FailureKind::Copy;
        RecordRunEnd(kind, outcome.FolderOrPath(), outcome.FileNameIfAny(), error);
        ShowRunError(error, true);
        return false;
    }
}

bool Cls_FileCopy::ApplyOutcomeSteps(FileOutcome& outcome) {
    // A batch's files come first; a failure that ended the batch, after them.
    if (outcome.batch && !ApplyBatch(outcome)) return false;
    if (outcome.fatal) {
        if (outcome.error == ENOMEM) throw std::bad_alloc();
        throw RuntimeError(RuntimeError::InvalidArgument, outcome.fatalText, JobSource);
    }
    switch (outcome.kind) {
    case FileOutcome::Kind::NotSelected: break;
    case FileOutcome::Kind::NotNewer: ++NotNewerCount; break;
    case FileOutcome::Kind::Failed:
        if (outcome.failure == static_cast<int>(FailureKind::Remove) && outcome.error == EBUSY) {
            KeptFolders.push_back(outcome.FullPath());
        }
        // A removal may have taken part of a folder before it failed.
        if (static_cast<FailureKind>(outcome.failure) == FailureKind::Remove) WroteToDisk = true;
        ShowFailure(static_cast<FailureKind>(outcome.failure), outcome.FullPath(), outcome.error);
        break;
    case FileOutcome::Kind::Removed:
        if (!IsDryRun) WroteToDisk = true;
        AddReportLine(ShownText(outcome.src), true, outcome.isFolder);
        AddPlanLine(outcome.isFolder ? "RemDir : " : "Remove : ", outcome.src);
        (outcome.isFolder ? PlannedFolderRemovals : PlannedFileRemovals).push_back(outcome.src);
        break;
    case FileOutcome::Kind::Copied: {
        // The copy is on the disk whatever becomes of its line.
        if (!IsNoCopy && !IsDryRun) WroteToDisk = true;
        // Counted once listed: a copy whose line finds no memory is a failure.
        const bool planned = !IsNoCopy && (IsDryRun || IsRecordPlan);
        const std::string path = !IsNoPath || planned ? outcome.FullPath() : std::string();
        AddReportLine(IsNoPath ? outcome.line : ShownText(path), false, false);
        if (!IsNoCopy) AddPlanLine("Copy : ", path);
        ++CopiedCount;
        CountDiskChange();
        break;
    }
    }
    return true;
}

void Cls_FileCopy::CountDiskChange() {
    if (++DiskChangeCount == GrowAfterChanges) GrowPoolForChanges();
}

// A run that writes copies or removes files, on the default pool, takes a
// thread a processor, a mirroring one up to four; a dry run or a list only
// checks statuses and keeps the default.
void Cls_FileCopy::GrowPoolForChanges() {
    if (!Pool || WorkerThreads != 0 || IsDryRun || IsNoCopy) return;
    const unsigned threads =
        IsSynchronized ? CopyWorkerPool::MirroringThreadCount() : CopyWorkerPool::CopyingThreadCount();
    Pool->Grow(std::min(threads, ThreadCap));
}

bool Cls_FileCopy::ApplyBatch(FileOutcome& outcome) {
    FileBatch& batch = *outcome.batch;
    NotNewerCount += static_cast<std::int32_t>(batch.notNewer);
    batch.notNewer = 0;
    for (FileOutcome& one : batch.shown) {
        one.folder = outcome.folder;
        if (!ApplyOutcome(one)) return false;
    }
    batch.shown.clear();
    return true;
}

void Cls_FileCopy::PopOutcome() {
    if (Outcomes.front().batch) BatchedFiles -= Outcomes.front().batch->files.size();
    Outcomes.pop_front();
    ++AppliedOutcomes;
    if (!BitsToSet.empty()) ApplyDueBits();
}

// Applies the finished outcomes at the front, in walk order, without
// waiting for the others. False after a failure that ends the run.
bool Cls_FileCopy::ApplyFinished() {
    while (!Stopped && !Outcomes.empty() && Outcomes.front().done.IsSet()) {
        if (!ApplyOutcome(Outcomes.front())) Stopped = true;
        PopOutcome();
    }
    return !Stopped;
}

// Waits for the work in hand and applies every outcome in walk order. False
// after a failure that ends the run.
bool Cls_FileCopy::FinishCopies() {
    if (Pool) {
        SubmitChunk();
        Pool->Wait();
    }
    // Every outcome is finished now; none is dropped unapplied, those after
    // a failure that ends the run included: what they did, happened.
    while (!Outcomes.empty()) {
        if (!ApplyOutcome(Outcomes.front())) Stopped = true;
        PopOutcome();
    }
    return !Stopped;
}

// Keeps the outcomes in hand below the bound: applies what is finished and,
// while too many are left, waits for the oldest one.
bool Cls_FileCopy::FinishIfMany() {
    if (!ApplyFinished()) return false;
    while (Outcomes.size() + BatchedFiles >= OutcomeBatch) {
        SubmitChunk();
        const std::uint64_t seen = Completed.load(std::memory_order_acquire);
        if (!Outcomes.front().done.IsSet()) Completed.wait(seen, std::memory_order_acquire);
        if (!ApplyFinished()) return false;
    }
    return true;
}

// A message box of the walk itself comes after those of the work before it;
// a failure applied here ends the run at the next folder.
void Cls_FileCopy::FinishBeforeBox() { FinishCopies(); }

std::string Cls_FileCopy::LastModifiedText(const EntryStatus& source) const {
    if (source.target != EntryKind::File) return {};
    return GeneralDateText(FileSystemObject::ToLocalTime(source.modified));
}

// ---- mirroring ----

// Removes, on this thread and before any sub-folder is looked at, the
// destination files without a source file of that name and the destination
// folders without any source entry of that name.
bool Cls_FileCopy::RemoveOrphans(FolderPair& pair, const std::vector<FolderEntry>& source,
                                 const std::vector<FolderEntry>& dest) {
    if (!pair.dst) return true;
    const FolderEntry* handling = nullptr;
    try {
        for (const FolderEntry& e : dest) {
            if (e.target != EntryKind::File || IsHiddenName(e.name)) continue;
            const FolderEntry* counterpart = FindEntry(source, e.name);
            if (counterpart && (counterpart->target == EntryKind::File || IsUndetermined(*counterpart))) continue;
            handling = &e;
            // A source folder of that name is walked next: its way must be clear by then.
            RemoveOrphan(pair, e.name, false, counterpart != nullptr);
        }
        for (const FolderEntry& e : dest) {
            // A link to a folder is removed as a link; any entry of that name
            // in the source, of whatever kind, is a counterpart.
            if (e.kind != EntryKind::Folder && !(e.kind == EntryKind::Link && e.target == EntryKind::Folder)) continue;
            if (FindEntry(source, e.name)) continue;
            handling = &e;
            RemoveOrphan(pair, e.name, true, false);
        }
    } catch (const std::exception& error) {
        return EndRun(FailureKind::Remove, pair.dstPath, handling ? &handling->name : nullptr, error, false);
    }
    return !Stopped;
}

// Queues one removal: on a worker beside the copies into the same folder
// (which write only names the source has), or here when the walk is about to
// enter a source folder of the same name.
void Cls_FileCopy::RemoveOrphan(FolderPair& pair, const std::string& name, bool isFolder, bool inTheWay) {
    FileOutcome removal;
    JoinInto(removal.src, pair.dstPath, name);
    // Only what a preview showed goes; anything else stays as it is.
    if (HasAllowList && AllowedRemovals.count(removal.src) == 0) return;
    // The trash of a disk whose top the destination is holds no user's backup.
    if (IsUseTrash && isFolder && TrashCan::IsTopDirTrashName(name)) return;
    removal.kind = FileOutcome::Kind::Removed;
    removal.isFolder = isFolder;
    if (IsDryRun) {
        // What the run itself would leave, the preview shows as left.
        if (const int mounted = isFolder ? pair.dst->HoldsMount(name) : 0; mounted != 0) {
            ReportFailure(FailureKind::Remove, removal.src, mounted);
            return;
        }
        pair.removedNames.push_back(name);
        QueueFinished(std::move(removal));
        return;
    }
    // The question about a trash that cannot be used comes from this thread.
    if (Trash && TrashAnswer == 0 && !pair.trashChecked) {
        pair.trashChecked = true;  // once a folder: its entries share one file system
        if (!Trash->IsAvailableFor(pair.dst->Fd(), pair.dstPath)) MayDeleteForGood();
    }
    removal.task = FileOutcome::Task::Remove;
    removal.name = name;
    removal.line = pair.dstPath;
    removal.into = pair.dst.get();
    if (inTheWay || !Pool) {
        RunTask(removal);
        QueueFinished(std::move(removal));
        return;
    }
    CountDiskChange();
    Outcomes.push_back(std::move(removal));
    StartTask(Outcomes.back(), nullptr, pair.dst);
}

// Into the trash when asked for and possible; for good otherwise, once the
// user has agreed. ENOTSUP: kept, because the user said no (or was not
// asked yet). May run on a worker thread.
int Cls_FileCopy::RemoveEntry(const FolderHandle& folder, const std::string& folderPath, const std::string& name,
                              bool isFolder) const {
    if (Trash) {
        const int moved = Trash->MoveToTrash(folder.Fd(), folderPath, name);
        if (moved != TrashCan::Unavailable) return moved;
        if (TrashAnswer.load() != 1) return ENOTSUP;
    }
    return isFolder ? folder.RemoveTree(name) : folder.RemoveFile(name);
}

// Asked once a run, before the first removal that no trash can take.
bool Cls_FileCopy::MayDeleteForGood() {
    if (TrashAnswer == 0) {
        FinishBeforeBox();
        const bool agreed = AskConfirm(MsgStyle::YesNo + MsgStyle::Exclamation + MsgStyle::DefaultButton2,
                                       "この場所ではごみ箱が使えません。" + std::string(CrLf) + "完全に削除しますか？",
                                       "削除確認");
        TrashAnswer = agreed ? 1 : 2;
    }
    return TrashAnswer.load() == 1;
}

void Cls_FileCopy::AddPlanLine(const char* label, const std::string& path) {
    if (!IsDryRun && !IsRecordPlan) return;
    PlanText += label;
    PlanText += ShownText(path);
    PlanText += CrLf;
}

// Temporary files of this program's naming are what an interrupted copy
// left behind: no user's file, so they go without a report.
void Cls_FileCopy::RemoveStaleTemporaries(FolderPair& pair, const std::vector<FolderEntry>& dest) {
    for (const FolderEntry& e : dest) {
        if (e.kind == EntryKind::File && FolderHandle::IsTemporaryName(e.name)) pair.dst->RemoveFile(e.name);
    }
}

// ---- failures ----

void Cls_FileCopy::RecordFailure(FailureKind kind, const std::string& path, int error) {
    RecordFailure(kind, path, FailureReasonText(error));
}

// Counted once its line is there: a line that finds no memory leaves no trace.
void Cls_FileCopy::RecordFailure(FailureKind kind, const std::string& path, const std::string& reason) {
    FailedText += "Failed : " + ShownText(path) + " (" + reason + ")" + CrLf;
    CountFailure(kind);
}

void Cls_FileCopy::CountFailure(FailureKind kind) {
    switch (kind) {
    case FailureKind::Copy: ++FailedCopyCount; break;
    case FailureKind::CreateFolder: ++FailedFolderCount; break;
    case FailureKind::ReadFolder: ++UnreadFolderCount; break;
    case FailureKind::Remove: ++FailedRemovalCount; break;
    case FailureKind::Flush: ++UnflushedCount; break;
    }
}

bool Cls_FileCopy::EndRun(FailureKind kind, const std::string& folder, const std::string* name,
                          const std::exception& error, bool showAlways) {
    FinishAfterFailure();
    RecordRunEnd(kind, folder, name, error);
    ShowRunError(error, showAlways);
    return false;
}

// Whatever is in hand is finished and applied before the failure that ends
// the run is listed, so the lists keep walk order. Should even that fail,
// the outcomes are dropped once no worker touches them: the run is failed
// and its report says it ended early.
void Cls_FileCopy::FinishAfterFailure() {
    try {
        FinishCopies();
    } catch (const std::exception&) {
        Chunk.clear();
        ChunkFolders.clear();
        OpenBatch = nullptr;
        try {
            if (Pool) Pool->Wait();
        } catch (const std::exception&) {
        }
        Outcomes.clear();
        BatchedFiles = 0;
    }
}

// Listed with its path in the room kept for it (made larger when there is
// memory for that), and counted in any case.
void Cls_FileCopy::RecordRunEnd(FailureKind kind, const std::string& folder, const std::string* name,
                                const std::exception& error) {
    EndedByFailure = true;
    Stopped = true;
    CountFailure(kind);
    try {
        if (name) {
            JoinInto(RunEndPath, folder, *name);
        } else {
            RunEndPath.assign(folder);
        }
        ShownTextInto(RunEndShown, RunEndPath);
        const std::string reason = IsOutOfMemory(error) ? std::string() : ReasonOf(error);
        const std::string_view because = IsOutOfMemory(error) ? std::string_view("メモリが足りません") : reason;
        const std::string_view parts[] = {"Failed : ", RunEndShown, " (", because, ")", CrLf};
        std::size_t size = 0;
        for (const std::string_view part : parts) size += part.size();
        // Room first, so the line goes in whole or not at all.
        if (FailedText.capacity() - FailedText.size() < size) FailedText.reserve(FailedText.size() + size);
        for (const std::string_view part : parts) FailedText.append(part);
    } catch (const std::exception&) {
        // Counted, with no line: there is no memory for one.
    }
}

// The error that ended the run, as a runtime error: always in the file loop
// and for a worker's task, else only with the job's messages on.
void Cls_FileCopy::ShowRunError(const std::exception& error, bool showAlways) {
    try {
        SetPendingError(AsRuntimeError(error));
        if (showAlways) {
            ShowRuntimeError();
        } else {
            ReportJobError();
        }
    } catch (const std::exception&) {
        ClearPendingError();
    }
}

// Queued behind the work before it, so the failure keeps walk order.
void Cls_FileCopy::ReportFailure(FailureKind kind, const std::string& path, int error) {
    FileOutcome failed;
    failed.kind = FileOutcome::Kind::Failed;
    failed.failure = static_cast<int>(kind);
    failed.src = path;
    failed.error = error;
    QueueFinished(std::move(failed));
}

void Cls_FileCopy::QueueFinished(FileOutcome&& outcome) {
    outcome.done.Set();
    Outcomes.push_back(std::move(outcome));
}

// Records a failure as its outcome is applied, and shows it when messages are on.
void Cls_FileCopy::ShowFailure(FailureKind kind, const std::string& path, int error) {
    RecordFailure(kind, path, error);
    if (!MsgDisplayFlg) return;
    if (error > 0) {
        SetPendingError(RuntimeError::FromErrno(error, ShownText(path), JobSource));
    } else {
        SetPendingError(RuntimeError(RuntimeError::InvalidArgument, FailureReasonText(error) + ": " + ShownText(path),
                                     JobSource));
    }
    ReportJobError();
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


// ---- reports ----

void Cls_FileCopy::AddReportLine(const std::string& text, bool removed, bool isDirectory) {
    if (!removed) {
        FileListText.Append(text);
        FileListText.Append(CrLf, 2);
    } else if (isDirectory) {
        RemovedDirsText.Append(std::string("RemDir : ") + text + CrLf);
        ++RemovedDirCount;
    } else {
        RemovedFilesText.Append(std::string("Remove : ") + text + CrLf);
        ++RemovedFileCount;
    }
}

namespace {

std::string CountLine(const char* label, std::int64_t count) {
    return std::string(label) + "【 " + std::to_string(count) + " 】" + CrLf;
}

}  // namespace

std::string Cls_FileCopy::GetStr_Report() const {
    std::string report =
        std::string(EndedByFailure ? "コピーを途中で終えました。" : "コピーを終えました。") + CrLf + Hyphens + CrLf;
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
    return report + FailureSection();
}

std::string Cls_FileCopy::GetStr_Reportリスト作成() const {
    std::string report = std::string(EndedByFailure ? "ファイルリストの作成を途中で終えました。"
                                                    : "ファイルリストを作成しました。") +
                         CrLf + Hyphens + CrLf;
    report += CountLine("条件選定対象のファイル数：", std::int64_t{NotNewerCount} + CopiedCount);
    report += CountLine("対象となったファイルの数：", CopiedCount);
    report += CrLf;
    report += CountLine("指定ディレクトリ配下の全ファイル数：", AllFilesCount);
    return report + FailureSection();
}

// Only a run with failures has this section, so the report of a run
// without any stays as it always was.
std::string Cls_FileCopy::FailureSection() const {
    if (!HasFailures()) return {};
    std::string section = std::string(CrLf) + CrLf + "処理できなかったファイルとディレクトリがあります。" + CrLf;
    section += std::string(Hyphens) + CrLf;
    section += CountLine("コピーできなかったファイルの数：", FailedCopyCount);
    section += CountLine("作成できなかったディレクトリの数：", FailedFolderCount);
    section += CountLine("読み取れなかったディレクトリの数：", UnreadFolderCount);
    section += CountLine("削除できなかったファイルとディレクトリの数：", FailedRemovalCount);
    // Only after a failed flush, so every other report reads as before.
    if (UnflushedCount > 0) section += CountLine("ディスクへの書き込みを終えられなかったコピー先の数：", UnflushedCount);
    return section;
}

std::string Cls_FileCopy::getReport_FileList() const {
    const std::string& failed = FailedText;
    const std::size_t rest = RemovedFilesText.Size() + RemovedDirsText.Size() + failed.size() + 6;
    std::string result = FileListText.Joined(rest);
    const auto addSection = [&result](const std::string& section) {
        if (section.empty()) return;
        if (!result.empty()) result += CrLf;
        result += section;
    };
    addSection(RemovedFilesText.Joined());
    addSection(RemovedDirsText.Joined());
    addSection(failed);
    return result.empty() ? std::string("なし") : result;
}
