#pragma once

#include <string>

// Free-standing twins of Cls_FileSystem operations for callers that hold no
// service. Each uses a file-system object of its own for the call and keeps
// no error fields; none lets an error escape.

// Creates the folder and every missing folder above it.
bool CreateFolderTree(const std::string& path);
// True for an existing folder, and also for a path naming an ordinary file.
bool IsFolderPresent(const std::string& path);
// True when the path (which may hold * and ? in its last component) names at
// least one ordinary file: not hidden, not a system entry, not a folder.
bool IsFilePresent(const std::string& path);
// Sets or clears the read-only attribute of a file, or of a folder with
// everything below it. The first failure ends the operation with false; a
// path that is neither a file nor a folder changes nothing and gives true.
bool SetReadOnlyTree(const std::string& path, bool readOnly);
// The path without its last component; empty when there is none.
std::string ParentFolderOf(const std::string& path);
