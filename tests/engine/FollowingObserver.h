#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/RunObserver.h"
#include "engine/RunProgress.h"

namespace jobtest {

// An observer that follows a run as the window does: the run comes back to
// it while it waits for its workers; it asks for an abort once `abortWhen`
// holds for the figures, answers the abort question with `answerAbort`,
// and keeps what it saw and when.
class FollowingObserver : public RunObserver {
public:
    using Clock = std::chrono::steady_clock;

    std::function<bool(const RunFigures&)> abortWhen;
    bool answerAbort = true;

    bool ShowsEachPath() const override { return false; }
    void ShowProgress(const std::string&) override { Look(); }
    bool AbortRequested() override { return requested; }
    bool ConfirmAbort() override {
        questions.push_back(Clock::now());
        if (progress) atQuestion = progress->Read();
        return answerAbort;
    }
    bool ConfirmDeleteForGood() override { return false; }
    void ShowError(const RuntimeError&) override { ++errors; }
    void Follow(const RunProgress* followed) override {
        if (!followed && progress) last = progress->Read();
        progress = followed;
    }
    bool FollowsWhileWaiting() const override { return true; }
    void WhileWaiting() override {
        ++waits;
        Look();
    }

    bool requested = false;
    Clock::time_point requestedAt{};
    std::vector<Clock::time_point> questions;
    RunFigures atQuestion, last;
    int waits = 0;
    int errors = 0;
    const RunProgress* progress = nullptr;

private:
    void Look() {
        if (!progress || requested || !abortWhen || !abortWhen(progress->Read())) return;
        requested = true;
        requestedAt = Clock::now();
    }
};

}  // namespace jobtest
