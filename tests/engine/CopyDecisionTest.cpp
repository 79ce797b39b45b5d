/*
 * Checks the copy decision on hand-built statuses, so no test here creates a file. One
 * parameterized test feeds a table of option and status combinations through Decide and compares
 * verdict, error and the make-writable flag. Two further tests take steps of that decision
 * separately: the date window, which needs the source alone, and the time comparison, which gets
 * its tolerance as an argument. Wherever a Selection is used, it is prepared from the options
 * after they are set and before a decision is asked for.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "engine/CopyDecision.h"

namespace {

using Verdict = CopyDecision::Verdict;

// A status as the walk reads it: a file modified at `seconds`, read-only
// when asked, or an entry of another kind.
EntryStatus Entry(EntryKind kind, std::int64_t seconds = 0, bool readOnly = false) {
    EntryStatus status;
    // Both fields get the same kind, so no case here covers a status in which they differ.
    status.kind = status.target = kind;
    // 0444 lacks the owner's write bit, 0200, which the table test looks for once a copy is to be
    // made writable.
    status.mode = readOnly ? 0444 : 0644;
    status.modified.seconds = seconds;
    return status;
}

// One row of the table: three options, the two statuses, then the three expected results. Rows are
// filled by position, and swapping two of the adjacent bools would still compile.
struct DecideCase {
    const char* name;
    bool newerOnly;
    bool skipReadOnly;
    bool listOnly;
    EntryStatus source;
    EntryStatus target;
    Verdict verdict;
    // An errno value for Failed, 0 with every other verdict in the table.
    int error;
    bool makeWritable;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecideCase; a failing row is then shown by its name.
void PrintTo(const DecideCase& c, std::ostream* out) { *out << c.name; }

class CopyDecisionTest : public ::testing::TestWithParam<DecideCase> {};

TEST_P(CopyDecisionTest, DecidesFromBothStatuses) {
    const DecideCase& c = GetParam();
    RunOptions options;
    options.newerOnly = c.newerOnly;
    options.skipReadOnly = c.skipReadOnly;
    options.listOnly = c.listOnly;
    Selection selection;
    selection.Prepare(options);
    const CopyDecision decision = CopyDecision::Decide(options, selection, c.source, c.target);
    EXPECT_EQ(decision.verdict, c.verdict);
    EXPECT_EQ(decision.error, c.error);
    EXPECT_EQ(decision.makeWritable, c.makeWritable);
    // The rows that get here start from a target of mode 0444, so the bit must have been added to
    // the status the decision returns.
    if (decision.makeWritable) {
        EXPECT_NE(decision.target.mode & 0200, 0u);
    }
}

const EntryStatus Absent = Entry(EntryKind::Absent);
const EntryStatus Newer = Entry(EntryKind::File, 2000);
const EntryStatus Older = Entry(EntryKind::File, 1000);

// Equal times count as not newer: 1000 against 1000 gives NotNewer, while 2000 against 1000 gives
// Copy.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyDecisionTest,
    ::testing::Values(
        DecideCase{"new file is copied", false, true, false, Newer, Absent, Verdict::Copy, 0, false},
        DecideCase{"date check, no copy yet", true, true, false, Newer, Absent, Verdict::Copy, 0, false},
        DecideCase{"date check, source newer", true, true, false, Newer, Older, Verdict::Copy, 0, false},
        DecideCase{"date check, source older", true, true, false, Older, Newer, Verdict::NotNewer, 0, false},
        DecideCase{"date check, same second", true, true, false, Older, Older, Verdict::NotNewer, 0, false},
        DecideCase{"no date check, older source", false, true, false, Older, Newer, Verdict::Copy, 0, false},
        DecideCase{"read-only copy is refused", false, true, false, Newer, Entry(EntryKind::File, 0, true),
                   Verdict::Failed, EACCES, false},
        DecideCase{"read-only copy made writable", false, false, false, Newer, Entry(EntryKind::File, 0, true),
                   Verdict::Copy, 0, true},
        DecideCase{"listing only copies nothing", false, true, true, Newer, Older, Verdict::List, 0, false},
        DecideCase{"listing still makes writable", false, false, true, Newer, Entry(EntryKind::File, 0, true),
                   Verdict::List, 0, true},
        DecideCase{"a folder in the way", false, true, false, Newer, Entry(EntryKind::Folder), Verdict::Failed, EISDIR,
                   false},
        DecideCase{"a link is replaced", false, true, false, Newer, Entry(EntryKind::Link), Verdict::Copy, 0, false},
        DecideCase{"unreadable destination", false, true, false, Newer, Entry(EntryKind::Unknown), Verdict::Failed,
                   EIO, false},
        DecideCase{"date check, source gone", true, true, false, Absent, Absent, Verdict::Failed, ENOENT, false}));

// The date window rules a file out before its copy is looked at.
TEST(CopyDecisionWindowTest, SourceAloneDecidesOutsideTheWindow) {
    RunOptions options;
    options.newerThan = RunOptions::DateBoundText("20300101", "000000");
    Selection selection;
    selection.Prepare(options);
    const auto bySource = CopyDecision::DecideBySource(options, selection, Newer);
    // Stops the test here if there is no value, since the next line dereferences it.
    ASSERT_TRUE(bySource.has_value());
    EXPECT_EQ(bySource->verdict, Verdict::NotSelected);
    options.newerThan = RunOptions::DateBoundText("19000101", "000000");
    // Prepared again so that the selection follows the changed bound. The source now lies inside
    // the window, so DecideBySource returns nothing and the target settles the verdict.
    selection.Prepare(options);
    EXPECT_FALSE(CopyDecision::DecideBySource(options, selection, Newer).has_value());
    EXPECT_EQ(CopyDecision::Decide(options, selection, Newer, Absent).verdict, Verdict::Copy);
}

// A coarse destination keeps the copy's time behind the source's: within
// its granularity (never more than 2 s) the copy counts as new enough.
TEST(CopyDecisionTimeTest, CoarseDestinationsCompareWithinTheirGranularity) {
    struct Case {
        std::int64_t sourceSeconds;
        std::int32_t sourceNanos;
        std::int64_t copySeconds;
        std::int64_t granularityNs;
        bool notNewer;
    };
    const std::int64_t Second = 1'000'000'000;
    // The gap must be strictly smaller than the granularity: 101.5 - 100 = 1.5 s is within 2 s,
    // but 102 - 100 = 2 s is not. With 10 s given, the cap of 2 s still accepts a gap of 1 s and
    // rejects one of 3 s.
    const Case cases[] = {
        {101, 500'000'000, 100, 2 * Second, true},   // FAT rounds 101.5 down to 100
        {101, 999'999'999, 100, 2 * Second, true},
        {102, 0, 100, 2 * Second, false},            // two whole seconds later: touched
        {110, 0, 100, 2 * Second, false},
        {101, 500'000'000, 101, Second, true},       // exFAT drops the fraction
        {102, 500'000'000, 101, Second, false},
        {101, 500'000'000, 100, 1, false},           // an exact disk: one second newer
        {101, 0, 100, 10 * Second, true},            // more than 2 s is taken as 2 s
        {103, 0, 100, 10 * Second, false},
    };
    for (const Case& c : cases) {
        FileTime source{c.sourceSeconds, c.sourceNanos};
        FileTime copy{c.copySeconds, 0};
        EXPECT_EQ(CopyDecision::IsNotNewer(source, copy, c.granularityNs), c.notNewer)
            << c.sourceSeconds << "." << c.sourceNanos << " vs " << c.copySeconds << " within " << c.granularityNs;
    }
}

}  // namespace
