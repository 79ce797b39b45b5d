/*
 * Collects the outcomes of a run as counters and lines of text, and builds the reports and lists
 * from them. The adding and recording methods change the state as outcomes arrive; the report
 * methods are const and only read it, so they show whatever has been applied so far. The options
 * are held by reference: they must outlive the tally, and they decide which plan lines are kept
 * and which sections a report has. KeepRoomForRunEnd has to come before RecordRunEnd for the last
 * failure to have its line when memory has run out.
 */
#include "engine/RunTally.h"

#include <cstring>
#include <new>
#include <string_view>

#include "app/RuntimeError.h"
#include "app/mdlFileControl.h"
#include "engine/EntryRemover.h"
#include "engine/Listing.h"

namespace {

const char* const CrLf = "\r\n";
const char* const Hyphens = "-------------------------------------------------";
// Bytes kept for the line of a failure that ends the run: a long path, shown.
const std::size_t RunEndRoom = 8192;

std::string CountLine(const char* label, std::int64_t count) {
    return std::string(label) + "【 " + std::to_string(count) + " 】" + CrLf;
}

}  // namespace

// Errno values and the codes of FolderHandle and EntryRemover share one switch, so they all have
// to differ: two equal case values do not compile. A code without a case is shown as its number
// with the system's own text.
std::string RunTally::ReasonText(int error) {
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
    case EntryRemover::NotReplaced: return "ごみ箱が使えないため上書きしませんでした";
    case FolderHandle::SourceChanged: return "コピー中に変更されました";
    case FolderHandle::Stopped: return "中断したためコピーしていません";
    case ENOMEM: return "メモリが足りません";
    default: return std::string("エラー ") + std::to_string(error) + ": " + std::strerror(error);
    }
}

// The cast also matches classes derived from std::bad_alloc. It works on a pointer, so a mismatch
// gives null and throws nothing.
bool RunTally::IsOutOfMemory(const std::exception& error) {
    return dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
}

// Memory failure is tested first so that it reads as the table's sentence and not as the library's
// what() text.
std::string RunTally::ReasonOf(const std::exception& error) {
    if (IsOutOfMemory(error)) return ReasonText(ENOMEM);
    if (const auto* runtime = dynamic_cast<const RuntimeError*>(&error)) return runtime->Description();
    return error.what();
}

void RunTally::AddCopied(const std::string& line, const std::string& path) {
    fileList_.Append(line);
    fileList_.Append(CrLf, 2);
    // A run that only lists has copied nothing, so it gets no "Copy : " line in the plan, though
    // the file is still counted in `copied_`.
    if (!options_.listOnly) AddPlanLine("Copy : ", path);
    ++copied_;
}

// The entry itself and what it held are counted apart. A removed folder that held 3 files and 1
// folder adds 1 to `folders`, 3 to `inside.files` and 1 to `inside.folders`, and at most 1 to
// `trashed`; the report then shows 2 folders and 3 files. The lines are kept in one text per kind
// for the file list, while the plan keeps the order of the calls. The planned-removal lists take
// the path as it is, not its shown form.
void RunTally::AddRemoved(const std::string& path, bool isFolder, const RemovedContents& removed) {
    const std::string shown = ShownText(path);
    if (isFolder) {
        removedFoldersText_.Append(std::string("RemDir : ") + shown + CrLf);
        ++removals_.folders;
    } else {
        removedFilesText_.Append(std::string("Remove : ") + shown + CrLf);
        ++removals_.files;
    }
    removals_.inside += removed.inside;
    if (removed.trashed) ++removals_.trashed;
    AddPlanLine(isFolder ? "RemDir : " : "Remove : ", path);
    (isFolder ? plannedFolderRemovals_ : plannedFileRemovals_).push_back(path);
}

void RunTally::AddPlanLine(const char* label, const std::string& path) {
    // The plan grows by a line per decision, so an ordinary run does not keep it in memory.
    if (!options_.dryRun && !options_.recordPlan) return;
    planText_ += label;
    planText_ += ShownText(path);
    planText_ += CrLf;
}

// Any kind other than Missing and Extra is counted as differing, so an equal file must go to
// CountSame instead.
void RunTally::AddDifference(FileResult::Kind kind, const std::string& path) {
    const char* label = "Differs : ";
    std::int32_t* count = &differs_;
    if (kind == FileResult::Kind::Missing) {
        label = "Missing : ";
        count = &missing_;
    } else if (kind == FileResult::Kind::Extra) {
        label = "Extra : ";
        count = &extra_;
    }
    differences_.Append(std::string(label) + ShownText(path) + CrLf);
    ++*count;
}

void RunTally::RecordFailure(FailureKind kind, const std::string& path, int error) {
    RecordFailure(kind, path, ReasonText(error));
}

// Counted once its line is there: a line that finds no memory leaves no trace.
void RunTally::RecordFailure(FailureKind kind, const std::string& path, const std::string& reason) {
    failedText_ += "Failed : " + ShownText(path) + " (" + reason + ")" + CrLf;
    CountFailure(kind);
}

// A new kind needs a case and a counter here and a term in FailureCount. Without the term
// HasFailures could stay false, and the report would leave out its failure section.
void RunTally::CountFailure(FailureKind kind) {
    switch (kind) {
    case FailureKind::Copy: ++failedCopies_; break;
    case FailureKind::CreateFolder: ++failedFolders_; break;
    case FailureKind::ReadFolder: ++unreadFolders_; break;
    case FailureKind::Remove: ++failedRemovals_; break;
    case FailureKind::Flush: ++unflushed_; break;
    }
}

// Three strings get room because RecordRunEnd builds the path, its shown form and the finished
// line one after another. With 1,000 bytes of failure lines the capacity becomes at least 9,192;
// lines recorded after this call use up the same room.
void RunTally::KeepRoomForRunEnd() {
    failedText_.reserve(failedText_.size() + RunEndRoom);
    runEndPath_.reserve(RunEndRoom);
    runEndShown_.reserve(RunEndRoom);
}

// Listed with its path in the room kept for it (made larger when there is
// memory for that), and counted in any case.
void RunTally::RecordRunEnd(FailureKind kind, const std::string& folder, const std::string* name,
                            const std::exception& error) {
    // The flag and the count are set before anything that can throw, so they hold even when the
    // line is lost.
    endedEarly_ = true;
    CountFailure(kind);
    try {
        if (name) {
            Listing::JoinInto(runEndPath_, folder, *name);
        } else {
            runEndPath_.assign(folder);
        }
        ShownTextInto(runEndShown_, runEndPath_);
        // With no memory left, ReasonOf is not called, since it returns a new string. The literal
        // below stands in for it and has to keep the wording of the ENOMEM case in ReasonText.
        const std::string reason = IsOutOfMemory(error) ? std::string() : ReasonOf(error);
        const std::string_view because = IsOutOfMemory(error) ? std::string_view("メモリが足りません") : reason;
        // These are views, not copies: `reason` and `runEndShown_` must stay unchanged until the
        // last part is appended.
        const std::string_view parts[] = {"Failed : ", runEndShown_, " (", because, ")", CrLf};
        std::size_t size = 0;
        for (const std::string_view part : parts) size += part.size();
        // Room first, so the line goes in whole or not at all.
        if (failedText_.capacity() - failedText_.size() < size) failedText_.reserve(failedText_.size() + size);
        for (const std::string_view part : parts) failedText_.append(part);
    } catch (const std::exception&) {
        // Counted, with no line: there is no memory for one.
    }
}

bool RunTally::HasFailures() const { return FailureCount() > 0; }

std::int32_t RunTally::FailureCount() const {
    return failedCopies_ + failedFolders_ + unreadFolders_ + failedRemovals_ + unflushed_;
}

std::string RunTally::CopyReport() const {
    std::string report =
        std::string(endedEarly_ ? "コピーを途中で終えました。" : "コピーを終えました。") + CrLf + Hyphens + CrLf;
    // One operand is widened first, so the sum is made in 64 bits and two large 32-bit counters
    // cannot overflow it. With 40 files not newer and 10 copied, the report shows 50 selected.
    report += CountLine("条件選定対象のファイル数：", std::int64_t{notNewer_} + copied_);
    report += CountLine("コピーしたファイルの数　：", copied_);
    report += CountLine("指定ディレクトリ配下の全ファイル数：", allFiles_);
    if (options_.mirror) {
        report += CrLf;
        report += CrLf;
        report += RemovalSection();
    }
    return report + FailureSection();
}

// The counts take in what the removed folders held, and the section says
// where it all went.
std::string RunTally::RemovalSection() const {
    std::string section = std::string("コピー元に無く、コピー先だけにあるディレクトリとファイルを削除しました。") + CrLf;
    section += std::string(Hyphens) + CrLf;
    section += CountLine("削除したディレクトリの数：", removals_.Folders());
    section += CountLine("削除したファイルの数：", removals_.Files());
    if (removals_.inside.files + removals_.inside.folders > 0) {
        section += "（削除したディレクトリの中にあったディレクトリ " + std::to_string(removals_.inside.folders) +
                   " 個とファイル " + std::to_string(removals_.inside.files) + " 個を含みます。）" + CrLf;
    }
    // Contents are left out here because `trashed` also counts whole entries. With 2 files and 1
    // folder removed and 2 of them trashed, `entries` is 3 and `forGood` is 1, which leads to the
    // last sentence.
    const std::int64_t entries = std::int64_t{removals_.files} + removals_.folders;
    // Contents of a folder whose removal failed part way can be counted without any entry; the
    // section then ends without saying where things went.
    if (entries == 0) return section;
    // A dry run tells what the run would do where the trash can be used.
    const std::int64_t trashed = options_.dryRun ? (options_.useTrash ? entries : 0) : removals_.trashed;
    const std::int64_t forGood = entries - trashed;
    if (forGood == 0) return section + "削除したものはごみ箱へ移動しました。" + CrLf;
    if (trashed == 0) return section + "ごみ箱を使わず、完全に削除しました。" + CrLf;
    return section + "削除したものはごみ箱へ移動しました。ただし、ごみ箱が使えない場所の " + std::to_string(forGood) +
           " 個は完全に削除しました。" + CrLf;
}

std::string RunTally::ListReport() const {
    std::string report = std::string(endedEarly_ ? "ファイルリストの作成を途中で終えました。"
                                                 : "ファイルリストを作成しました。") +
                         CrLf + Hyphens + CrLf;
    report += CountLine("条件選定対象のファイル数：", std::int64_t{notNewer_} + copied_);
    // Listed files pass through AddCopied as well, so `copied_` here means files chosen, not files
    // written.
    report += CountLine("対象となったファイルの数：", copied_);
    report += CrLf;
    report += CountLine("指定ディレクトリ配下の全ファイル数：", allFiles_);
    return report + FailureSection();
}

// Only a run with failures has this section, so the report of a run
// without any stays as it always was.
std::string RunTally::FailureSection() const {
    if (!HasFailures()) return {};
    // CheckFailureSection has no lines for folder creation, removals or flushes, yet HasFailures
    // counts those kinds too.
    if (options_.check) return CheckFailureSection();
    std::string section = std::string(CrLf) + CrLf + "処理できなかったファイルとディレクトリがあります。" + CrLf;
    section += std::string(Hyphens) + CrLf;
    section += CountLine("コピーできなかったファイルの数：", failedCopies_);
    section += CountLine("作成できなかったディレクトリの数：", failedFolders_);
    section += CountLine("読み取れなかったディレクトリの数：", unreadFolders_);
    section += CountLine("削除できなかったファイルとディレクトリの数：", failedRemovals_);
    // Only after a failed flush, so every other report reads as before.
    if (unflushed_ > 0) section += CountLine("ディスクへの書き込みを終えられなかったコピー先の数：", unflushed_);
    return section;
}

// A check writes nothing: what it can fail at is reading.
std::string RunTally::CheckFailureSection() const {
    std::string section = std::string(CrLf) + CrLf + "照合できなかったファイルとディレクトリがあります。" + CrLf;
    section += std::string(Hyphens) + CrLf;
    section += CountLine("照合できなかったファイルの数：", failedCopies_);
    section += CountLine("読み取れなかったディレクトリの数：", unreadFolders_);
    return section;
}

// The files compared are those found equal, different or without a copy;
// the destination-only ones are looked for in a synchronize setting only.
std::string RunTally::CheckReport() const {
    std::string report =
        std::string(endedEarly_ ? "照合を途中で終えました。" : "照合を終えました。") + CrLf + Hyphens + CrLf;
    // With 5 equal, 2 different and 1 missing, 8 files are shown as compared; `extra_` stays out
    // of the sum.
    report += CountLine("照合したファイルの数：", std::int64_t{same_} + differs_ + missing_);
    report += CountLine("内容が違うファイルの数：", differs_);
    report += CountLine("コピー先に無いファイルの数：", missing_);
    if (options_.mirror) report += CountLine("コピー先だけにあるファイルの数：", extra_);
    report += CrLf;
    report += CountLine("指定ディレクトリ配下の全ファイル数：", allFiles_);
    return report + FailureSection();
}

std::string RunTally::CheckList() const {
    // The figure is what may still be appended: the failure lines and one two-byte CR LF. As each
    // difference line already ends with CR LF, that extra one makes a blank line between the two
    // parts.
    std::string result = differences_.Joined(failedText_.size() + 2);
    if (!failedText_.empty()) {
        if (!result.empty()) result += CrLf;
        result += failedText_;
    }
    return result;
}

std::string RunTally::FileList() const {
    // Up to three sections follow the file lines, each with a two-byte CR LF before it, hence the
    // 6.
    const std::size_t rest = removedFilesText_.Size() + removedFoldersText_.Size() + failedText_.size() + 6;
    std::string result = fileList_.Joined(rest);
    // Empty sections leave no blank line behind, and the first text present gets none before it,
    // so a list of failures alone starts with its first "Failed : " line.
    const auto addSection = [&result](const std::string& section) {
        if (section.empty()) return;
        if (!result.empty()) result += CrLf;
        result += section;
    };
    addSection(removedFilesText_.Joined());
    addSection(removedFoldersText_.Joined());
    addSection(failedText_);
    // Unlike CheckList, this never returns an empty text, so a caller cannot test for emptiness to
    // learn that nothing was listed.
    return result.empty() ? std::string("なし") : result;
}
