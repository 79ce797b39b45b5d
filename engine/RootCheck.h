#pragma once

#include <string>

#include "engine/RunOptions.h"
#include "engine/RunTypes.h"

// The two folders of a run checked before anything is touched: brought into
// the one form every walked path is built from (absolute, no "." or "..", no
// trailing "/"), and refused where a run would copy a tree onto itself or
// into its own parent, in every mode. The run refuses by this check alone,
// and a caller that wants to refuse sooner asks the same check.
class RootCheck {
public:
    enum class Refusal {
        None,
        NoFolder,       // a folder is not given
        BadName,        // a folder's name cannot be made absolute
        SameFolder,     // both name one folder, however spelled
        SourceInside,   // the source lies inside the destination
        Unverifiable,   // whether it does cannot be found out
        SourceMissing,  // a mirror without its source would empty the destination (a check: find all equal)
        SourceUnknown,  // a mirror or a check whose source cannot be looked at
        DriveMissing,   // the destination's drive is not mounted on its mount folder
    };

    static RootCheck Of(const RunOptions& options);

    bool Refused() const { return refusal_ != Refusal::None; }
    Refusal Reason() const { return refusal_; }
    // The refusal as the run reports it; empty when not refused.
    const std::string& Text() const { return text_; }
    // The roots in their walked form, as far as the check got.
    const RunRoots& Roots() const { return roots_; }

private:
    void CheckSource(const RunOptions& options, const EntryStatus& from);
    void CheckDrive();
    void Refuse(Refusal refusal, const std::string& text);

    Refusal refusal_ = Refusal::None;
    std::string text_;
    RunRoots roots_;
};
