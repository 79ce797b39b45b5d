/*
 * Drives the benchmark driver's option parser, the job options made from it and its progress
 * observer. A table of command lines goes through Parse, and each row is checked for its outcome
 * and then for parsed fields or error text. A second suite takes whole command lines and compares
 * ToRunOptions with a job filled in setter by setter, so the two ways of building a job are held
 * to the same result. The observer tests write into a memory stream and compare the exact bytes.
 * In those, the stream has to be flushed or closed before its text or size is read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/RuntimeError.h"
#include "bench/driver/DriverObserver.h"
#include "bench/driver/DriverOptions.h"
#include "engine/Cls_FileCopy.h"
#include "engine/RunProgress.h"

namespace {

using Outcome = DriverOptions::Outcome;

// One row of the parser table. The name becomes part of the test's name, so it must be unique in
// the table and made of letters, digits or underscores as gtest requires.
struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    // Compared before check runs, so check may rely on Parse having ended this way.
    Outcome outcome;
    // Checks the parsed fields after Run, or the error text after UsageError.
    std::function<void(const DriverOptions&)> check;
};

// Date and time are compared as text, leading zeros included. An empty time stands for a bound
// given by its date alone.
void ExpectBound(const DriverOptions::DateBound& bound, const std::string& date, const std::string& time) {
    EXPECT_TRUE(bound.IsSet);
    EXPECT_EQ(bound.Date, date);
    EXPECT_EQ(bound.Time, time);
}

// Builds a check that looks for part anywhere in the error text, so rows can name the telling
// words without fixing the whole message. The lambda copies part, because the table keeps the
// check long after the argument is gone.
std::function<void(const DriverOptions&)> ErrorMentions(const std::string& part) {
    return [part](const DriverOptions& options) {
        EXPECT_NE(options.ErrorText().find(part), std::string::npos) << options.ErrorText();
    };
}

// Rows that expect Run look at the parsed fields, and rows that expect UsageError look at the
// message. The date rows bracket the accepted form: 8 or 14 digits pass, while 7, 10, separators,
// month 13 and hour 24 are refused.
const ParseCase kCases[] = {
    {"PathsOnlyGiveTheMainWindowDefaults", {"src", "dst"}, Outcome::Run,
     [](const DriverOptions& o) {
         EXPECT_EQ(o.Source, "src");
         EXPECT_EQ(o.Destination, "dst");
         // One joined condition covers all the switches, so a failure here shows that some switch
         // was on but not which one.
         EXPECT_FALSE(o.IsSync || o.IsDateCheck || o.IsListOnly || o.IsNoSubdirs || o.IsDirsOnly ||
                      o.IsExtsOnly || o.IsNames || o.IsListDates || o.IsKeepReadOnly || o.IsFileList);
         EXPECT_TRUE(o.Folders.empty());
         EXPECT_TRUE(o.Extensions.empty());
         EXPECT_FALSE(o.From.IsSet || o.To.IsSet || o.Equals.IsSet);
     }},
    {"EverySwitchAmongThePaths",
     {"--sync", "src", "--date-check", "--list-only", "--no-subdirs", "--dirs-only", "--exts-only", "--names",
      "--list-dates", "--keep-readonly", "dst", "--file-list"},
     Outcome::Run,
     [](const DriverOptions& o) {
         // The paths are found by their order among the arguments, wherever the switches stand
         // between and after them.
         EXPECT_EQ(o.Source, "src");
         EXPECT_EQ(o.Destination, "dst");
         EXPECT_TRUE(o.IsSync && o.IsDateCheck && o.IsListOnly && o.IsNoSubdirs && o.IsDirsOnly &&
                     o.IsExtsOnly && o.IsNames && o.IsListDates && o.IsKeepReadOnly && o.IsFileList);
     }},
    {"RepeatedListsKeepOrderAndBothValueForms",
     {"--dir", "Docs", "--ext=.tmp", "--dir=cache", "--ext", "*.LOG", "--ext", "", "a", "b"}, Outcome::Run,
     [](const DriverOptions& o) {
         // Values given as a separate argument and after an equals sign land in one list, in
         // command-line order.
         EXPECT_EQ(o.Folders, (std::vector<std::string>{"Docs", "cache"}));
         // The empty value is a value like the others: it must stay in the list as an entry of its
         // own and not count as missing.
         EXPECT_EQ(o.Extensions, (std::vector<std::string>{".tmp", "*.LOG", ""}));
     }},
    {"DatesSplitIntoDateAndTime",
     {"--from", "20000101", "--to", "20001231093000", "--equals=19991231235959", "a", "b"}, Outcome::Run,
     [](const DriverOptions& o) {
         // Eight digits fill the date and leave the time empty. Fourteen are cut after the eighth,
         // so 20001231093000 becomes 20001231 and 093000.
         ExpectBound(o.From, "20000101", "");
         ExpectBound(o.To, "20001231", "093000");
         ExpectBound(o.Equals, "19991231", "235959");
     }},
    {"LaterDateReplacesEarlier", {"--from", "20000101", "--from", "20010203040506", "a", "b"}, Outcome::Run,
     [](const DriverOptions& o) { ExpectBound(o.From, "20010203", "040506"); }},
    {"DoubleDashEndsOptions", {"--", "--sync", "-b"}, Outcome::Run,
     [](const DriverOptions& o) {
         // After the double dash even a known switch is a path, so --sync ends up as the source
         // and must leave IsSync off.
         EXPECT_EQ(o.Source, "--sync");
         EXPECT_EQ(o.Destination, "-b");
         EXPECT_FALSE(o.IsSync);
     }},
    {"UnknownOptionBeforeHelp", {"--bogus", "--help"}, Outcome::UsageError, ErrorMentions("--bogus")},
    {"HelpAlone", {"-h"}, Outcome::Help, nullptr},
    {"UnknownOption", {"--fast", "a", "b"}, Outcome::UsageError, ErrorMentions("unknown option: --fast")},
    {"SwitchWithValue", {"--sync=yes", "a", "b"}, Outcome::UsageError, ErrorMentions("takes no value")},
    {"MissingValueAtEnd", {"a", "b", "--dir"}, Outcome::UsageError, ErrorMentions("--dir needs a value")},
    {"OnePath", {"a"}, Outcome::UsageError, ErrorMentions("got 1 path")},
    {"ThreePaths", {"a", "b", "c"}, Outcome::UsageError, ErrorMentions("got 3 path")},
    {"NoPaths", {}, Outcome::UsageError, ErrorMentions("got 0 path")},
    {"EmptyPath", {"", "b"}, Outcome::UsageError, ErrorMentions("must not be empty")},
    {"DateTooShort", {"--from", "2000011", "a", "b"}, Outcome::UsageError, ErrorMentions("\"2000011\"")},
    {"DateOfTenDigits", {"--to", "2000010112", "a", "b"}, Outcome::UsageError, ErrorMentions("--to needs")},
    {"DateWithSeparators", {"--from", "2000/1/01", "a", "b"}, Outcome::UsageError, ErrorMentions("--from")},
    {"MonthThirteen", {"--equals", "20001301", "a", "b"}, Outcome::UsageError, ErrorMentions("--equals")},
    {"HourTwentyFour", {"--to", "20000101240000", "a", "b"}, Outcome::UsageError, ErrorMentions("--to")},
    {"DateValueMissing", {"a", "b", "--from"}, Outcome::UsageError, ErrorMentions("--from needs a value")},
    {"BothOverwrittenSwitches", {"--keep-overwritten", "--no-keep-overwritten", "a", "b"}, Outcome::UsageError,
     ErrorMentions("exclude each other")},
};

class DriverOptionsTest : public testing::TestWithParam<ParseCase> {};

TEST_P(DriverOptionsTest, Parses) {
    const ParseCase& testCase = GetParam();
    DriverOptions options;
    // An assertion that stops the test, since the field checks would only add noise after a wrong
    // outcome. The parser's own message is printed with the failure.
    ASSERT_EQ(options.Parse(testCase.args), testCase.outcome) << options.ErrorText();
    // The help row carries no check, and calling an empty std::function would throw.
    if (testCase.check) {
        testCase.check(options);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DriverOptionsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// The driver's set-up of a job through the fixed face's setters, as it was
// written before the options were built in one piece.
RunOptions ThroughTheSetters(const DriverOptions& options) {
    Cls_FileCopy job;
    job.MsgDisplayFlg_Prop(false);
    job.setProp_PathFrom(options.Source);
    job.setProp_PathTo(options.Destination);
    job.setIsNoCopy(options.IsListOnly);
    job.setIsDryRun(options.IsDryRun);
    // The order of the next three calls matters: --no-trash first decides for both settings, then
    // the pair of its own overrides the second. With --no-trash --keep-overwritten, useTrash stays
    // false while keepOverwritten goes from false to true.
    job.setIsUseTrash(!options.IsNoTrash);
    job.setIsKeepOverwritten(!options.IsNoTrash);
    // Called only when one switch of the pair was given, as otherwise the value derived from
    // --no-trash has to stand. Passing IsKeepOverwritten serves both switches: it is false when
    // only --no-keep-overwritten was given, and Parse refuses the two together.
    if (options.IsKeepOverwritten || options.IsNoKeepOverwritten) job.setIsKeepOverwritten(options.IsKeepOverwritten);
    job.setFilter_IsNewDate(options.IsDateCheck);
    job.setFilter_FileListAddDate(options.IsListDates);
    // A bound that was not given is left at the job's own default instead of being set to empty
    // text.
    if (options.From.IsSet) job.setFilter_SetDateIsNewerThanFileDateTime(options.From.Date, options.From.Time);
    if (options.To.IsSet) job.setFilter_SetDateIsOlderThanFileDateTime(options.To.Date, options.To.Time);
    if (options.Equals.IsSet) job.setFilter_SetDateEqualsFileDateTime(options.Equals.Date, options.Equals.Time);
    job.setIsNoPath(options.IsNames);
    job.setIsWithoutReadOnly(options.IsKeepReadOnly);
    job.setIsSynchronized(options.IsSync);
    // The flag is turned round here, and again for the extensions below: the "only" switch being
    // on means the limit is passed as false.
    job.setIsLimit_Folder(!options.IsDirsOnly);
    job.setIsNoAnderTheWorld(options.IsNoSubdirs);
    // Entries go in one at a time, in the order given. One tested line passes " cache " and
    // "CACHE", so whatever the setter makes of blanks, case and repeats has to come out of
    // ToRunOptions as well.
    for (const std::string& folder : options.Folders) job.setFilter_AddFolder(folder);
    job.setIsLimit_Extension(!options.IsExtsOnly);
    for (const std::string& extension : options.Extensions) job.setFilter_AddExtension(extension);
    return job.Options();
}

class DriverRunOptionsTest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(DriverRunOptionsTest, AreWhatTheSettersGave) {
    DriverOptions options;
    ASSERT_EQ(options.Parse(GetParam()), Outcome::Run) << options.ErrorText();
    // Compares the two results as whole values, so a new option has to be added to the setter
    // sequence above as well as to ToRunOptions.
    EXPECT_EQ(options.ToRunOptions(), ThroughTheSetters(options));
}

// Together these lines reach the switches, the lists, the three date bounds and the trash settings
// that the setter sequence handles.
INSTANTIATE_TEST_SUITE_P(
    Lines, DriverRunOptionsTest,
    testing::Values(std::vector<std::string>{"src", "dst"},
                    std::vector<std::string>{"--sync", "--date-check", "--no-trash", "--dir", " cache ", "--dir",
                                             "CACHE", "--ext", ".tmp", "src", "dst"},
                    std::vector<std::string>{"--no-subdirs", "--dirs-only", "--exts-only", "--names", "--list-dates",
                                             "--keep-readonly", "--list-only", "--ext", ".jpg", "a", "b"},
                    std::vector<std::string>{"--dry-run", "--from", "20240101", "--to", "20240201123000", "--equals",
                                             "20240115", "a", "b"},
                    std::vector<std::string>{"--no-trash", "--keep-overwritten", "a", "b"},
                    std::vector<std::string>{"--sync", "--no-keep-overwritten", "a", "b"}));

// --no-trash covers removals and overwritten copies; the pair of its own
// decides for the overwritten copies alone, whatever comes first.
TEST(DriverTrashOptionsTest, NoTrashCoversBothAndThePairOnlyTheOverwritten) {
    // Each row gives a command line and the two settings it must lead to. The last two hold the
    // same switches in opposite order and expect the same result.
    const struct {
        std::vector<std::string> args;
        bool useTrash, keepOverwritten;
    } cases[] = {
        {{"a", "b"}, true, true},
        {{"--no-trash", "a", "b"}, false, false},
        {{"--no-keep-overwritten", "a", "b"}, true, false},
        {{"--keep-overwritten", "--no-trash", "a", "b"}, false, true},
        {{"--no-trash", "--keep-overwritten", "a", "b"}, false, true},
    };
    for (const auto& c : cases) {
        DriverOptions options;
        ASSERT_EQ(options.Parse(c.args), Outcome::Run) << options.ErrorText();
        const RunOptions run = options.ToRunOptions();
        // The arguments are printed because all rows share one test, and a bare failure would not
        // tell which row it came from.
        EXPECT_EQ(run.useTrash, c.useTrash) << testing::PrintToString(c.args);
        EXPECT_EQ(run.keepOverwritten, c.keepOverwritten) << testing::PrintToString(c.args);
    }
    EXPECT_NE(DriverOptions::UsageText().find("--no-keep-overwritten"), std::string::npos);
}

TEST(DriverObserverTest, AsksNothingAndWritesOnlyErrors) {
    char* text = nullptr;
    std::size_t size = 0;
    // The stream allocates the buffer and updates text and size only on a flush or close. The
    // buffer belongs to the test, which frees it at the end.
    std::FILE* errors = ::open_memstream(&text, &size);
    ASSERT_NE(errors, nullptr);
    {
        // The inner scope ends the observer's life before its stream is closed.
        DriverObserver observer(errors);
        EXPECT_FALSE(observer.ShowsEachPath()) << "the workers take whole folders";
        observer.ShowProgress("/src/a.txt");
        EXPECT_FALSE(observer.AbortRequested());
        EXPECT_FALSE(observer.ConfirmAbort());
        EXPECT_FALSE(observer.ConfirmDeleteForGood()) << "nothing is deleted for good unasked";
        // Without this flush, size could still be 0 although something had been written, and the
        // check for silence would prove nothing.
        std::fflush(errors);
        EXPECT_EQ(size, 0u) << "silent while it runs";
        observer.ShowError(RuntimeError(RuntimeError::InvalidArgument, "No room", "Cls_FileCopy"));
    }
    std::fclose(errors);
    EXPECT_EQ(std::string(text, size), "quorvel-driver: 5 No room\nCls_FileCopy\n");
    std::free(text);
}

// Asked for, the figures line goes where the errors go, rewritten in place
// while the run waits and ended when it is over.
TEST(DriverObserverTest, ShowsTheFiguresLineOnlyWhenAsked) {
    DriverOptions options;
    ASSERT_EQ(options.Parse({"--progress", "src", "dst"}), Outcome::Run) << options.ErrorText();
    EXPECT_TRUE(options.IsProgress);
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* errors = ::open_memstream(&text, &size);
    ASSERT_NE(errors, nullptr);
    {
        // The second argument turns the figures line on; the last check of this test leaves it out
        // and expects no following.
        DriverObserver observer(errors, options.IsProgress);
        EXPECT_TRUE(observer.FollowsWhileWaiting());
        RunProgress progress;
        // Three files walked and three settled, with the walk ended, give the "3 / 3" of the
        // expected line. No bytes are counted, hence its zeros.
        progress.Start();
        progress.CountWalked(3);
        progress.CountSettled(3);
        progress.EndWalk();
        observer.Follow(&progress);
        observer.WhileWaiting();
        // The progress object is declared after the observer and is destroyed before it, so
        // following is ended while both still exist.
        observer.Follow(nullptr);
    }
    std::fclose(errors);
    // The carriage return goes back to the start of the line, and the closing escape sequence
    // clears what a longer earlier text left behind. The line is expected twice, then one newline.
    const std::string line = "\r3 / 3 ﾌｧｲﾙ\u30000 / 0 B\u3000残り 約0秒\x1b[K";
    EXPECT_EQ(std::string(text, size), line + line + "\n");
    std::free(text);
    EXPECT_FALSE(DriverObserver(stderr).FollowsWhileWaiting()) << "without it the run waits as it always did";
}

}  // namespace
