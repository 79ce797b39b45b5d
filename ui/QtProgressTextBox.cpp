/*
 * Keeps only the newest text in pending_ and writes it at once when a frame has passed since the
 * last write, otherwise when the single-shot timer fires.
 */
#include "ui/QtProgressTextBox.h"

#include <QCoreApplication>

#include "ui/mdl_Toolkit.h"

QtProgressTextBox::QtProgressTextBox(QLineEdit* box) : box_(box) {
    flushTimer_.setSingleShot(true);
    // The interval is read here once, while SetText reads the frame length on every call.
    flushTimer_.setInterval(frameMilliseconds_);
    QObject::connect(&flushTimer_, &QTimer::timeout, [this] { Flush(); });
}

QtProgressTextBox::~QtProgressTextBox() { Flush(); }

void QtProgressTextBox::SetText(const std::string& text) {
    pending_ = ToQ(text);
    hasPending_ = true;
    // The clock is invalid until the first Flush, so the first text shows immediately.
    if (!sinceShown_.isValid() || sinceShown_.elapsed() >= frameMilliseconds_) {
        Flush();
    } else if (!flushTimer_.isActive()) {
        flushTimer_.start();
    }
}

void QtProgressTextBox::ProcessPendingEvents() { QCoreApplication::processEvents(); }

void QtProgressTextBox::Flush() {
    flushTimer_.stop();
    if (!hasPending_) return;
    hasPending_ = false;
    sinceShown_.start();
    if (box_) box_->setText(pending_);
}
