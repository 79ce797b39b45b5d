#pragma once

#include <functional>
#include <string>

#include "engine/RunObserver.h"

// What a run of the command mode tells and asks, with no one to ask: no path
// is shown; a stop requested by a signal is the abort request and is
// confirmed; the delete-for-good question is answered No, so a removal no
// trash can take is left undone and reported; questions and errors are
// written out as "[title] text", as the console's message boxes write them.
class CommandObserver final : public RunObserver {
public:
    // `stopRequested` tells whether a stop signal came; `say` writes one
    // message (standard error, in the program).
    CommandObserver(std::function<bool()> stopRequested, std::function<void(const std::string&)> say)
        : stopRequested_(std::move(stopRequested)), say_(std::move(say)) {}

    bool ShowsEachPath() const override { return false; }
    void ShowProgress(const std::string&) override {}
    bool AbortRequested() override { return stopRequested_(); }
    bool ConfirmAbort() override;
    bool ConfirmDeleteForGood() override;
    void ShowError(const RuntimeError& error) override;

    // A box as the console writes it.
    static std::string BoxText(const std::string& title, const std::string& prompt);

private:
    std::function<bool()> stopRequested_;
    std::function<void(const std::string&)> say_;
};
