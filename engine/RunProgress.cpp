#include "engine/RunProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Between the parts of the line: an ideographic space, as the window's other texts use.
const char* const Gap = "\u3000";

const char* const Units[] = {"B", "KB", "MB", "GB", "TB", "PB"};

// The unit a figure of `bytes` is best read in (1024 to the next one).
int UnitFor(std::uint64_t bytes) {
    int unit = 0;
    for (double value = static_cast<double>(bytes); value >= 1024 && unit < 5; value /= 1024) ++unit;
    return unit;
}

// `bytes` in the unit `unit`, without the unit's name: whole bytes, one decimal above.
std::string InUnit(std::uint64_t bytes, int unit) {
    if (unit == 0) return std::to_string(bytes);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / std::pow(1024.0, unit));
    return text;
}

std::string BytesText(std::uint64_t bytes) {
    const int unit = UnitFor(bytes);
    return InUnit(bytes, unit) + " " + Units[unit];
}

// The share of the run done: by bytes where their total is known and
// something is to be copied, by files otherwise.
double DoneShare(const RunFigures& f) {
    if (f.bytesTotalKnown && f.bytesTotal > 0) return std::min(1.0, double(f.bytesDone) / double(f.bytesTotal));
    if (f.filesTotal == 0) return 1.0;
    return std::min(1.0, double(f.filesDone) / double(f.filesTotal));
}

}  // namespace

void RunProgress::Start() {
    start_ = std::chrono::steady_clock::now();
    walked_ = settled_ = 0;
    walkEnded_ = false;
    handled_ = copying_ = written_ = sized_ = 0;
    stop_ = false;
}

RunFigures RunProgress::Read() const {
    RunFigures f;
    // Read before the files done: a file counted in neither would look settled.
    const std::uint64_t copying = copying_.load(std::memory_order_relaxed);
    f.filesDone = settled_ + handled_.load(std::memory_order_relaxed);
    f.bytesDone = written_.load(std::memory_order_relaxed);
    f.bytesTotal = sized_.load(std::memory_order_relaxed);
    f.filesTotalKnown = walkEnded_ || expectedFiles_ != 0;
    f.filesTotal = walkEnded_ ? walked_ : std::max(expectedFiles_, walked_);
    f.bytesTotalKnown = walkEnded_ && f.filesDone + copying >= walked_;
    // A source written during its copy is copied once more.
    f.bytesTotal = std::max(f.bytesTotal, f.bytesDone);
    f.filesDone = std::min(f.filesDone, std::max(f.filesTotal, walked_));
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    return f;
}

std::string RunProgress::CountText(std::uint64_t count) {
    std::string digits = std::to_string(count);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// Rounded, not rounded up: the figure is an estimate ("約") anyway.
std::string RunProgress::TimeLeftText(double seconds) {
    const long whole = std::lround(seconds);
    if (whole < 60) return "残り 約" + std::to_string(std::max(0L, whole)) + "秒";
    const long minutes = std::lround(seconds / 60);
    if (minutes < 60) return "残り 約" + std::to_string(minutes) + "分";
    std::string text = "残り 約" + std::to_string(minutes / 60) + "時間";
    if (minutes % 60 != 0) text += std::to_string(minutes % 60) + "分";
    return text;
}

std::string RunProgress::LineText(const RunFigures& f) {
    std::string line = CountText(f.filesDone);
    if (f.filesTotalKnown) line += " / " + CountText(f.filesTotal);
    line += " ﾌｧｲﾙ";
    line += Gap;
    if (f.bytesTotalKnown) {
        const int unit = UnitFor(f.bytesTotal);
        line += InUnit(f.bytesDone, unit) + " / " + InUnit(f.bytesTotal, unit) + " " + Units[unit];
    } else {
        line += BytesText(f.bytesDone);
    }
    line += Gap;
    const double share = DoneShare(f);
    if (f.filesTotalKnown && share > 0) {
        line += TimeLeftText(f.seconds * (1 - share) / share);
    } else {
        const double rate = f.seconds > 0 ? double(f.bytesDone) / f.seconds : 0;
        line += BytesText(static_cast<std::uint64_t>(rate)) + "/s";
    }
    return line;
}
