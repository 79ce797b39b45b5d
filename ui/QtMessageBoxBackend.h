#pragma once

#include <QMessageBox>

#include "app/MessageBoxBackend.h"

// Message boxes over QMessageBox. A style number is a button set (0 OK,
// 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No,
// 5 Retry/Cancel) plus an icon (16 stop, 32 question, 48 exclamation,
// 64 information); the answer is the number of the button pressed.
class QtMessageBoxBackend : public MessageBoxBackend {
public:
    int Show(int style, const std::string& prompt, const std::string& title) override;

    // The application's title, used when a box has no title of its own.
    static const char* const ApplicationTitle;

    // Fills a box for the style, prompt and title without showing it.
    static void Configure(QMessageBox& box, int style, const std::string& prompt, const std::string& title);
    // The answer number of a standard button (0 for a button no style has).
    static int AnswerOf(QMessageBox::StandardButton button);
};
