/*
 * Filters the window's events and runs the callback on each show or activation, then lets the
 * event continue. The window, as parent, owns the watcher.
 */
#include "ui/ActivationWatcher.h"

#include <QEvent>
#include <QWidget>

ActivationWatcher::ActivationWatcher(QWidget* window, std::function<void()> onActivate)
    : QObject(window), onActivate_(std::move(onActivate)) {
    window->installEventFilter(this);
}

bool ActivationWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) {
        if (onActivate_) onActivate_();
    }
    return QObject::eventFilter(watched, event);
}
