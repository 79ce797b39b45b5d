#pragma once

#include <string>

#include <QElapsedTimer>

#include "engine/FaceObserver.h"
#include "engine/RunObserver.h"

class QtProgressTextBox;

// What a run of the main window tells and asks. The run reports every path
// it reaches, thousands a second: the newest one goes to the message line
// and the event loop runs at most once an interval, which keeps a click on
// the abort button well within a frame. The questions are message boxes,
// except the abort question while the window closes, which is answered yes
// so that the run ends at its next folder and the window can close.
class WindowObserver final : public RunObserver {
public:
    WindowObserver(QtProgressTextBox& line, int intervalMicroseconds);
    // The last path reaches the line.
    ~WindowObserver() override;
    WindowObserver(const WindowObserver&) = delete;
    WindowObserver& operator=(const WindowObserver&) = delete;

    // Each job of a run (a preview, then the copy) starts with no abort asked for.
    void StartJob() { abortRequested_ = false; }
    // The abort button: the job asks when it enters its next folder, and
    // again at every folder after a No.
    void RequestAbort() { abortRequested_ = true; }
    void AnswerAbortWhileClosing() { closing_ = true; }
    // Puts the newest path into the line now.
    void Deliver();

    bool ShowsEachPath() const override { return true; }
    void ShowProgress(const std::string& path) override;
    bool AbortRequested() override { return abortRequested_; }
    bool ConfirmAbort() override;
    bool ConfirmDeleteForGood() override;
    void ShowError(const RuntimeError& error) override;

private:
    QtProgressTextBox& line_;
    const qint64 intervalNanoseconds_;
    std::string pending_;  // the shown text, in a buffer kept for every file
    bool hasPending_ = false;
    QElapsedTimer sinceEvents_;
    bool abortRequested_ = false;
    bool closing_ = false;
    // Asks the questions and shows the errors as the job's own observer does.
    FaceObserver boxes_{abortRequested_};
};
