#include "startup/CommandObserver.h"

#include "app/mdl_ErrorFunction.h"

std::string CommandObserver::BoxText(const std::string& title, const std::string& prompt) {
    return (title.empty() ? std::string() : "[" + title + "] ") + prompt;
}

// The run asks once a stop was requested, which is the answer.
bool CommandObserver::ConfirmAbort() {
    Say(BoxText(RunQuestion::AbortTitle, RunQuestion::Abort));
    return stopRequested_();
}

// A stop request is no reason to delete for good.
bool CommandObserver::ConfirmDeleteForGood() {
    Say(BoxText(RunQuestion::DeleteTitle, RunQuestion::DeleteForGood));
    return false;
}

void CommandObserver::ShowError(const RuntimeError& error) { Say(BoxText(RuntimeErrorTitle, RuntimeErrorText(error))); }

void CommandObserver::Say(const std::string& text) {
    if (showsLine_) line_.End();
    say_(text);
}
