/*
 * Decides what a run does with one file from statuses already read, first by the source alone,
 * then by the source against its destination. The order of the tests sets which verdict wins: not
 * newer comes before listing, and listing before a refusal to overwrite. What passes them all
 * keeps the default verdict, Copy.
 */
#include "engine/CopyDecision.h"

#include <algorithm>
#include <cerrno>

#include "app/FolderHandle.h"
#include "engine/Listing.h"

CopyDecision CopyDecision::Failed(int error) {
    CopyDecision decision;
    decision.verdict = Verdict::Failed;
    decision.error = error;
    return decision;
}

std::optional<CopyDecision> CopyDecision::DecideBySource(const RunOptions& options, const Selection& selection,
                                                         const EntryStatus& source) {
    if (!selection.IsInDateWindow(source)) {
        CopyDecision decision;
        decision.verdict = Verdict::NotSelected;
        return decision;
    }
    // When no times are compared, a source of another kind passes here. An error of 0 becomes
    // ENOENT, so the failure has a reason.
    if (NeedsTime(options, selection) && !Listing::IsCopiedAsFile(source.kind)) {
        return Failed(source.error ? source.error : ENOENT);
    }
    return std::nullopt;
}

CopyDecision CopyDecision::Decide(const RunOptions& options, const Selection& selection, const EntryStatus& source,
                                  const EntryStatus& target, std::int64_t granularityNs) {
    if (auto bySource = DecideBySource(options, selection, source)) return *bySource;
    return DecideByTarget(options, source, target, granularityNs);
}

bool CopyDecision::IsNotNewer(const FileTime& source, const FileTime& copy, std::int64_t granularityNs) {
    if (source.seconds <= copy.seconds) return true;
    // FAT keeps times to 2 s, exFAT and network shares to whole seconds: a
    // copy made of an unchanged file lies that much behind it.
    constexpr std::int64_t Most = 2'000'000'000;
    const std::int64_t window = std::min(granularityNs, Most);
    if (window <= 1) return false;
    const std::int64_t seconds = source.seconds - copy.seconds;
    // Three seconds or more exceed the 2 s cap whatever the nanoseconds, and stopping here keeps
    // the product below small.
    if (seconds > 2) return false;
    // With a window of 2 s, a source at 11.5 s and a copy at 10.0 s differ by 1.5 s: not newer. A
    // difference of exactly 2 s is newer.
    const std::int64_t difference = seconds * 1'000'000'000 + (source.nanoseconds - copy.nanoseconds);
    return difference < window;
}

CopyDecision CopyDecision::DecideByTarget(const RunOptions& options, const EntryStatus& source,
                                          const EntryStatus& target, std::int64_t granularityNs) {
    if (target.kind == EntryKind::Unknown || target.target == EntryKind::Unknown) {
        return Failed(target.error ? target.error : EIO);
    }
    CopyDecision decision;
    // A node stands for a copy only of a node: a file meets one as the
    // system entry it cannot replace.
    const bool comparable = Listing::IsCopiedAsFile(target.kind) &&
                            (target.kind != EntryKind::System || source.kind == EntryKind::System);
    if (options.newerOnly && comparable && IsNotNewer(source.modified, target.modified, granularityNs)) {
        decision.verdict = Verdict::NotNewer;
        return decision;
    }
    decision.target = target;
    // Only a real file's mode is changed, never that of a link's target.
    if (!options.skipReadOnly && target.kind == EntryKind::File && target.IsReadOnly()) {
        decision.makeWritable = true;
        // Changes only the status held in the decision, so that CopyRefusal below judges the copy
        // as it will be once writable.
        decision.target.mode |= 0200;
    }
    if (options.listOnly) {
        decision.verdict = Verdict::List;
        return decision;
    }
    if (const int error = FolderHandle::CopyRefusal(decision.target, source.kind)) {
        CopyDecision failed = Failed(error);
        // Failed starts from default values, so the flag must be carried over; the target is not.
        failed.makeWritable = decision.makeWritable;
        return failed;
    }
    return decision;
}
