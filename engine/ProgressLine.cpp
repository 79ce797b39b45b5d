/*
 * Draws a run's figures over one terminal line; open_ marks a line still owed its line feed.
 */
#include "engine/ProgressLine.h"

#include "engine/RunProgress.h"

void ProgressLine::Follow(const RunProgress* progress) {
    if (!progress && progress_) {
        // Comes before progress_ is cleared, as Show draws nothing without it.
        Show();
        End();
    }
    progress_ = progress;
}

void ProgressLine::Update() {
    if (!progress_) return;
    // Once End has closed the line, the next update draws without waiting.
    if (open_ && std::chrono::steady_clock::now() - shown_ < Interval) return;
    Show();
}

void ProgressLine::Show() {
    if (!progress_) return;
    write_("\r" + RunProgress::LineText(progress_->Read()) + "\x1b[K");
    shown_ = std::chrono::steady_clock::now();
    open_ = true;
}

void ProgressLine::End() {
    if (!open_) return;
    open_ = false;
    write_("\n");
}
