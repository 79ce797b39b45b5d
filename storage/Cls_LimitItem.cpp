/*
 * Normalises filter texts on the way in and supplies defaults on the way out, so a stored date or
 * time may stay empty while its getter still returns one. The start date and both times are
 * zero-filled when set; the limit date is stored as given. Today's date comes through one source
 * shared by all records, so replacing it also changes what existing records with an empty limit
 * date return.
 */
#include "storage/Cls_LimitItem.h"

#include <ctime>

#include "app/mdlFileControl.h"

namespace {

std::string LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

// A function-local static is built on first use, so code that runs during another file's static
// initialisation still finds it constructed.
Cls_LimitItem::TodaySource& CurrentTodaySource() {
    static Cls_LimitItem::TodaySource source;
    return source;
}

// A text of digits only, blanks around them aside, is read as a whole number
// and written back with at least `width` digits ("93000" and " 93000 " ->
// "093000", "0093000" -> "093000"); any other text, the empty one and one of
// blanks only included, is kept as it is.
std::string ZeroFilled(const std::string& text, std::size_t width) {
    const std::string number = TrimBlanks(text);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return text;
    // With width 6, "0093000" has its first significant digit at index 2, leaving "93000", which
    // gets one zero; "000" has none, becomes "0" and ends as "000000". The size test below also
    // keeps the unsigned subtraction from wrapping.
    const auto firstSignificant = number.find_first_not_of('0');
    const std::string digits = firstSignificant == std::string::npos ? "0" : number.substr(firstSignificant);
    return digits.size() >= width ? digits : std::string(width - digits.size(), '0') + digits;
}

std::string OrDefault(const std::string& stored, const std::string& fallback) {
    return stored.empty() ? fallback : stored;
}

}  // namespace

Cls_LimitItem::TodaySource Cls_LimitItem::SetTodaySource(TodaySource source) {
    TodaySource previous = std::move(CurrentTodaySource());
    CurrentTodaySource() = std::move(source);
    return previous;
}

std::string Cls_LimitItem::TodayText() {
    const TodaySource& source = CurrentTodaySource();
    // Calling an empty std::function throws, hence the fallback to the local clock.
    return source ? source() : LocalToday();
}

Cls_LimitItem::Cls_LimitItem() { Clear(); }

void Cls_LimitItem::Clear() {
    title_.clear();
    startDate_.clear();
    startTime_.clear();
    limitDate_.clear();
    limitTime_.clear();
    directories_.clear();
    extensions_.clear();
    isDate_ = isSync_ = isLimitDir_ = isSubDir_ = isLimitExt_ = false;
}

std::string Cls_LimitItem::GetStartDate() const { return OrDefault(startDate_, "20000101"); }
void Cls_LimitItem::SetStartDate(const std::string& text) { startDate_ = ZeroFilled(text, 8); }

void Cls_LimitItem::SetStartDateToday(bool isToday) {
    // False leaves both date and switch alone. True fixes today's text at this moment; unlike an
    // empty limit date, it does not move on at midnight.
    if (!isToday) return;
    isDate_ = true;
    startDate_ = TodayText();
}

std::string Cls_LimitItem::GetStartTime() const { return OrDefault(startTime_, "000000"); }
void Cls_LimitItem::SetStartTime(const std::string& text) { startTime_ = ZeroFilled(text, 6); }

// Read at each call, so an empty limit date always means the current day.
std::string Cls_LimitItem::GetLimitDate() const { return limitDate_.empty() ? TodayText() : limitDate_; }

std::string Cls_LimitItem::GetLimitTime() const { return OrDefault(limitTime_, "235959"); }
void Cls_LimitItem::SetLimitTime(const std::string& text) { limitTime_ = ZeroFilled(text, 6); }

void Cls_LimitItem::AddTrimmed(std::vector<std::string>& list, std::string& text) {
    text = TrimBlanks(text);
    if (!text.empty()) list.push_back(text);
}

std::string Cls_LimitItem::EntryAt(const std::vector<std::string>& list, int index) {
    // An empty list has the upper index -1, so every index is refused.
    if (index < 0 || index > UpperIndex(list)) return {};
    return list[static_cast<std::size_t>(index)];
}
