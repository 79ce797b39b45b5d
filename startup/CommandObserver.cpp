#include "startup/CommandObserver.h"

#include "app/mdl_ErrorFunction.h"

std::string CommandObserver::BoxText(const std::string& title, const std::string& prompt) {
    return (title.empty() ? std::string() : "[" + title + "] ") + prompt;
}

// The run asks once a stop was requested, which is the answer.
bool CommandObserver::ConfirmAbort() {
    say_(BoxText(RunQuestion::AbortTitle, RunQuestion::Abort));
    return stopRequested_();
}

// A stop request is no reason to delete for good.
bool CommandObserver::ConfirmDeleteForGood() {
    say_(BoxText(RunQuestion::DeleteTitle, RunQuestion::DeleteForGood));
    return false;
}

void CommandObserver::ShowError(const RuntimeError& error) { say_(BoxText(RuntimeErrorTitle, RuntimeErrorText(error))); }
