/*
 * Builds the paths of entries and looks names up in a folder's listing, by halving for an exact
 * name and entry by entry otherwise.
 */
#include "engine/Listing.h"

#include <algorithm>

#include "app/FolderHandle.h"
#include "app/TextCase.h"
#include "app/mdlFileControl.h"

// `out` is overwritten before `name` is read, so they must be different strings. An empty folder
// still gets a separator: "" and "b" give "/b".
void Listing::JoinInto(std::string& out, const std::string& folder, const std::string& name) {
    out.assign(folder);
    const bool folderEnds = !out.empty() && out.back() == PathSeparator;
    const bool nameBegins = !name.empty() && name.front() == PathSeparator;
    if (folderEnds && nameBegins) {
        out.append(name, 1, std::string::npos);
    } else {
        if (!folderEnds && !nameBegins) out += PathSeparator;
        out += name;
    }
}

std::string Listing::LastPiece(const std::string& path) {
    const auto cut = path.rfind(PathSeparator);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

const FolderEntry* Listing::Find(const std::vector<FolderEntry>& entries, const std::string& name) {
    // Needs the bytewise order; it stops at the first name not below `name`, possibly another one,
    // hence the comparison after it.
    const auto found = std::lower_bound(entries.begin(), entries.end(), name,
                                        [](const FolderEntry& e, const std::string& n) { return e.name < n; });
    return found != entries.end() && found->name == name ? &*found : nullptr;
}

const FolderEntry* Listing::FindIgnoringCase(const std::vector<FolderEntry>& entries, const std::string& name) {
    const std::string folded = LowerCaseText(name);
    for (const FolderEntry& e : entries) {
        // Comparing lengths first spares folding names that cannot match; the first match in
        // listing order wins.
        if (e.name.size() == name.size() && LowerCaseText(e.name) == folded) return &e;
    }
    return nullptr;
}

bool Listing::HasTemporaries(const std::vector<FolderEntry>& entries) {
    // Mirror::RemoveStaleTemporaries removes by this same test, so a folder with such a name does
    // not count.
    return std::any_of(entries.begin(), entries.end(), [](const FolderEntry& e) {
        return IsCopiedAsFile(e.kind) && FolderHandle::IsTemporaryName(e.name);
    });
}
