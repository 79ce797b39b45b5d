#pragma once

#include <string>

class RunProgress;
class RuntimeError;

// What a run tells and asks the one who started it: the window, the command
// mode or the bench driver each answer in their own way. The run calls it on
// its own thread only, and never opens a box or runs an event loop itself.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // Whether a path is shown for each file: then the run goes file by file
    // in walk order instead of handing whole folders to its workers.
    virtual bool ShowsEachPath() const = 0;
    // The folder or file the run is at (its bytes); the observer may let
    // its window react meanwhile, which is when an abort can be asked for.
    virtual void ShowProgress(const std::string& path) = 0;
    // Whether the user asked for the run to stop, and then whether he
    // confirms it (the question "処理を中断しますか？").
    virtual bool AbortRequested() = 0;
    virtual bool ConfirmAbort() = 0;
    // How many times the user asked to stop so far: a request the run has
    // not seen yet drops the copies under way at once (their old copies
    // stay), before the question. After a No the copies go on until the
    // next request.
    virtual unsigned AbortRequests() { return AbortRequested() ? 1 : 0; }
    // The figures of the run, for an observer that shows them: set as the
    // run starts, none once it is over.
    virtual void Follow(const RunProgress* progress) { (void)progress; }
    // Whether the run keeps calling WhileWaiting, about ten times a second,
    // while it waits for its workers (a large file being copied), so that
    // the figures move and an abort request reaches it even then.
    virtual bool FollowsWhileWaiting() const { return false; }
    virtual void WhileWaiting() {}
    // Asked once a run, before the first removal no trash can take
    // ("この場所ではごみ箱が使えません。" / "完全に削除しますか？").
    virtual bool ConfirmDeleteForGood() = 0;
    // A failure to show now: one applied while the run's messages are on,
    // or one that ends the run from inside the file loop.
    virtual void ShowError(const RuntimeError& error) = 0;
};

// The questions of a run, as every observer asks them.
namespace RunQuestion {
inline const char* const Abort = "処理を中断しますか？";
inline const char* const AbortTitle = "中断確認";
inline const char* const DeleteForGood = "この場所ではごみ箱が使えません。\r\n完全に削除しますか？";
inline const char* const DeleteTitle = "削除確認";
}  // namespace RunQuestion
