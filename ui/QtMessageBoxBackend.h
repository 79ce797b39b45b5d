#pragma once

#include <QMessageBox>
#include <QPointer>

#include "app/MessageBoxBackend.h"

// Message boxes over QMessageBox. A style number is a button set (0 OK,
// 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No,
// 5 Retry/Cancel) plus an icon (16 stop, 32 question, 48 exclamation,
// 64 information); the answer is the number of the button pressed.
// A box opens centred over the window it belongs to: the dialog in front
// when one is open, otherwise the main window (never the middle of the
// screen because no window of the program has the focus just then).
class QtMessageBoxBackend : public MessageBoxBackend {
public:
    int Show(int style, const std::string& prompt, const std::string& title) override;

    // The main window, over which boxes open when no dialog is in front.
    void SetOwner(QWidget* owner) { owner_ = owner; }
    // The window a box shown now belongs to.
    QWidget* OwnerOfNextBox() const;

    // The application's title, used when a box has no title of its own.
    static const char* const ApplicationTitle;

    // Fills a box for the style, prompt and title without showing it.
    static void Configure(QMessageBox& box, int style, const std::string& prompt, const std::string& title);
    // The answer number of a standard button (0 for a button no style has).
    static int AnswerOf(QMessageBox::StandardButton button);

private:
    QPointer<QWidget> owner_;
};
