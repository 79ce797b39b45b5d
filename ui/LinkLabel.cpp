#include "ui/LinkLabel.h"

#include <QMouseEvent>

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) { setMouseTracking(true); }

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setMouseTracking(true); }

void LinkLabel::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved(event->buttons(), event->modifiers());
    QLabel::mouseMoveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedInside_ = true;
    emit mousePressed(event->button(), event->modifiers());
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressedInside_ && event->button() == Qt::LeftButton;
    if (event->button() == Qt::LeftButton) pressedInside_ = false;
    emit mouseReleased(event->button(), event->modifiers());
    // A click is a press and a release of the left button over the label.
    if (wasPressed && rect().contains(event->position().toPoint())) emit clicked();
    event->accept();
}

void LinkLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressedInside_ = true;
        emit doubleClicked();
    }
    event->accept();
}
