#pragma once

#include <string>

#include <QElapsedTimer>

#include "engine/FaceObserver.h"
#include "engine/RunObserver.h"

class ProgressTextBox;
class QtProgressTextBox;

// What a run of the main window tells and asks. The run reports every path
// it reaches, thousands a second: the newest one goes to the message line
// and the event loop runs at most once an interval, which keeps a click on
// the abort button well within a frame. The questions are message boxes,
// except the abort question while the window closes, which is answered yes
// so that the run ends at its next folder and the window can close.
// Beside the path, the run's figures go to their own box at most ten times
// a second; while the run waits for its workers (a large file) it comes
// back here as often, so the figures move and the abort button works.
class WindowObserver final : public RunObserver {
public:
    WindowObserver(QtProgressTextBox& line, int intervalMicroseconds, ProgressTextBox* figures = nullptr);
    // The last path reaches the line.
    ~WindowObserver() override;
    WindowObserver(const WindowObserver&) = delete;
    WindowObserver& operator=(const WindowObserver&) = delete;

    // Each job of a run (a preview, then the copy) starts with no abort asked for.
    void StartJob() {
        abortRequested_ = false;
        abortRequests_ = 0;
    }
    // The abort button: the copies under way are dropped at once and the
    // job asks; after a No it asks again at every folder, and a click more
    // drops the copies under way again.
    void RequestAbort() {
        abortRequested_ = true;
        ++abortRequests_;
    }
    void AnswerAbortWhileClosing() { closing_ = true; }
    // Puts the newest path into the line now.
    void Deliver();

    bool ShowsEachPath() const override { return true; }
    void ShowProgress(const std::string& path) override;
    bool AbortRequested() override { return abortRequested_; }
    unsigned AbortRequests() override { return abortRequests_; }
    void Follow(const RunProgress* progress) override;
    bool FollowsWhileWaiting() const override { return true; }
    void WhileWaiting() override;
    bool ConfirmAbort() override;
    bool ConfirmDeleteForGood() override;
    void ShowError(const RuntimeError& error) override;

private:
    void LetEventsThrough();
    void ShowFigures(bool now);

    QtProgressTextBox& line_;
    const qint64 intervalNanoseconds_;
    std::string pending_;  // the shown text, in a buffer kept for every file
    bool hasPending_ = false;
    QElapsedTimer sinceEvents_;
    bool abortRequested_ = false;
    unsigned abortRequests_ = 0;
    bool closing_ = false;
    ProgressTextBox* figures_;
    const RunProgress* progress_ = nullptr;
    QElapsedTimer sinceFigures_;
    // Asks the questions and shows the errors as the job's own observer does.
    FaceObserver boxes_{abortRequested_};
};
