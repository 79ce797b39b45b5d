#include "engine/RunOptions.h"

#include <algorithm>

#include "app/TextCase.h"
#include "app/mdlFileControl.h"

namespace {

bool IsAllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number written in a pattern such as "0000/00/00": zero-filled to
// the pattern's digit count, the separator before the last two pairs of
// digits; blanks around the digits do not count. Any other text comes back
// unchanged.
std::string FormatInPairs(const std::string& typed, std::size_t digits, char separator) {
    const std::string text = TrimBlanks(typed);
    if (!IsAllDigits(text)) return typed;
    std::string number = text.substr(std::min(text.find_first_not_of('0'), text.size()));
    if (number.size() < digits) number.insert(0, digits - number.size(), '0');
    number.insert(number.size() - 2, 1, separator);
    number.insert(number.size() - 5, 1, separator);
    return number;
}

}  // namespace

std::optional<std::string> RunOptions::DateBoundText(const std::string& date, const std::string& time) {
    if (date.empty()) return std::nullopt;
    return FormatInPairs(date, 8, '/') + " " + (time.empty() ? std::string() : FormatInPairs(time, 6, ':'));
}

void RunOptions::AddOnce(std::vector<std::string>& list, const std::string& item) {
    if (item.empty()) return;
    const std::string folded = LowerCaseText(item);
    const bool present =
        std::any_of(list.begin(), list.end(), [&folded](const std::string& e) { return LowerCaseText(e) == folded; });
    if (!present) list.push_back(item);
}
