#pragma once

#include <exception>

#include "engine/EntryRemover.h"
#include "engine/RunOptions.h"
#include "engine/RunTypes.h"
#include "engine/Selection.h"

// The work of one outcome on whichever thread runs it: decide a file and
// copy it, copy a decided one, remove an entry, or go through a batch of a
// folder's files. Touches nothing but the outcome, its handles and the
// run's fixed settings, so the walk thread and the workers run it alike.
class FileTransfer {
public:
    FileTransfer(const RunOptions& options, const Selection& selection, const EntryRemover& remover,
                 HardLinks& hardLinks)
        : options_(options), selection_(selection), remover_(remover), hardLinks_(hardLinks) {}

    // Throws nothing: a failure that escapes the file system marks the
    // outcome fatal.
    void Run(FileOutcome& outcome) const;
    // The date window and the decision for a file whose ending is selected;
    // true when a copy is to be made (then `task.target` holds what the
    // destination had).
    bool SelectAndDecide(FileOutcome& outcome) const;
    static bool Fail(FileOutcome& outcome, int error);
    // Throws nothing: it runs on a worker, often with no memory left.
    static void MarkFatal(FileOutcome& outcome, const std::exception* error);

private:
    void RunBatch(FileOutcome& outcome) const;
    void Remove(FileOutcome& outcome) const;
    EntryStatus SourceStatus(const FileOutcome& outcome) const;
    std::string NamesOnlyLine(const FileOutcome& outcome, const EntryStatus& source) const;

    const RunOptions& options_;
    const Selection& selection_;
    const EntryRemover& remover_;
    HardLinks& hardLinks_;  // the run's shared inodes, filled on whichever thread copies
};
