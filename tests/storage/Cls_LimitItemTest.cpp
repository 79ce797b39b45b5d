/*
 * Checks a record that holds a date and time range, on/off flags and two text lists, mainly by
 * passing text to setters and comparing what the getters return. The current day comes from a
 * static, replaceable source, so tests that need a known day hold a FixedToday, which swaps the
 * source in and puts the old one back when its scope ends. Parameter tables drive the date and
 * time cases and the check box cases. The other tests cover defaults, the lists, the real clock
 * and what Clear leaves in place.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "storage/Cls_LimitItem.h"
#include "FakeControls.h"

namespace {

// Pins "today" for the test's lifetime.
class FixedToday {
public:
    explicit FixedToday(std::string today)
        : previous_(Cls_LimitItem::SetTodaySource([today] { return today; })) {}
    ~FixedToday() { Cls_LimitItem::SetTodaySource(previous_); }

private:
    // The source that was active before this pin; restoring it, rather than a fixed default, lets
    // pins nest and unwind in reverse order.
    Cls_LimitItem::TodaySource previous_;
};

// The count getters return the highest valid index, not the number of entries, so an empty list
// gives -1 and two entries give 1. Reading an index outside the list gives an empty string.
TEST(Cls_LimitItemTest, NewRecordReadsDefaultsAndEmptyLists) {
    FixedToday today("20261220");
    Cls_LimitItem record;
    EXPECT_EQ(record.GetTitle(), "");
    EXPECT_EQ(record.GetStartDate(), "20000101");
    EXPECT_EQ(record.GetStartTime(), "000000");
    EXPECT_EQ(record.GetLimitDate(), "20261220");
    EXPECT_EQ(record.GetLimitTime(), "235959");
    EXPECT_EQ(record.GetSettingCountDirectory(), -1);
    EXPECT_EQ(record.GetSettingCountExtention(), -1);
    EXPECT_EQ(record.Directory(0), "");
    EXPECT_FALSE(record.IsDate() || record.IsSync() || record.IsSubDir() || record.IsLimitDir() ||
                 record.IsLimitExt());
}

// The default limit date is worked out in the getter, not stored when the record is built: one
// record reads two different days as the source changes.
TEST(Cls_LimitItemTest, EmptyLimitDateFollowsTheClockAtEachCall) {
    Cls_LimitItem record;
    {
        FixedToday today("20261231");
        EXPECT_EQ(record.GetLimitDate(), "20261231");
    }
    // The first pin has already been undone by the closing brace above, so this one replaces the
    // original source.
    FixedToday nextDay("20270101");
    EXPECT_EQ(record.GetLimitDate(), "20270101");
}

// Holds no FixedToday on purpose, so the built-in source is exercised against the local time
// zone's date.
TEST(Cls_LimitItemTest, LocalClockGivesEightDigitsOfToday) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char expected[16];
    std::strftime(expected, sizeof expected, "%Y%m%d", &local);
    EXPECT_EQ(Cls_LimitItem().GetLimitDate(), expected);
}

enum class Field { StartDate, StartTime, LimitDate, LimitTime };

struct DateTimeCase {
    Field field;
    std::string given;
    std::string stored;  // what the getter returns afterwards
};

class DateTimeFill : public ::testing::TestWithParam<DateTimeCase> {};

// Each row sets one field and reads the same one back. The pinned day matters for the row with an
// empty limit date, which must read 20261220.
TEST_P(DateTimeFill, SetterThenGetter) {
    FixedToday today("20261220");
    const DateTimeCase& c = GetParam();
    Cls_LimitItem record;
    switch (c.field) {
    case Field::StartDate:
        record.SetStartDate(c.given);
        EXPECT_EQ(record.GetStartDate(), c.stored);
        break;
    case Field::StartTime:
        record.SetStartTime(c.given);
        EXPECT_EQ(record.GetStartTime(), c.stored);
        break;
    case Field::LimitDate:
        record.SetLimitDate(c.given);
        EXPECT_EQ(record.GetLimitDate(), c.stored);
        break;
    case Field::LimitTime:
        record.SetLimitTime(c.given);
        EXPECT_EQ(record.GetLimitTime(), c.stored);
        break;
    }
}

// Times are filled with zeros to six digits and start dates to eight, after blanks around the
// digits are dropped. Extra leading zeros go too, so 0093000 becomes 093000, while 1234567 is too
// long to fill and stays whole. Text with anything else between the digits, such as 9:30 or 9 30,
// is returned as given. Limit dates are not filled at all: 2026122 keeps seven digits and its
// leading blank. Only truly empty text gives the default; three blanks stay three blanks.
INSTANTIATE_TEST_SUITE_P(
    Cls_LimitItemTest, DateTimeFill,
    ::testing::Values(DateTimeCase{Field::StartTime, "93000", "093000"},
                      DateTimeCase{Field::StartTime, "0093000", "093000"},
                      DateTimeCase{Field::StartTime, "0", "000000"},
                      DateTimeCase{Field::StartTime, "1234567", "1234567"},
                      DateTimeCase{Field::StartTime, "9:30", "9:30"},
                      DateTimeCase{Field::StartTime, "", "000000"},
                      DateTimeCase{Field::StartDate, "2026122", "02026122"},
                      DateTimeCase{Field::StartDate, "20261220", "20261220"},
                      DateTimeCase{Field::StartDate, "2026/12/20", "2026/12/20"},
                      DateTimeCase{Field::StartDate, "", "20000101"},
                      DateTimeCase{Field::LimitDate, "2026122", "2026122"},
                      DateTimeCase{Field::LimitDate, "", "20261220"},
                      DateTimeCase{Field::LimitTime, "5", "000005"},
                      DateTimeCase{Field::LimitTime, "", "235959"},
                      // Blanks around the digits, as typed into the dialog, do not stop the filling.
                      DateTimeCase{Field::StartTime, " 93000", "093000"},
                      DateTimeCase{Field::StartTime, "93000  ", "093000"},
                      DateTimeCase{Field::LimitTime, " 5 ", "000005"},
                      DateTimeCase{Field::StartDate, " 2026122", "02026122"},
                      DateTimeCase{Field::StartTime, "9 30", "9 30"},
                      DateTimeCase{Field::StartTime, "   ", "   "},
                      DateTimeCase{Field::LimitDate, " 2026122", " 2026122"}));

TEST(Cls_LimitItemTest, ListsTrimStoreInOrderAndKeepRepeats) {
    Cls_LimitItem record;
    std::string docs = "  docs  ";
    record.AddDirectory(docs);
    EXPECT_EQ(docs, "docs");
    // Adding trims the caller's own string. Text that trims to nothing is not stored, which is why
    // the next entry lands at index 1.
    std::string blanks = "   ";
    record.AddDirectory(blanks);
    EXPECT_EQ(blanks, "");
    std::string japanese = " 写真 ";
    record.AddDirectory(japanese);
    EXPECT_EQ(record.GetSettingCountDirectory(), 1);
    EXPECT_EQ(record.Directory(0), "docs");
    EXPECT_EQ(record.Directory(1), "写真");
    EXPECT_EQ(record.Directory(2), "");
    EXPECT_EQ(record.Directory(-1), "");

    std::string txt = ".TXT";
    record.AddExtention(txt);
    record.AddExtention(txt);
    EXPECT_EQ(record.GetSettingCountExtention(), 1);
    EXPECT_EQ(record.Extention(1), ".TXT");
}

struct CheckCase {
    int state;
    bool expected;
};

class CheckBoxConversion : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckBoxConversion, OnlyATickedBoxIsTrue) {
    const CheckCase& c = GetParam();
    FakeCheckBox box(c.state);
    Cls_LimitItem record;
    // Starting from the opposite value makes a setter that does nothing fail the test.
    record.SetIsDate(!c.expected);
    record.SetIsSync(!c.expected);
    record.SetIsSubDir(!c.expected);
    record.SetIsDate_fromCheckBox(box);
    record.SetIsSync_fromCheckBox(box);
    record.SetIsSubDir_fromCheckBox(box);
    const std::string text = c.expected ? "1" : "0";
    EXPECT_EQ(record.IsDate(), c.expected);
    EXPECT_EQ(record.IsSync(), c.expected);
    EXPECT_EQ(record.IsSubDir(), c.expected);
    EXPECT_EQ(record.IsDate_toCheckBox(), text);
    EXPECT_EQ(record.IsSync_toCheckBox(), text);
    EXPECT_EQ(record.IsSubDir_toCheckBox(), text);
}

// State 2 must read as false, so the conversion has to compare with 1 rather than test for
// non-zero.
INSTANTIATE_TEST_SUITE_P(Cls_LimitItemTest, CheckBoxConversion,
                         ::testing::Values(CheckCase{0, false}, CheckCase{1, true}, CheckCase{2, false}));

TEST(Cls_LimitItemTest, StartDateTodaySetsOnlyWhenAsked) {
    FixedToday today("20261220");
    Cls_LimitItem record;
    record.SetIsDate(true);
    record.SetStartDate("20250101");
    record.SetStartDateToday(false);
    EXPECT_TRUE(record.IsDate());
    EXPECT_EQ(record.GetStartDate(), "20250101");

    // The flag is cleared first so that the true seen below can only come from
    // SetStartDateToday(true), which sets both the flag and the date. With false it touches
    // neither.
    record.SetIsDate(false);
    record.SetStartDateToday(true);
    EXPECT_TRUE(record.IsDate());
    EXPECT_EQ(record.GetStartDate(), "20261220");
}

// Clear brings back the defaults of a new record, including the -1 list count, but the two _Prop
// values survive it.
TEST(Cls_LimitItemTest, ClearResetsEverythingButTheProperties) {
    Cls_LimitItem record;
    record.str_プロパティ_Prop("メモ");
    record.MsgDisplayFlg_Prop(true);
    record.SetTitle("t");
    record.SetStartDate("20260101");
    record.SetLimitTime("120000");
    record.SetIsSync(true);
    record.SetIsLimitExt(true);
    std::string dir = "a";
    record.AddDirectory(dir);
    record.Clear();
    EXPECT_EQ(record.GetTitle(), "");
    EXPECT_EQ(record.GetStartDate(), "20000101");
    EXPECT_EQ(record.GetLimitTime(), "235959");
    EXPECT_FALSE(record.IsSync());
    EXPECT_FALSE(record.IsLimitExt());
    EXPECT_EQ(record.GetSettingCountDirectory(), -1);
    EXPECT_EQ(record.str_プロパティ_Prop(), "メモ");
    EXPECT_TRUE(record.MsgDisplayFlg_Prop());
}

}  // namespace
