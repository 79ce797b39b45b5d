/*
 * Carries out the file tasks of a run: a removal, a copy, a decision followed by a copy or a
 * check, or a whole batch of decisions. Run picks the way by the task's kind and leaves what
 * happened in the FileOutcome, turning exceptions into a fatal result so that none reaches the
 * thread that runs it. A decision looks at the source first and at the destination only if still
 * needed, then hands the target status it found to the copy through the task. Progress is counted
 * along the way, and a dropped copy is not counted as handled.
 */
#include "engine/FileTransfer.h"

#include <cerrno>

#include "app/mdlFileControl.h"
#include "engine/CopyDecision.h"
#include "engine/Listing.h"
#include "engine/RunTally.h"
#include "engine/StampText.h"

namespace {

// Hands the copy a file replaces to the trash, through the run's remover.
class OldCopyToTrash final : public FolderHandle::OldCopyKeeper {
public:
    // Both arguments are kept by reference, so the remover and the path string must outlive this
    // object.
    OldCopyToTrash(const EntryRemover& remover, const std::string& folderPath)
        : remover_(remover), folderPath_(folderPath) {}
    int MoveAside(int folderFd, const std::string& name, bool& moved) const override {
        return remover_.MoveAside(folderFd, folderPath_, name, moved);
    }

private:
    const EntryRemover& remover_;
    const std::string& folderPath_;
};

}  // namespace

void FileTransfer::Run(FileOutcome& outcome) const { Run(outcome, outcome.task.folderPath); }

void FileTransfer::Run(FileOutcome& outcome, const std::string& intoPath) const {
    FileTask& task = outcome.task;
    try {
        if (task.kind == FileTask::Kind::Remove) {
            Remove(outcome);
        } else if (task.kind == FileTask::Kind::DecideBatch) {
            RunBatch(outcome);
        } else if (!RunFile(outcome, intoPath)) {
            // Copy counts its own file when it ends, so a true return adds nothing here.
            progress_.CountHandled(1);
        }
    } catch (const std::exception& error) {
        MarkFatal(outcome, &error);
    } catch (...) {
        MarkFatal(outcome, nullptr);
    }
    // A dropped file keeps its two folder pointers, which another try at the copy would need; the
    // others let go of them.
    if (outcome.result.kind != FileResult::Kind::Dropped) task.from = task.into = nullptr;
}

// Decides the file when asked and copies it, or compares it in a check.
// True when the copy was tried (it counts itself done); throws nothing.
bool FileTransfer::RunFile(FileOutcome& outcome, const std::string& intoPath) const {
    FileTask& task = outcome.task;
    try {
        if (task.kind == FileTask::Kind::Decide && options_.check) {
            check_.Run(outcome);
        } else if (task.kind != FileTask::Kind::Decide || (SelectAndDecide(outcome) && !options_.dryRun)) {
            Copy(outcome, intoPath);
            return true;
        }
    } catch (const std::exception& error) {
        MarkFatal(outcome, &error);
    } catch (...) {
        MarkFatal(outcome, nullptr);
    }
    return false;
}

// Once the user asked to stop, no copy begins and the one under way ends
// between two pieces, its destination untouched.
void FileTransfer::Copy(FileOutcome& outcome, const std::string& intoPath) const {
    if (progress_.StopAsked()) {
        outcome.result.kind = FileResult::Kind::Dropped;
        return;
    }
    // The destructor runs after the lines below have set the result, so it can tell a dropped
    // copy, which is not counted, from a finished or failed one. It also runs when CopyInto
    // throws, so that EndCopy still follows BeginCopy.
    struct Copying {
        RunProgress& progress;
        FileOutcome& outcome;
        ~Copying() {
            if (outcome.result.kind != FileResult::Kind::Dropped) progress.CountHandled(1);
            progress.EndCopy();
        }
    } copying{progress_, outcome};
    progress_.BeginCopy();
    const int error = CopyInto(outcome, intoPath);
    if (error == FolderHandle::Stopped) {
        outcome.result.kind = FileResult::Kind::Dropped;
    } else if (error != 0) {
        Fail(outcome, error);
    }
}

// A new file has no old copy to keep: it costs nothing more.
int FileTransfer::CopyInto(const FileOutcome& outcome, const std::string& intoPath) const {
    const FileTask& task = outcome.task;
    CopySource source{task.sourceKind, &hardLinks_, &largeCopies_, nullptr, progress_.Watch()};
    if (!remover_.KeepsOverwritten() || task.target.kind == EntryKind::Absent) {
        return task.into->CopyFileFrom(*task.from, outcome.Name(), outcome.Name(), task.target, source);
    }
    // Lives on the stack for this one call, and `source` points to it, so it must be declared
    // before the copy starts and stay in scope until it returns. KeepsOverwritten being true also
    // means that the remover has a trash to use.
    const OldCopyToTrash keeper(remover_, intoPath);
    source.keeper = &keeper;
    return task.into->CopyFileFrom(*task.from, outcome.Name(), outcome.Name(), task.target, source);
}

void FileTransfer::Remove(FileOutcome& outcome) const {
    const FileTask& task = outcome.task;
    if (const int error =
            remover_.Remove(*task.into, task.folderPath, outcome.Name(), outcome.isFolder, outcome.removed)) {
        Fail(outcome, error);
        // Set after Fail, which fills in only the kind and the error, so that the failure is
        // reported as one of removing.
        outcome.result.failure = FailureKind::Remove;
    }
}

// Decides and copies the batch's files in their order, as Run does one.
void FileTransfer::RunBatch(FileOutcome& outcome) const {
    FileBatch& batch = *outcome.task.batch;
    // Declared outside the try, so that the handler below can still name the file in hand.
    std::size_t index = 0;
    // The files not copied are counted done once a batch, not each on its own.
    std::uint64_t uncounted = 0;
    try {
        for (; index < batch.files.size(); ++index) {
            FileOutcome one;
            const FolderEntry& entry = outcome.folder->entries[batch.files[index]];
            // Points into the folder's listing instead of copying the name, so outcome.folder must
            // stay alive and unchanged as long as the outcomes kept in batch.shown are used.
            one.fileName = &entry.name;
            one.task.sourceKind = entry.kind;
            one.task.destListed = batch.destListed[index];
            one.task.from = batch.from.get();
            one.task.into = batch.into.get();
            one.task.kind = FileTask::Kind::Decide;
            if (!RunFile(one, batch.intoPath)) ++uncounted;
            one.task.from = one.task.into = nullptr;
            FileResult& result = one.result;
            // The batch gives up its handles at the end, so a dropped file takes its own share of
            // them to keep the folders open for another try.
            if (result.kind == FileResult::Kind::Dropped) {
                result.retryFrom = batch.from;
                result.retryInto = batch.into;
            }
            // Only outcomes with something to tell are kept whole; the frequent ones become a
            // number. Of four files, two not newer, one not selected and one whose copy fails,
            // notNewer grows by 2, shown gets 1 entry and uncounted is 3.
            if (result.kind == FileResult::Kind::NotNewer && !result.fatal) {
                ++batch.notNewer;
            } else if (result.kind == FileResult::Kind::Same && !result.fatal) {
                ++batch.same;
            } else if (result.kind != FileResult::Kind::NotSelected || result.fatal) {
                batch.shown.push_back(std::move(one));
                // Nothing after a failure that ends the run is touched.
                if (batch.shown.back().result.fatal) break;
            }
        }
    } catch (const std::exception& error) {
        // What became of the file in hand cannot be kept: it ends the run
        // as failed, and the files after it stay untouched.
        MarkFatal(outcome, &error);
        outcome.fileName = &outcome.folder->entries[batch.files[index]].name;
    }
    progress_.CountHandled(uncounted);
    batch.from.reset();
    batch.into.reset();
}

EntryStatus FileTransfer::SourceStatus(const FileOutcome& outcome) const {
    // The file's status is read only when a date matters, for the decision or for the line
    // NamesOnlyLine makes. Otherwise the kind from the listing is enough, and the modified time
    // keeps its default and must not be relied on.
    if (CopyDecision::NeedsTime(options_, selection_) || (options_.namesOnly && options_.listWithDates)) {
        return outcome.task.from->OwnStatus(outcome.Name());
    }
    EntryStatus source;
    source.kind = source.target = outcome.task.sourceKind;
    return source;
}

std::string FileTransfer::NamesOnlyLine(const FileOutcome& outcome, const EntryStatus& source) const {
    std::string line = ShownText(outcome.Name());
    if (!options_.listWithDates) return line;
    line += " ";
    // The status was read after the listing, so the entry may no longer be a file; its line then
    // ends after the space, without a date.
    if (Listing::IsCopiedAsFile(source.kind)) line += StampText::General(FileSystemObject::ToLocalTime(source.modified));
    return line;
}

bool FileTransfer::SelectAndDecide(FileOutcome& outcome) const {
    FileTask& task = outcome.task;
    const EntryStatus source = SourceStatus(outcome);
    // An empty result means that the source alone does not settle it and the destination has to be
    // looked at.
    std::optional<CopyDecision> decision = CopyDecision::DecideBySource(options_, selection_, source);
    if (!decision) {
        // Read only now: a file the source rules out costs no status of its copy.
        EntryStatus target;
        // Absent stands unless the folder is open and its listing had the name, so a new file
        // costs no status call either.
        target.kind = target.target = EntryKind::Absent;
        if (task.into && task.destListed) target = task.into->OwnStatus(outcome.Name());
        const std::int64_t granularity = options_.newerOnly && task.into ? task.into->TimeGranularityNs() : 1;
        decision = CopyDecision::DecideByTarget(options_, source, target, granularity);
    }
    // Made before the verdict is acted on, so files that are not newer or that fail have their
    // line too.
    if (decision->verdict != CopyDecision::Verdict::NotSelected && options_.namesOnly) {
        outcome.result.line = NamesOnlyLine(outcome, source);
    }
    if (decision->makeWritable && !options_.dryRun) {
        // Must come before the copy; if it fails, the file is recorded as failed and no copy is
        // tried.
        if (const int error = task.into->MakeWritable(outcome.Name())) return Fail(outcome, error);
    }
    switch (decision->verdict) {
    case CopyDecision::Verdict::NotSelected: outcome.result.kind = FileResult::Kind::NotSelected; return false;
    case CopyDecision::Verdict::NotNewer: outcome.result.kind = FileResult::Kind::NotNewer; return false;
    case CopyDecision::Verdict::Failed: return Fail(outcome, decision->error);
    case CopyDecision::Verdict::List: return false;
    case CopyDecision::Verdict::Copy: break;
    }
    // CopyInto reads this status to tell whether there is an old copy to keep.
    task.target = decision->target;
    return true;
}

// Foretells the decision for one name without changing anything. A name absent from the
// destination gives false before the source is read, as there is nothing to replace.
bool FileTransfer::WouldReplace(const FolderHandle& from, const FolderHandle& into, const std::string& name) const {
    const EntryStatus target = into.Status(name);
    if (target.kind == EntryKind::Absent) return false;
    const std::int64_t granularity = options_.newerOnly ? into.TimeGranularityNs() : 1;
    const CopyDecision decision = CopyDecision::Decide(options_, selection_, from.Status(name), target, granularity);
    return decision.verdict == CopyDecision::Verdict::Copy;
}

// Returns false so that a deciding method can record the error and say "do not copy" in one
// statement.
bool FileTransfer::Fail(FileOutcome& outcome, int error) {
    outcome.result.kind = FileResult::Kind::Failed;
    outcome.result.error = error;
    return false;
}

// A null `error` stands for an exception of unknown type and leaves error 0 with no text. Lack of
// memory gives ENOMEM, also without text, while another exception gives error 0 and its message.
void FileTransfer::MarkFatal(FileOutcome& outcome, const std::exception* error) {
    FileResult& result = outcome.result;
    result.kind = FileResult::Kind::Failed;
    result.fatal = true;
    result.error = error && RunTally::IsOutOfMemory(*error) ? ENOMEM : 0;
    try {
        result.fatalText = result.error == ENOMEM || !error ? std::string() : std::string(error->what());
    } catch (const std::exception&) {
        // Copying the message can itself run out of memory; that is caught here, because this
        // method is called from handlers that must not throw again.
        result.error = ENOMEM;
    }
}
