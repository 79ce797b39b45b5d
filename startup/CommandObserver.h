#pragma once

#include <functional>
#include <string>

#include "engine/ProgressLine.h"
#include "engine/RunObserver.h"

// What a run of the command mode tells and asks, with no one to ask: no path
// is shown; a stop requested by a signal is the abort request and is
// confirmed, and reaches the copies under way at once (the run follows the
// flag while it waits); the delete-for-good question is answered No, so a
// removal no trash can take is left undone and reported; questions and
// errors are written out as "[title] text", as the console's message boxes
// write them. Given a `showLine`, the run's figures line is written there,
// rewritten in place.
class CommandObserver final : public RunObserver {
public:
    // `stopRequested` tells whether a stop signal came; `say` writes one
    // message (standard error, in the program); `showLine`, when given,
    // writes the figures line's text as it is (standard error when it is a
    // terminal).
    CommandObserver(std::function<bool()> stopRequested, std::function<void(const std::string&)> say,
                    std::function<void(const std::string&)> showLine = {})
        : stopRequested_(std::move(stopRequested)), say_(std::move(say)), showsLine_(static_cast<bool>(showLine)),
          line_(std::move(showLine)) {}

    bool ShowsEachPath() const override { return false; }
    void ShowProgress(const std::string&) override { WhileWaiting(); }
    bool AbortRequested() override { return stopRequested_(); }
    void Follow(const RunProgress* progress) override {
        if (showsLine_) line_.Follow(progress);
    }
    bool FollowsWhileWaiting() const override { return true; }
    void WhileWaiting() override {
        if (showsLine_) line_.Update();
    }
    bool ConfirmAbort() override;
    bool ConfirmDeleteForGood() override;
    void ShowError(const RuntimeError& error) override;

    // A box as the console writes it.
    static std::string BoxText(const std::string& title, const std::string& prompt);

private:
    void Say(const std::string& text);

    std::function<bool()> stopRequested_;
    std::function<void(const std::string&)> say_;
    bool showsLine_;
    ProgressLine line_;
};
