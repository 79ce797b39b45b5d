#pragma once

#include "engine/RunOptions.h"
#include "engine/RunTypes.h"
#include "engine/Selection.h"

// The check of one selected file on whichever thread runs it: the date
// window as a run applies it, then the file compared byte for byte with its
// copy. Reads only, and touches nothing but the outcome.
class ContentCheck {
public:
    ContentCheck(const RunOptions& options, const Selection& selection) : options_(options), selection_(selection) {}

    // Leaves in the outcome's result: NotSelected (outside the date window),
    // Same, Differs, Missing, or Failed with the reason (the copy's side
    // says so in `result.line`).
    void Run(FileOutcome& outcome) const;

private:
    const RunOptions& options_;
    const Selection& selection_;
};
