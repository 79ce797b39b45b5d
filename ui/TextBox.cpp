/*
 * A line edit that also reports double clicks, focus and keys as signals, and can take drops as
 * files instead of text.
 */
#include "ui/TextBox.h"

#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {}

void TextBox::SetAcceptsFileDrops(bool accepts) {
    acceptsFileDrops_ = accepts;
    // Switching off only clears the flag; drops are still accepted but go to QLineEdit's own
    // handling.
    if (accepts) setAcceptDrops(true);
}

void TextBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

void TextBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    emit focusGained();
}

void TextBox::keyPressEvent(QKeyEvent* event) {
    // Sent before the base class handles the key, so a receiver still sees the old text.
    emit keyDown(event->key(), event->modifiers());
    QLineEdit::keyPressEvent(event);
}

void TextBox::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptsFileDrops_) return QLineEdit::dragEnterEvent(event);
    event->acceptProposedAction();
}

void TextBox::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptsFileDrops_) return QLineEdit::dragMoveEvent(event);
    event->acceptProposedAction();
}

void TextBox::dropEvent(QDropEvent* event) {
    if (!acceptsFileDrops_) return QLineEdit::dropEvent(event);
    event->acceptProposedAction();
    // The data belongs to the drag, so receivers must read it during the signal and not keep the
    // pointer.
    emit filesDropped(event->mimeData());
}
