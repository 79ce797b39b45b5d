#pragma once

#include <string>

#include "app/MessageBoxBackend.h"
#include "app/RuntimeError.h"

namespace MsgStyle {
constexpr int Ok = 0;
constexpr int OkCancel = 1;
constexpr int YesNo = 4;
constexpr int Stop = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
// Added to a style: the second button (No, Cancel) is the default answer.
constexpr int DefaultButton2 = 256;
}  // namespace MsgStyle

namespace MsgAnswer {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
}  // namespace MsgAnswer

// Installs the backend every message box goes through; nullptr restores the
// default one, which writes the box to standard error (with LF line ends) and answers with the
// default button of its style (the first, or the second with DefaultButton2). Returns the backend that was installed before.
MessageBoxBackend* SetMessageBoxBackend(MessageBoxBackend* backend);

// The pending runtime error, as a handler leaves it for ShowRuntimeError.
void SetPendingError(const RuntimeError& error);
void ClearPendingError();
bool HasPendingError();

extern const char* const RuntimeErrorTitle;

// An error as its box shows it: number, blank, description, CR, source.
std::string RuntimeErrorText(const RuntimeError& error);

// Shows the pending error (number, blank, description, CR, source) under
// RuntimeErrorTitle with style 16 and clears it.
void ShowRuntimeError();
// Records the error as pending and shows it.
void ShowRuntimeError(const RuntimeError& error);

// The answer of the button that Enter presses in a box of that style.
int DefaultAnswer(int style);

int ShowMessage(int style, const std::string& prompt, const std::string& title);
bool AskConfirm(int style, const std::string& prompt, const std::string& title);
