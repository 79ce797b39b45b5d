#pragma once

#include <string>
#include <vector>

#include "app/FileSystemObject.h"

// What the parts of a run ask of a folder's listing (sorted bytewise, as
// FolderHandle::ReadEntries makes it) and of the paths built from it.
class Listing {
public:
    // Joins a folder and a name with one "/", keeping every character of
    // both: names on this platform may end in blanks, which JoinPath would trim.
    static void JoinInto(std::string& out, const std::string& folder, const std::string& name);
    // The last piece of a path split at the separator (empty after a trailing one).
    static std::string LastPiece(const std::string& path);
    static bool IsHidden(const std::string& name) { return !name.empty() && name.front() == '.'; }
    static const FolderEntry* Find(const std::vector<FolderEntry>& entries, const std::string& name);
    // The same, letter case ignored (ASCII, as FAT and exFAT drivers fold it
    // at the least): one pass over the listing.
    static const FolderEntry* FindIgnoringCase(const std::vector<FolderEntry>& entries, const std::string& name);
    // Whether it holds temporaries an earlier run left behind: found where
    // the listing is made, so the walk goes through it again only then.
    static bool HasTemporaries(const std::vector<FolderEntry>& entries);
    // An entry whose kind cannot be told may be a file: never skipped in
    // silence. A link is known whatever it leads to: it is never followed.
    static bool IsUndetermined(const FolderEntry& e) { return e.kind == EntryKind::Unknown; }
    // What a run copies, lists and counts as a file: a regular file, a
    // symbolic link (copied as the link it is, whatever it leads to), or a
    // FIFO, socket or device node (made anew, never opened).
    static bool IsCopiedAsFile(EntryKind kind) {
        return kind == EntryKind::File || kind == EntryKind::Link || kind == EntryKind::System;
    }
};
