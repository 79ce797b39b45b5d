#include "engine/DestinationFolders.h"

namespace {

// The owner's bits: a destination folder has them whole while the run works
// there, and is made with nothing more.
const unsigned OwnerBits = 0700;

}  // namespace

bool DestinationFolders::Prepare(FolderPair& pair) {
    handles_.Reopen(pair, true);  // a folder of the chain far above the walk
    if (pair.dst) return true;
    if (options_.dryRun && pair.dstError == ENOENT) {
        // Would be created, unless a folder above it cannot be.
        if (!pair.parent || Prepare(*pair.parent)) return true;
        pair.dstError = pair.parent->dstError;
        pair.dstFailureRecorded = pair.parent->dstFailureRecorded;
    } else if (pair.dstError == ENOENT && Make(pair)) {
        return true;
    }
    if (!pair.dstFailureRecorded) {
        pair.dstFailureRecorded = true;
        queue_.ReportFailure(FailureKind::CreateFolder, pair.dstPath, pair.dstError);
    }
    return false;
}

bool DestinationFolders::Make(FolderPair& pair) {
    handles_.MakeRoom(1);
    FolderHandle made;
    // Nobody else may enter it while it fills: it takes the source folder's
    // bits when the walk is done with it.
    const unsigned mode = pair.srcModeKnown ? OwnerBits : 0777;
    if (!pair.parent) {
        pair.dstError = FolderHandle::MakePath(roots_.destination, mode);
        if (pair.dstError == 0) pair.dstError = FolderHandle::OpenPath(roots_.destination, made);
    } else if (Prepare(*pair.parent)) {
        pair.dstError = pair.parent->dst->MakeChild(pair.name, made, mode);
        // Made by someone else meanwhile: used only as a real folder.
        if (pair.dstError == EEXIST) pair.dstError = pair.parent->dst->OpenChild(pair.name, made);
    } else {
        pair.dstError = pair.parent->dstError;
        pair.dstFailureRecorded = pair.parent->dstFailureRecorded;
    }
    if (pair.dstError != 0) return false;
    queue_.MarkWritten();
    pair.dst = handles_.NewHandle(std::move(made));
    pair.bitsPending = pair.srcModeKnown;
    // Made below a folder far above the walk: that one is not needed any longer.
    if (pair.parent && handles_.IsBeyondChain(*pair.parent)) handles_.LetGo(*pair.parent, true);
    if (!pair.parent) {
        roots_.destIdentity = pair.dst->Identity();
        roots_.hasDestIdentity = true;
    }
    return true;
}

// A destination folder's permission bits follow its source folder's, as a
// copied file's do; a dry run or a list changes none.
bool DestinationFolders::FollowsSourceBits(const FolderPair& pair) const {
    return pair.dst && pair.srcModeKnown && !options_.dryRun && !options_.listOnly;
}

// Its bits no wider than the source folder's, and the owner's whole for the
// time of the work, so a read-only source folder's copy can be filled again
// on every run; the final bits follow at the end.
void DestinationFolders::OpenBits(FolderPair& pair) {
    if (!FollowsSourceBits(pair)) return;
    const unsigned bits = pair.srcMode & 0777;
    const unsigned working = bits | OwnerBits;
    pair.bitsPending = working != bits;
    if (pair.dstModeKnown && (pair.dstMode & 0777) == working) return;
    SetBits(pair, working);
}

// A folder the walk went all through exists in the destination, empty or
// not. Bits that leave the owner his whole access are set at once, even with
// copies into the folder still running; any others, and the time, which
// every entry made there moves, wait until the work queued before them has
// been applied. A folder that failed already is not failed again.
void DestinationFolders::Close(FolderPair& pair) noexcept {
    if (options_.dryRun || options_.listOnly) return;
    try {
        if (pair.contentsWalked && !pair.dst && !Prepare(pair)) return;
        if (!FollowsSourceBits(pair)) return;
        if (pair.contentsWalked && !pair.dstFailureRecorded && !KeepOwnerAndAttributes(pair)) return;
        TransferQueue::FolderFinal final;
        final.bits = pair.srcMode & 0777;
        final.setBits = pair.bitsPending;
        final.setTime = pair.contentsWalked && !pair.dstFailureRecorded;
        final.modified = pair.srcModified;
        pair.bitsPending = false;
        if (final.setBits && ((final.bits & OwnerBits) == OwnerBits || queue_.IsEmpty())) {
            if (!SetBits(pair, final.bits)) return;
            final.setBits = false;
        }
        if (final.setTime && queue_.IsEmpty()) {
            SetTime(pair);
            final.setTime = false;
        }
        if (final.setBits || final.setTime) queue_.SetFinalWhenApplied(pair.dst, final, pair.dstPath);
    } catch (const std::exception& error) {
        // Out of memory: the folder keeps its working bits, no wider for
        // anyone but its owner, and the run ends as failed, naming it.
        queue_.RecordRunEnd(FailureKind::CreateFolder, pair.dstPath, nullptr, error);
    }
}

// A folder whose bits cannot be set is a failure of that folder; it is
// tried once, so its end does not report it again.
bool DestinationFolders::SetBits(FolderPair& pair, unsigned bits) {
    const int error = pair.dst->SetPermissions(bits);
    return error == 0 || Failed(pair, error);
}

bool DestinationFolders::Failed(FolderPair& pair, int error) {
    pair.bitsPending = false;
    pair.dstFailureRecorded = true;
    queue_.ReportFailure(FailureKind::CreateFolder, pair.dstPath, error);
    return false;
}

bool DestinationFolders::KeepOwnerAndAttributes(FolderPair& pair) {
    handles_.Reopen(pair, false);
    const int error = pair.src ? pair.dst->KeepOwnerAndAttributesOf(*pair.src) : 0;
    return error == 0 || Failed(pair, error);
}

void DestinationFolders::SetTime(FolderPair& pair) {
    bool changed = false;
    const int error = pair.dst->SetModifiedTime(pair.srcModified, changed, queue_.ChangedNothing());
    if (error != 0) queue_.ReportFailure(FailureKind::CreateFolder, pair.dstPath, error);
    if (changed) queue_.MarkWritten();
}
