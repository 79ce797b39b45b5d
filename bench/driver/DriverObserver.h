#pragma once

#include <cstdio>
#include <string>

#include "engine/ProgressLine.h"
#include "engine/RunObserver.h"

// What a driver run tells and asks: nothing while it runs but, asked for,
// the figures line (rewritten in place on `errors`); no question is asked.
// No abort comes, and a removal no trash can take is not deleted for good
// (the report names it). An error that ends the run goes to `errors`
// (standard error), as the report lists it anyway.
class DriverObserver final : public RunObserver {
public:
    explicit DriverObserver(std::FILE* errors, bool showLine = false);

    bool ShowsEachPath() const override { return false; }
    void ShowProgress(const std::string&) override { WhileWaiting(); }
    void Follow(const RunProgress* progress) override {
        if (showsLine_) line_.Follow(progress);
    }
    bool FollowsWhileWaiting() const override { return showsLine_; }
    void WhileWaiting() override {
        if (showsLine_) line_.Update();
    }
    bool AbortRequested() override { return false; }
    bool ConfirmAbort() override { return false; }
    bool ConfirmDeleteForGood() override { return false; }
    void ShowError(const RuntimeError& error) override;

private:
    std::FILE* errors_;
    bool showsLine_;
    ProgressLine line_;
};
