// The answers of the window's and the command mode's observers of a run:
// which question each asks, how, and what it answers.
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "app/RuntimeError.h"
#include "app/mdl_ErrorFunction.h"
#include "engine/RunProgress.h"
#include "startup/CommandObserver.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "ui/QtProgressTextBox.h"
#include "ui/WindowObserver.h"

namespace {

// Drives the two run observers directly, with no copy run behind them, and checks what reaches the
// user. The window tests read a text box and the recorded message boxes; the command tests collect
// the written text through callbacks. Figures come from a RunProgress that the test counts up by
// hand and hands over with Follow; WhileWaiting then shows them, and Follow(nullptr) brings out
// the final ones. Abort requests gather inside the observer until StartJob clears them.
class WindowObserverTest : public ::testing::Test {
protected:
    // The frame time is static, so it outlives each test; TearDown puts the default back for
    // whatever runs next in the same process.
    void SetUp() override { QtProgressTextBox::SetFrameMilliseconds(0); }
    void TearDown() override { QtProgressTextBox::SetFrameMilliseconds(QtProgressTextBox::DefaultFrameMilliseconds); }

    // Declared ahead of line_, which takes its address: members are built in this order and
    // destroyed in reverse, so the box outlives its writer.
    QLineEdit box_;
    QtProgressTextBox line_{&box_};
    // Records add up over one test, so the indexes and counts below run on from one question to
    // the next.
    ScriptedMessageBoxBackend boxes_;
};

TEST_F(WindowObserverTest, AsksTheAbortQuestionUntilTheWindowCloses) {
    WindowObserver observer(line_, 0);
    EXPECT_TRUE(observer.ShowsEachPath());
    EXPECT_FALSE(observer.AbortRequested());
    observer.RequestAbort();
    EXPECT_TRUE(observer.AbortRequested());
    // The answer has to be queued before the call that opens the box.
    boxes_.QueueAnswer(MsgAnswer::No);
    EXPECT_FALSE(observer.ConfirmAbort());
    EXPECT_TRUE(observer.AbortRequested()) << "after No the question comes again at the next folder";
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].style, MsgStyle::YesNo + MsgStyle::Question);
    EXPECT_EQ(boxes_.Boxes()[0].title, "中断確認");
    EXPECT_EQ(boxes_.Boxes()[0].prompt, "処理を中断しますか？");

    observer.StartJob();
    EXPECT_FALSE(observer.AbortRequested()) << "the next job of the run starts without it";
    // No answer is queued here: the yes comes from the observer itself, and the box count stays at
    // 1.
    observer.AnswerAbortWhileClosing();
    EXPECT_TRUE(observer.ConfirmAbort());
    EXPECT_EQ(boxes_.Boxes().size(), 1u) << "closing answers without a box";
}

TEST_F(WindowObserverTest, AsksBeforeDeletingForGoodWithNoAsTheDefault) {
    WindowObserver observer(line_, 0);
    // Yes gives box 0 and No gives box 1, so the error shown afterwards is box 2.
    for (const int answer : {MsgAnswer::Yes, MsgAnswer::No}) {
        boxes_.QueueAnswer(answer);
        EXPECT_EQ(observer.ConfirmDeleteForGood(), answer == MsgAnswer::Yes);
    }
    ASSERT_EQ(boxes_.Boxes().size(), 2u);
    EXPECT_EQ(boxes_.Boxes()[0].style, MsgStyle::YesNo + MsgStyle::Exclamation + MsgStyle::DefaultButton2);
    EXPECT_EQ(boxes_.Boxes()[0].title, "削除確認");
    EXPECT_EQ(boxes_.Boxes()[0].prompt, "この場所ではごみ箱が使えません。\r\n完全に削除しますか？");
    observer.ShowError(RuntimeError(RuntimeError::InvalidArgument, "No room", "Cls_FileCopy"));
    ASSERT_EQ(boxes_.Boxes().size(), 3u);
    EXPECT_EQ(boxes_.Boxes()[2].style, MsgStyle::Ok + MsgStyle::Stop);
    // The error text is the number, a space, the description, then a lone carriage return and the
    // source.
    EXPECT_EQ(boxes_.Boxes()[2].prompt, "5 No room\rCls_FileCopy");
}

TEST_F(WindowObserverTest, ShowsTheNewestPathAsItsShownText) {
    {
        // An interval no test reaches: only the first path and the last get through.
        WindowObserver observer(line_, 60 * 1000 * 1000);
        observer.ShowProgress("/src/first");
        EXPECT_EQ(box_.text().toStdString(), "/src/first");
        observer.ShowProgress("/src/second");
        // A lone E9 byte is not valid UTF-8, so it is shown as the four characters \xE9 rather
        // than dropped or replaced.
        observer.ShowProgress("/src/caf\xE9");
        EXPECT_EQ(box_.text().toStdString(), "/src/first");
    }
    // The box still holds the first path here; the flush brings out the newest one, and
    // /src/second never appears.
    line_.Flush();
    EXPECT_EQ(box_.text().toStdString(), "/src/caf\\xE9") << "the last path reaches the line when the run ends";
}

// The figures go to their own box beside the path, at most ten times a
// second, also while the run waits for its workers; the last ones stay once
// the run is over. Each click on the abort button is a request of its own.
TEST_F(WindowObserverTest, ShowsTheFiguresBesideThePathAndCountsEachAbortClick) {
    QLineEdit figuresBox;
    QtProgressTextBox figures(&figuresBox);
    WindowObserver observer(line_, 0, &figures);
    EXPECT_TRUE(observer.FollowsWhileWaiting());
    RunProgress progress;
    progress.Start();
    observer.Follow(&progress);
    progress.CountWalked(2);
    progress.CountSettled(1);
    // Started before the figures are first written, so a reading under 100 ms proves the next
    // update fell within the same tenth of a second. On a slow machine the check is skipped
    // instead of failing.
    QElapsedTimer shown;
    shown.start();
    observer.WhileWaiting();
    EXPECT_EQ(figuresBox.text().toStdString(), "1 ﾌｧｲﾙ\u30000 B\u30000 B/s");
    progress.CountSettled(1);
    observer.ShowProgress("/src/b.txt");
    if (shown.elapsed() < 100) EXPECT_EQ(figuresBox.text().toStdString(), "1 ﾌｧｲﾙ\u30000 B\u30000 B/s");
    EXPECT_EQ(box_.text().toStdString(), "/src/b.txt") << "the path keeps its own box";
    progress.EndWalk();
    // Writes the final figures without waiting for the interval: 2 settled of 2 walked. It also
    // lets go of progress, which is declared after the observer and so destroyed before it.
    observer.Follow(nullptr);
    EXPECT_EQ(figuresBox.text().toStdString(), "2 / 2 ﾌｧｲﾙ\u30000 / 0 B\u3000残り 約0秒");

    EXPECT_EQ(observer.AbortRequests(), 0u);
    observer.RequestAbort();
    observer.RequestAbort();
    EXPECT_EQ(observer.AbortRequests(), 2u);
    observer.StartJob();
    EXPECT_EQ(observer.AbortRequests(), 0u);
}

// One run of the command mode: whether a stop was requested, and the answers expected to the abort
// and delete questions.
struct CommandAnswerCase {
    const char* name;
    bool stopRequested;
    bool abortAnswer;
    bool deleteAnswer;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const CommandAnswerCase& c, std::ostream* os) { *os << c.name; }

class CommandObserverTest : public ::testing::TestWithParam<CommandAnswerCase> {};

TEST_P(CommandObserverTest, AnswersItselfAndWritesEachQuestion) {
    const CommandAnswerCase& c = GetParam();
    std::vector<std::string> said;
    // Both callbacks capture by reference; said is declared first, so it outlives the observer
    // that writes to it.
    CommandObserver observer([&c] { return c.stopRequested; }, [&said](const std::string& text) { said.push_back(text); });
    EXPECT_FALSE(observer.ShowsEachPath()) << "no path is shown, so the workers take whole folders";
    observer.ShowProgress("/src/a.txt");
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(observer.AbortRequested(), c.stopRequested);
    // The abort answer follows the stop request, while deleting for good is refused in both cases,
    // since nobody is there to agree.
    EXPECT_EQ(observer.ConfirmAbort(), c.abortAnswer);
    EXPECT_EQ(observer.ConfirmDeleteForGood(), c.deleteAnswer);
    observer.ShowError(RuntimeError(RuntimeError::InvalidArgument, "No room", "Cls_FileCopy"));
    // The order of the calls is the order of the texts, each led by its title in brackets; the
    // path shown earlier adds nothing.
    EXPECT_EQ(said, (std::vector<std::string>{"[中断確認] 処理を中断しますか？",
                                               "[削除確認] この場所ではごみ箱が使えません。\r\n完全に削除しますか？",
                                               "[Runtime Error] 5 No room\rCls_FileCopy"}));
}

INSTANTIATE_TEST_SUITE_P(Answers, CommandObserverTest,
                         ::testing::Values(CommandAnswerCase{"Running", false, false, false},
                                           CommandAnswerCase{"StopRequested", true, true, false}),
                         [](const ::testing::TestParamInfo<CommandAnswerCase>& info) {
                             // Becomes the suffix of the test's name, so it must be unique and
                             // hold only letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// Given a line, the command mode writes the figures rewritten in place and
// ends the line before any message and when the run is over.
TEST(CommandObserverLineTest, RewritesTheFiguresInPlaceAndEndsThemBeforeAMessage) {
    std::string written;
    // Messages are wrapped in angle brackets and line text is added raw, so one string shows how
    // the two interleave.
    CommandObserver observer([] { return false; }, [&written](const std::string& text) { written += "<" + text + ">"; },
                             [&written](const std::string& text) { written += text; });
    EXPECT_TRUE(observer.FollowsWhileWaiting()) << "a stop signal reaches the copies under way";
    RunProgress progress;
    progress.Start();
    progress.CountWalked(1);
    progress.CountSettled(1);
    observer.Follow(&progress);
    observer.WhileWaiting();
    observer.ShowError(RuntimeError(RuntimeError::InvalidArgument, "No room", "Cls_FileCopy"));
    progress.EndWalk();
    observer.Follow(nullptr);
    // Each rewrite returns to the line's start with \r, and the escape sequence ESC [K erases what
    // a longer earlier text would leave behind. The first \n comes before the error, the second
    // from Follow(nullptr).
    EXPECT_EQ(written, "\r1 ﾌｧｲﾙ\u30000 B\u30000 B/s\x1b[K\n<[Runtime Error] 5 No room\rCls_FileCopy>"
                       "\r1 / 1 ﾌｧｲﾙ\u30000 / 0 B\u3000残り 約0秒\x1b[K\n");
}

}  // namespace
