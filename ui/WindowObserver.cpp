/*
 * Passes a run's progress to the window without slowing the run. The newest path overwrites
 * pending_ until LetEventsThrough puts it into the line, refreshes the figures and runs the event
 * loop. Two timers, one for events and one for figures, set the pace, and the questions and errors
 * go on to boxes_.
 */
#include "ui/WindowObserver.h"

#include <QCoreApplication>

#include "app/mdlFileControl.h"
#include "engine/RunProgress.h"
#include "ui/QtProgressTextBox.h"

namespace {

// Ten updates of the figures a second at most.
constexpr qint64 FiguresIntervalMilliseconds = 100;

}  // namespace

// Widened before multiplying: 3,000,000 microseconds would overflow a 32-bit int as nanoseconds.
WindowObserver::WindowObserver(QtProgressTextBox& line, int intervalMicroseconds, ProgressTextBox* figures)
    : line_(line), intervalNanoseconds_(qint64(intervalMicroseconds) * 1000), figures_(figures) {}

WindowObserver::~WindowObserver() { Deliver(); }

void WindowObserver::ShowProgress(const std::string& path) {
    ShownTextInto(pending_, path);
    hasPending_ = true;
    if (sinceEvents_.isValid() && sinceEvents_.nsecsElapsed() < intervalNanoseconds_) return;
    LetEventsThrough();
}

void WindowObserver::WhileWaiting() { LetEventsThrough(); }

void WindowObserver::LetEventsThrough() {
    Deliver();
    ShowFigures(false);
    QCoreApplication::processEvents();
    // Started after the handlers return, so a slow handler doesn't use up the next interval.
    sinceEvents_.start();
}

// The run's last figures stay in the box once it is over.
void WindowObserver::Follow(const RunProgress* progress) {
    // Must run before progress_ is replaced, since ShowFigures reads the old run's figures through
    // it.
    if (!progress) ShowFigures(true);
    progress_ = progress;
    sinceFigures_.invalidate();
}

void WindowObserver::ShowFigures(bool now) {
    if (!figures_ || !progress_) return;
    if (!now && sinceFigures_.isValid() && sinceFigures_.elapsed() < FiguresIntervalMilliseconds) return;
    figures_->SetText(RunProgress::LineText(progress_->Read()));
    sinceFigures_.start();
}

void WindowObserver::Deliver() {
    if (!hasPending_) return;
    hasPending_ = false;
    line_.SetText(pending_);
}

bool WindowObserver::ConfirmAbort() { return closing_ || boxes_.ConfirmAbort(); }

bool WindowObserver::ConfirmDeleteForGood() { return boxes_.ConfirmDeleteForGood(); }

void WindowObserver::ShowError(const RuntimeError& error) { boxes_.ShowError(error); }
