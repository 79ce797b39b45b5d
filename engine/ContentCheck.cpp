/*
 * Settles one file of a check by filling in the result of its outcome. The source's status is read
 * only when a date window is set, and a decision reached from it ends the check. Otherwise the two
 * copies are compared through their open folders, and the verdict becomes the result kind.
 */
#include "engine/ContentCheck.h"

#include "app/ContentComparison.h"
#include "engine/CopyDecision.h"
#include "engine/FileTransfer.h"
#include "engine/RunTally.h"

void ContentCheck::Run(FileOutcome& outcome) const {
    FileTask& task = outcome.task;
    FileResult& result = outcome.result;
    if (selection_.HasDateWindow()) {
        const EntryStatus source = task.from->Status(outcome.Name());
        // An empty decision lets the file go on to the comparison.
        if (const auto decision = CopyDecision::DecideBySource(options_, selection_, source)) {
            if (decision->verdict == CopyDecision::Verdict::NotSelected) {
                result.kind = FileResult::Kind::NotSelected;
            } else {
                FileTransfer::Fail(outcome, decision->error);
            }
            return;
        }
    }
    // Not listed where the copy belongs: nothing there to read.
    if (!task.into || !task.destListed) {
        result.kind = FileResult::Kind::Missing;
        return;
    }
    // `into` is dereferenced here, so the null test above has to come first.
    const ContentComparison::Result found =
        ContentComparison::Compare(task.from->Fd(), task.into->Fd(), outcome.Name());
    switch (found.verdict) {
    case ContentComparison::Verdict::Same: result.kind = FileResult::Kind::Same; break;
    case ContentComparison::Verdict::Differs: result.kind = FileResult::Kind::Differs; break;
    case ContentComparison::Verdict::Missing: result.kind = FileResult::Kind::Missing; break;
    case ContentComparison::Verdict::Failed:
        FileTransfer::Fail(outcome, found.error);
        if (found.side == ContentComparison::Side::Copy) result.line = "コピー先: " + RunTally::ReasonText(found.error);
        break;
    }
}
