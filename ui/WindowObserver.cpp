#include "ui/WindowObserver.h"

#include <QCoreApplication>

#include "app/mdlFileControl.h"
#include "ui/QtProgressTextBox.h"

WindowObserver::WindowObserver(QtProgressTextBox& line, int intervalMicroseconds)
    : line_(line), intervalNanoseconds_(qint64(intervalMicroseconds) * 1000) {}

WindowObserver::~WindowObserver() { Deliver(); }

void WindowObserver::ShowProgress(const std::string& path) {
    ShownTextInto(pending_, path);
    hasPending_ = true;
    if (sinceEvents_.isValid() && sinceEvents_.nsecsElapsed() < intervalNanoseconds_) return;
    Deliver();
    QCoreApplication::processEvents();
    sinceEvents_.start();
}

void WindowObserver::Deliver() {
    if (!hasPending_) return;
    hasPending_ = false;
    line_.SetText(pending_);
}

bool WindowObserver::ConfirmAbort() { return closing_ || boxes_.ConfirmAbort(); }

bool WindowObserver::ConfirmDeleteForGood() { return boxes_.ConfirmDeleteForGood(); }

void WindowObserver::ShowError(const RuntimeError& error) { boxes_.ShowError(error); }
