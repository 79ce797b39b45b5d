#pragma once

#include <chrono>
#include <functional>
#include <string>

class RunProgress;

// The figures line of a run on a terminal: rewritten in place ("\r", the
// rest of the old line cleared) at most ten times a second, and ended with
// a line feed when the run is over or before any other text is written.
class ProgressLine {
public:
    // `write` puts text out as it is (standard error, in the programs).
    explicit ProgressLine(std::function<void(const std::string&)> write) : write_(std::move(write)) {}

    // The run's figures to show; none: the last figures are shown and the
    // line is ended.
    void Follow(const RunProgress* progress);
    // Shows the figures when the last showing is a tenth of a second old.
    void Update();
    // Ends a line shown, so that a message starts on a line of its own.
    void End();

    static constexpr std::chrono::milliseconds Interval{100};

private:
    void Show();

    std::function<void(const std::string&)> write_;
    const RunProgress* progress_ = nullptr;
    std::chrono::steady_clock::time_point shown_{};
    bool open_ = false;
};
