/*
 * Reads typed dates and times, checks them against the calendar and writes them back as text or as
 * a sortable number. Parse moves one position through the text, each reader starting where the
 * last one stopped, and hands out a result only once the whole text is accepted. Normalised builds
 * on Parse, while Key and General format the fields they are given unchecked.
 */
#include "engine/StampText.h"

#include <algorithm>
#include <cstdio>

namespace {

// Reads digits at `pos` into `value`; false when there are none.
bool ReadNumber(const std::string& text, std::size_t& pos, int& value) {
    // Nine digits at most, so the value fits an int; a tenth stays unread and stops the parse at
    // the next separator.
    const std::size_t start = pos;
    long long v = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9) {
        v = v * 10 + (text[pos] - '0');
        ++pos;
    }
    value = static_cast<int>(v);
    return pos > start;
}

bool ReadSeparator(const std::string& text, std::size_t& pos, char separator) {
    if (pos >= text.size() || text[pos] != separator) return false;
    ++pos;
    return true;
}

// `month` must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

bool ReadDate(const std::string& text, std::size_t& pos, LocalDateTime& t) {
    return ReadNumber(text, pos, t.year) && ReadSeparator(text, pos, '/') && ReadNumber(text, pos, t.month) &&
           ReadSeparator(text, pos, '/') && ReadNumber(text, pos, t.day);
}

bool ReadClock(const std::string& text, std::size_t& pos, LocalDateTime& t) {
    if (!ReadNumber(text, pos, t.hour) || !ReadSeparator(text, pos, ':') || !ReadNumber(text, pos, t.minute)) {
        return false;
    }
    // Seconds may be missing, but a second colon must have digits after it: "9:05" passes, "9:05:"
    // does not.
    if (ReadSeparator(text, pos, ':') && !ReadNumber(text, pos, t.second)) return false;
    return text.find_first_not_of(' ', pos) == std::string::npos;
}

bool IsReal(const LocalDateTime& t) {
    // The month is checked before DaysInMonth uses it. The clock fields need no lower bound, since
    // ReadNumber takes no sign.
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

}  // namespace

bool StampText::Parse(const std::string& text, LocalDateTime& out) {
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string::npos) return false;
    LocalDateTime t;
    if (!ReadDate(text, pos, t)) return false;
    // With nothing but blanks left the search gives npos; min turns that into the text's end, so a
    // date alone skips the clock.
    pos = std::min(text.find_first_not_of(' ', pos), text.size());
    if (pos < text.size() && !ReadClock(text, pos, t)) return false;
    if (!IsReal(t)) return false;
    out = t;
    return true;
}

// "2024/5/1 9:5:7" becomes "2024/05/01 09:05:07".
std::string StampText::Normalised(const std::string& text) {
    LocalDateTime t;
    if (!Parse(text, t)) return {};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buffer;
}

std::int64_t StampText::Key(const LocalDateTime& t) {
    // Each step shifts by two decimal digits, so later fields never outweigh earlier ones:
    // 2024/05/01 09:05:07 gives 20240501090507, which needs 64 bits.
    return ((((static_cast<std::int64_t>(t.year) * 100 + t.month) * 100 + t.day) * 100 + t.hour) * 100 + t.minute) *
               100 +
           t.second;
}

std::string StampText::General(const LocalDateTime& t) {
    char buffer[40];
    if (t.hour == 0 && t.minute == 0 && t.second == 0) {
        std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", t.year, t.month, t.day);
    } else {
        // The hour is not padded here, unlike in Normalised: 9:05:07, not 09:05:07.
        std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
    }
    return buffer;
}
