/*
 * Keeps one process-wide pending error and one current backend, and sends every message box
 * through that backend. A runtime error is recorded first, then turned into text, shown and
 * cleared. Neither global has a lock, so calls must come from one thread at a time.
 */
#include "app/mdl_ErrorFunction.h"

#include <iostream>
#include <optional>

#include "app/mdlFileControl.h"

namespace {

class StderrBackend : public MessageBoxBackend {
public:
    int Show(int style, const std::string& prompt, const std::string& title) override {
        std::cerr << "[" << title << "] " << ToLineFeeds(prompt) << "\n";
        return DefaultAnswer(style);
    }
};

StderrBackend g_stderrBackend;
MessageBoxBackend* g_backend = &g_stderrBackend;
std::optional<RuntimeError> g_pending;

}  // namespace

const char* const RuntimeErrorTitle = "Runtime Error";

MessageBoxBackend* SetMessageBoxBackend(MessageBoxBackend* backend) {
    MessageBoxBackend* previous = g_backend;
    // Never left null, so Show is called without a check. The backend is borrowed and must live as
    // long as it stays installed.
    g_backend = backend ? backend : &g_stderrBackend;
    return previous;
}

void SetPendingError(const RuntimeError& error) { g_pending = error; }
void ClearPendingError() { g_pending.reset(); }
bool HasPendingError() { return g_pending.has_value(); }

std::string RuntimeErrorText(const RuntimeError& error) {
    return std::to_string(error.Number()) + " " + error.Description() + "\r" + error.Source();
}

void ShowRuntimeError() {
    // With nothing pending the box still appears, with number 0 and no description or source.
    const std::string text = g_pending ? RuntimeErrorText(*g_pending) : std::string("0 \r");
    g_backend->Show(MsgStyle::Ok + MsgStyle::Stop, text, RuntimeErrorTitle);
    ClearPendingError();
}

void ShowRuntimeError(const RuntimeError& error) {
    SetPendingError(error);
    ShowRuntimeError();
}

int DefaultAnswer(int style) {
    const bool second = (style & MsgStyle::DefaultButton2) != 0;
    // The low three bits hold the button set: 4 + 32 + 256 = 292, 292 & 7 = 4 is YesNo, and the
    // 256 bit makes the answer No.
    switch (style & 7) {
    case MsgStyle::YesNo: return second ? MsgAnswer::No : MsgAnswer::Yes;
    case MsgStyle::OkCancel: return second ? MsgAnswer::Cancel : MsgAnswer::Ok;
    default: return MsgAnswer::Ok;
    }
}

int ShowMessage(int style, const std::string& prompt, const std::string& title) {
    return g_backend->Show(style, prompt, title);
}

bool AskConfirm(int style, const std::string& prompt, const std::string& title) {
    int answer = ShowMessage(style, prompt, title);
    return answer == MsgAnswer::Yes || answer == MsgAnswer::Ok;
}
