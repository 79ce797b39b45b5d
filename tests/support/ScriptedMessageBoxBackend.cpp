/*
 * Takes the place of the current message box backend while it lives and records each box before
 * answering it. Nested objects must be destroyed in reverse order.
 */
#include "support/ScriptedMessageBoxBackend.h"

#include "app/mdl_ErrorFunction.h"

ScriptedMessageBoxBackend::ScriptedMessageBoxBackend() : previous_(SetMessageBoxBackend(this)) {}

ScriptedMessageBoxBackend::~ScriptedMessageBoxBackend() { SetMessageBoxBackend(previous_); }

int ScriptedMessageBoxBackend::Show(int style, const std::string& prompt, const std::string& title) {
    boxes_.push_back(Box{style, prompt, title});
    if (!answers_.empty()) {
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    return DefaultAnswer(style);
}
