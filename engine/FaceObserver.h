#pragma once

#include <string>

#include "engine/RunObserver.h"

class ProgressTextBox;

// The observer of a run whose caller set none: what the job's own setters
// ask for (SetShowControl, setIsAbort), with the questions and errors going
// through the installed message-box backend.
class FaceObserver final : public RunObserver {
public:
    explicit FaceObserver(const bool& abortFlag) : abortFlag_(abortFlag) {}
    void SetControl(ProgressTextBox* control) {
        control_ = control;
        hasControl_ = true;
    }

    bool ShowsEachPath() const override { return hasControl_; }
    void ShowProgress(const std::string& path) override;
    bool AbortRequested() override { return abortFlag_; }
    // With a box the job lets events through while it waits for its
    // workers too, so setIsAbort reaches it inside a large file.
    bool FollowsWhileWaiting() const override { return hasControl_ && control_ != nullptr; }
    void WhileWaiting() override;
    bool ConfirmAbort() override;
    bool ConfirmDeleteForGood() override;
    void ShowError(const RuntimeError& error) override;

private:
    const bool& abortFlag_;
    bool hasControl_ = false;
    ProgressTextBox* control_ = nullptr;
    std::string shown_;  // the shown text, in a buffer kept for every file
};
