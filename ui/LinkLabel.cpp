/*
 * Turns a label into something that can be clicked by mouse or keyboard and reports the raw button
 * events as signals too. Mouse handlers track a left press in pressedInside_, and the key handler
 * emits the same pressed, released, clicked sequence, so a receiver need not tell the two apart.
 */
#include "ui/LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

// Without tracking, moves would arrive only while a button is held.
LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) { setMouseTracking(true); }

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setMouseTracking(true); }

void LinkLabel::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved(event->buttons(), event->modifiers());
    QLabel::mouseMoveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedInside_ = true;
    emit mousePressed(event->button(), event->modifiers());
    // Accepting keeps the press from passing on to the parent widget.
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the next line clears the flag. A left press dragged off the label and released
    // there emits mouseReleased but no clicked.
    const bool wasPressed = pressedInside_ && event->button() == Qt::LeftButton;
    if (event->button() == Qt::LeftButton) pressedInside_ = false;
    emit mouseReleased(event->button(), event->modifiers());
    // A click is a press and a release of the left button over the label.
    if (wasPressed && rect().contains(event->position().toPoint())) emit clicked();
    event->accept();
}

void LinkLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Qt sends a double click in place of the second press, so the flag is set here and the
        // second release emits clicked again.
        pressedInside_ = true;
        emit doubleClicked();
    }
    event->accept();
}

void LinkLabel::SetKeyboardReachable(bool reachable) {
    setFocusPolicy(reachable ? Qt::TabFocus : Qt::NoFocus);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Auto-repeat is passed on, so a held key clicks once.
    if (focusPolicy() == Qt::NoFocus || event->isAutoRepeat() ||
        (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)) {
        QLabel::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    emit mousePressed(Qt::LeftButton, modifiers);
    emit mouseReleased(Qt::LeftButton, modifiers);
    emit clicked();
    event->accept();
}

void LinkLabel::paintEvent(QPaintEvent* event) {
    // The label paints first, so the focus frame ends up on top.
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect();
    option.backgroundColor = palette().color(backgroundRole());
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
