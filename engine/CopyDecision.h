#pragma once

#include <cstdint>
#include <optional>

#include "app/FileSystemObject.h"
#include "engine/RunOptions.h"
#include "engine/Selection.h"

// The one rule of a run for a file whose ending is selected: from the
// statuses of the source file and of what its destination holds, whether it
// is copied, listed, left as not newer, left out by the date window, or
// fails. Pure: it reads and changes nothing on disk.
class CopyDecision {
public:
    enum class Verdict { NotSelected, NotNewer, Failed, List, Copy };
    Verdict verdict = Verdict::Copy;
    int error = 0;              // Failed: the errno that tells why
    bool makeWritable = false;  // the read-only copy is made writable before it is written over
    EntryStatus target;         // the destination as the copy is to find it

    // `source` needs its time only when the run compares times (NeedsTime);
    // `target` is Absent when the destination folder lists no such name.
    // `granularityNs`: how coarse the destination keeps times; a copy whose
    // time lies within it of the source's is as new as the source.
    static CopyDecision Decide(const RunOptions& options, const Selection& selection, const EntryStatus& source,
                               const EntryStatus& target, std::int64_t granularityNs = 1);
    // The decision when the source alone makes it, so the destination's
    // status need not be read.
    static std::optional<CopyDecision> DecideBySource(const RunOptions& options, const Selection& selection,
                                                      const EntryStatus& source);
    // The rest of the decision, for a source DecideBySource let through.
    static CopyDecision DecideByTarget(const RunOptions& options, const EntryStatus& source,
                                       const EntryStatus& target, std::int64_t granularityNs = 1);
    // Whether the source is no newer than its copy: the same second or
    // earlier, or within the destination's granularity (at most 2 s).
    static bool IsNotNewer(const FileTime& source, const FileTime& copy, std::int64_t granularityNs);
    static bool NeedsTime(const RunOptions& options, const Selection& selection) {
        return options.newerOnly || selection.HasDateWindow();
    }

private:
    static CopyDecision Failed(int error);
};
