#pragma once

#include <QPoint>

class QWidget;

// Window positions on a real desktop, where a window manager frames the
// windows and may place a new one as it likes.
class ScreenPlacement {
public:
    // Moves a dialog that is about to be shown so that its frame's top left
    // corner is `frameTopLeft`, or as near to it as keeps the whole frame on
    // the available part of the owner's screen: moved left or up when it would
    // not fit, never past the top or left edge. The dialog's frame is taken to
    // be as wide as the owner's.
    static void PlaceDialog(QWidget* dialog, QPoint frameTopLeft, const QWidget* owner);

    // Centres the dialog's frame over the owner's frame, kept on the owner's
    // screen as PlaceDialog keeps it: now, from the frame the owner has, and
    // again once the dialog is shown and framed, from its own frame (a box
    // takes its final size only when shown). Without an owner nothing moves.
    static void CentreOver(QWidget* dialog, const QWidget* owner);

    // Shows the window in front, restored when it was minimised, and gives
    // it the focus (or to its dialog in front).
    static void BringToFront(QWidget* window);

    // Moves the window's frame to the top left corner of the screen now and,
    // once a window manager has framed the window, again: a window manager
    // may place a new window by its own rule and override a position given
    // before the window was mapped. Without a window manager (no frame within
    // about a second) the first move stays.
    static void MoveToTopLeft(QWidget* window);
};
