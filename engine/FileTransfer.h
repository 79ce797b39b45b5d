#pragma once

#include <exception>

#include "engine/ContentCheck.h"
#include "engine/EntryRemover.h"
#include "engine/LargeCopyLane.h"
#include "engine/RunOptions.h"
#include "engine/RunProgress.h"
#include "engine/RunTypes.h"
#include "engine/Selection.h"

// The work of one outcome on whichever thread runs it: decide a file and
// copy it, copy a decided one, remove an entry, or go through a batch of a
// folder's files. Touches nothing but the outcome, its handles and the
// run's fixed settings, so the walk thread and the workers run it alike.
class FileTransfer {
public:
    FileTransfer(const RunOptions& options, const Selection& selection, const EntryRemover& remover,
                 RunProgress& progress, HardLinks& hardLinks)
        : options_(options),
          selection_(selection),
          remover_(remover),
          check_(options, selection),
          progress_(progress),
          hardLinks_(hardLinks) {}

    // Throws nothing: a failure that escapes the file system marks the
    // outcome fatal. A copy stopped by an abort request leaves the outcome
    // Dropped, with its task's folders still set.
    void Run(FileOutcome& outcome) const;
    // The date window and the decision for a file whose ending is selected;
    // true when a copy is to be made (then `task.target` holds what the
    // destination had).
    bool SelectAndDecide(FileOutcome& outcome) const;
    static bool Fail(FileOutcome& outcome, int error);
    // Throws nothing: it runs on a worker, often with no memory left.
    static void MarkFatal(FileOutcome& outcome, const std::exception* error);
    // Whether the file `name` of `from` would be copied over what `into`
    // holds of that name, deciding as the run does; reads, changes nothing.
    bool WouldReplace(const FolderHandle& from, const FolderHandle& into, const std::string& name) const;

private:
    // Run, with `intoPath` the path of the destination folder.
    void Run(FileOutcome& outcome, const std::string& intoPath) const;
    bool RunFile(FileOutcome& outcome, const std::string& intoPath) const;
    void Copy(FileOutcome& outcome, const std::string& intoPath) const;
    int CopyInto(const FileOutcome& outcome, const std::string& intoPath) const;
    void RunBatch(FileOutcome& outcome) const;
    void Remove(FileOutcome& outcome) const;
    EntryStatus SourceStatus(const FileOutcome& outcome) const;
    std::string NamesOnlyLine(const FileOutcome& outcome, const EntryStatus& source) const;

    const RunOptions& options_;
    const Selection& selection_;
    const EntryRemover& remover_;
    const ContentCheck check_;  // what a file to decide gets in a check
    // Shared by every thread that runs this run's copies.
    mutable LargeCopyLane largeCopies_;
    RunProgress& progress_;
    HardLinks& hardLinks_;  // the run's shared inodes, filled on whichever thread copies
};
