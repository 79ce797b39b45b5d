#pragma once

#include <cstdint>
#include <vector>

#include "app/FileSystemObject.h"
#include "engine/Listing.h"
#include "engine/RunTypes.h"
#include "engine/Selection.h"

// The one pass over a folder's files: every ordinary, not hidden source
// file or link in listing order, with whether the destination lists an entry of
// its name (both listings are sorted alike, so one pass over each finds
// the counterparts). `undetermined(index)` hears of an entry whose kind
// cannot be told and says whether the pass goes on; `file(index,
// destListed)` says the same for a file.
template <class Undetermined, class File>
bool ForEachFile(const std::vector<FolderEntry>& source, const std::vector<FolderEntry>& dest,
                 Undetermined&& undetermined, File&& file) {
    auto counterpart = dest.begin();
    for (std::uint32_t index = 0; index < source.size(); ++index) {
        const FolderEntry& e = source[index];
        if (Listing::IsHidden(e.name)) continue;
        if (Listing::IsUndetermined(e) && !undetermined(index)) return false;
        if (!Listing::IsCopiedAsFile(e.kind)) continue;
        while (counterpart != dest.end() && counterpart->name < e.name) ++counterpart;
        if (!file(index, counterpart != dest.end() && counterpart->name == e.name)) return false;
    }
    return true;
}

// The pass as a plan, for a folder whose files go to the workers whole; not
// ready when an entry must be reported in walk order (then the walk goes
// file by file). Touches nothing but `plan`: runs on a worker.
inline void PlanFiles(const Selection& selection, const std::vector<FolderEntry>& source,
                      const std::vector<FolderEntry>& dest, FilePlan& plan) {
    plan.Clear();
    plan.ready = ForEachFile(
        source, dest, [](std::uint32_t) { return false; },
        [&](std::uint32_t index, bool destListed) {
            ++plan.fileCount;
            if (!selection.IsEndingSelected(source[index].name)) return true;
            plan.files.push_back(index);
            plan.destListed.push_back(destListed);
            return true;
        });
    if (!plan.ready) plan.Clear();
}
