#pragma once

#include <cstdio>
#include <string>

#include "engine/RunObserver.h"

// What a driver run tells and asks: nothing while it runs, and no question
// is asked. No abort comes, and a removal no trash can take is not deleted
// for good (the report names it). An error that ends the run goes to
// `errors` (standard error), as the report lists it anyway.
class DriverObserver final : public RunObserver {
public:
    explicit DriverObserver(std::FILE* errors) : errors_(errors) {}

    bool ShowsEachPath() const override { return false; }
    void ShowProgress(const std::string&) override {}
    bool AbortRequested() override { return false; }
    bool ConfirmAbort() override { return false; }
    bool ConfirmDeleteForGood() override { return false; }
    void ShowError(const RuntimeError& error) override;

private:
    std::FILE* errors_;
};
