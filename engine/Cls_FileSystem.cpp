/*
 * Offers path checks, sizes, copying, deleting, moving and listings on top of a FileSystemObject,
 * and turns its exceptions into plain results. Paths are checked as text before they reach the
 * file system. Operations that change something or measure sizes note a failure as a number and a
 * text, which stay readable until a later call resets or replaces them. Existence tests and name
 * checks answer false on an exception and leave that record untouched, so they can be used between
 * an operation and the reading of its error.
 */
#include "engine/Cls_FileSystem.h"

#include "app/Utf8Text.h"

#include "app/RuntimeError.h"
#include "app/mdl_ErrorFunction.h"

namespace {

const char* const Source = "Cls_FileSystem";

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& text) {
    // ASCII bytes are stepped over one at a time; any other byte must begin a well-formed
    // sequence, whose length moves the index. A length of 0 has to end the loop, since the index
    // would otherwise never advance.
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = Utf8Text::WellFormedLength(std::string_view(text).substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// A path the service accepts: text without NUL bytes, in UTF-8.
void CheckInput(const std::string& path) {
    if (!Cls_FileSystem::IsValidPathText(path)) {
        throw RuntimeError(RuntimeError::InvalidArgument, "Invalid procedure call or argument", Source);
    }
}

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// Also true for "." and "..", as they start with a dot too.
bool IsHidden(const std::string& name) { return !name.empty() && name.front() == '.'; }


struct SplitPattern {
    std::string folder;  // where to look
    std::string name;    // last component, possibly with wildcards; "*" for a trailing "/"
};

// "/data/a*.txt" gives "/data" and "a*.txt", "/data/" gives "/data" and "*", and "/x" gives "/"
// and "x". A bare name is looked up in ".".
SplitPattern Split(const std::string& pattern) {
    const std::size_t last = pattern.find_last_of('/');
    if (last == std::string::npos) return {".", pattern};
    SplitPattern split{last == 0 ? std::string("/") : pattern.substr(0, last), pattern.substr(last + 1)};
    if (split.name.empty()) split.name = "*";
    // "*.*" means every name, with or without a dot.
    if (split.name == "*.*") split.name = "*";
    return split;
}

// The directory listing of the classic pattern search: names of ordinary
// files (and, with `withFolders`, of folders) that the pattern matches;
// hidden and system entries are never seen. A pattern without wildcards is
// one status call, not a listing.
std::vector<std::string> PatternListing(const FileSystemObject& fso, const std::string& pattern, bool withFolders) {
    CheckInput(pattern);
    const SplitPattern split = Split(pattern);
    std::vector<std::string> names;
    // A last component that starts with a dot ends the search with no names, even when such an
    // entry exists.
    if (IsHidden(split.name)) return names;
    if (!HasWildcard(split.name)) {
        const EntryStatus status = fso.Probe(pattern);
        if (status.IsFileLike() || (withFolders && status.IsFolderLike())) names.push_back(split.name);
        return names;
    }
    // Wildcards count only in the last component; the folder part is handed over literally.
    FolderListing listing = fso.ListFolder(split.folder);
    for (std::string& name : listing.files) {
        if (FileSystemObject::MatchesWildcard(split.name, name)) names.push_back(std::move(name));
    }
    if (withFolders) {
        for (std::string& name : listing.folders) {
            if (!IsHidden(name) && FileSystemObject::MatchesWildcard(split.name, name)) names.push_back(std::move(name));
        }
    }
    return names;
}

}  // namespace

bool Cls_FileSystem::IsValidPathText(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos && IsValidUtf8(path);
}

// The result counts ten-thousandths of a KiB: 1024 bytes give 1024 * 625 / 64 = 10000, which
// stands for 1.0000. The product is taken in 128 bits because bytes * 625 can exceed 64 bits.
Currency Currency::FromBytes(std::uint64_t bytes) {
    // bytes / 1024 to four places = bytes * 625 / 64, rounded half to even.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(bytes) * 625u;
    auto whole = static_cast<std::int64_t>(scaled / 64u);
    const auto rest = static_cast<unsigned>(scaled % 64u);
    // A rest of 32 is exactly half. 32 bytes give 312.5 and stay at the even 312, while 96 bytes
    // give 937.5 and go up to 938.
    if (rest > 32 || (rest == 32 && (whole & 1))) ++whole;
    return Currency{whole};
}

// ---- error bookkeeping ----

std::string Cls_FileSystem::GetStr_ErrorDetail() const { return errorDetail_; }

std::int32_t Cls_FileSystem::GetLng_ErrorNo() const { return errorNo_; }

void Cls_FileSystem::ResetError() {
    errorNo_ = 0;
    errorDetail_.clear();
}

// A RuntimeError keeps its own number and description. Any other exception has no such number and
// is filed under InvalidArgument with its what() text.
void Cls_FileSystem::RecordError(const std::exception& error) {
    if (const auto* runtime = dynamic_cast<const RuntimeError*>(&error)) {
        errorNo_ = runtime->Number();
        errorDetail_ = runtime->Description();
    } else {
        errorNo_ = RuntimeError::InvalidArgument;
        errorDetail_ = error.what();
    }
}

// Runs one step and turns a thrown std::exception into a recorded error and false. It does not
// reset the record itself, so callers that want a fresh one call ResetError first.
template <typename Step>
bool Cls_FileSystem::Recorded(Step&& step) {
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        RecordError(error);
        return false;
    }
}

// ---- sizes ----

bool Cls_FileSystem::PFncBln_GetDriveFreeSpace(const std::string& Astr_Path, Currency& Acur_Space) {
    ResetError();
    return Recorded([&] {
        CheckInput(Astr_Path);
        // Assigned only after every call has succeeded, so on failure the caller's value stays as
        // it was.
        Acur_Space = Currency::FromBytes(FSO.FreeSpace(FSO.AbsolutePath(Astr_Path)));
    });
}

// A failure returns the default Currency. Only GetLng_ErrorNo tells that apart from the size of an
// empty folder.
Currency Cls_FileSystem::PFncCur_GetFolderSize(const std::string& Astr_Path) {
    ResetError();
    Currency size;
    Recorded([&] {
        CheckInput(Astr_Path);
        size = Currency::FromBytes(FSO.FolderSize(FSO.AbsolutePath(Astr_Path)));
    });
    return size;
}

// ---- copy, create, delete ----

bool Cls_FileSystem::PFncBln_CopyFolder(const std::string& Astr_Source, const std::string& Astr_Distination,
                                        bool Abln_Overwrite) {
    ResetError();
    return Recorded([&] {
        CheckInput(Astr_Source);
        CheckInput(Astr_Distination);
        FSO.CopyFolder(Astr_Source, Astr_Distination, Abln_Overwrite);
    });
}

bool Cls_FileSystem::PFncBln_CopyFile(const std::string& Astr_Source, const std::string& Astr_Distination,
                                      bool Abln_Overwrite) {
    ResetError();
    return Recorded([&] {
        CheckInput(Astr_Source);
        CheckInput(Astr_Distination);
        FSO.CopyFile(Astr_Source, Astr_Distination, Abln_Overwrite);
    });
}

// Creates missing parents first by calling itself. For "/a/b/c" with only "/a" present, it makes
// "/a/b" and then "/a/b/c". The recursion ends at a folder that exists or at an empty parent path.
// If a level fails, its error stays recorded, and parents already made are not removed.
bool Cls_FileSystem::PFncBln_CreateFolder(const std::string& Astr_Path) {
    ResetError();
    if (!Recorded([&] { CheckInput(Astr_Path); })) return false;
    if (FSO.FolderExists(Astr_Path)) return true;
    const std::string parent = GetStr_ParentFolderPath(Astr_Path);
    if (!parent.empty() && !PFncBln_CreateFolder(parent)) return false;
    return Recorded([&] { FSO.CreateFolder(Astr_Path); });
}

bool Cls_FileSystem::PFncBln_DeleteFolder(const std::string& Astr_Path, bool Abln_Force) {
    ResetError();
    try {
        CheckInput(Astr_Path);
        FSO.DeleteFolder(Astr_Path, Abln_Force);
        return true;
    } catch (const RuntimeError& error) {
        // "Path not found" counts as done, but only when no folder is left there.
        const EntryStatus left = FSO.Probe(Astr_Path);
        // The probe must have a known answer. If the state of the path cannot be told, the error
        // is recorded instead of being taken as done.
        if (error.Number() == RuntimeError::PathNotFound && left.IsKnown() && !left.IsRealFolder()) return true;
        RecordError(error);
    } catch (const std::exception& error) {
        RecordError(error);
    }
    return false;
}

bool Cls_FileSystem::PFncBln_DeleteFile(const std::string& Astr_Path, bool Abln_Force) {
    ResetError();
    try {
        CheckInput(Astr_Path);
        FSO.DeleteFile(Astr_Path, Abln_Force);
        return true;
    } catch (const RuntimeError& error) {
        // A file that is already gone counts as deleted, so repeating the call also returns true
        // and leaves no error recorded.
        if (error.Number() == RuntimeError::FileNotFound) return true;
        RecordError(error);
    } catch (const std::exception& error) {
        RecordError(error);
    }
    return false;
}

// ---- existence ----

bool Cls_FileSystem::PFncBln_CheckDriveExists(const std::string& Astr_Path) {
    try {
        const std::string drive = PFncStr_GetDriveName(Astr_Path);
        return !drive.empty() && FSO.FolderExists(drive);
    } catch (const std::exception&) {
        return false;
    }
}

bool Cls_FileSystem::PFncBln_CheckFolderExists(const std::string& Astr_Path) {
    try {
        CheckInput(Astr_Path);
        // Asked first because the pattern search below never reports names that start with a dot;
        // a hidden folder is found only here.
        if (FSO.FolderExists(Astr_Path)) return true;
        return !PatternListing(FSO, Astr_Path, true).empty();
    } catch (const std::exception&) {
        return false;
    }
}

// Accepts wildcards in the last component and is true when at least one file matches. A name that
// starts with a dot gives false.
bool Cls_FileSystem::PFncBln_CheckFileExists(const std::string& Astr_Path) {
    try {
        return !PatternListing(FSO, Astr_Path, false).empty();
    } catch (const std::exception&) {
        return false;
    }
}

// ---- names and paths ----

std::string Cls_FileSystem::PFncStr_GetDriveName(const std::string& Astr_Path) {
    // There is a single root, so every absolute path has the drive "/". A relative path has none
    // and fails the drive check.
    return (!Astr_Path.empty() && Astr_Path.front() == '/') ? std::string("/") : std::string();
}

std::string Cls_FileSystem::GetStr_ParentFolderPath(const std::string& Astr_Path) {
    try {
        CheckInput(Astr_Path);
        return FileSystemObject::ParentFolder(Astr_Path);
    } catch (const std::exception&) {
        return {};
    }
}

bool Cls_FileSystem::ChkBln_IsDriveValid(const std::string& Astr_Path) { return PFncBln_CheckDriveExists(Astr_Path); }

// Judges whether a path could name a folder; the folder need not exist. The path must be absolute,
// already in the form AbsolutePath returns, and not taken by a file.
bool Cls_FileSystem::ChkBln_IsFolderNameValid(const std::string& Astr_Path) {
    static const std::string Forbidden = "\\/:,;*?\"<>|'";
    // No file system here takes a longer name.
    constexpr std::size_t NameMax = 255;
    try {
        CheckInput(Astr_Path);
        // The shortest usable path is the root itself.
        const std::string root = "/";
        if (Astr_Path.size() < root.size()) return false;
        std::string head = Astr_Path;
        // One trailing slash is allowed and dropped for the comparisons, but the root itself keeps
        // its slash.
        if (head.size() > root.size() && head.back() == '/') head.pop_back();
        if (FSO.AbsolutePath(head) != head) return false;
        if (PFncBln_CheckFileExists(head)) return false;
        if (!ChkBln_IsDriveValid(head)) return false;
        const std::string rest = Astr_Path.substr(PFncStr_GetDriveName(head).size());
        std::size_t start = 0;
        // With `<=` the piece after a final slash is visited too. "/a/b/" leaves "a/b/", which
        // yields "a", "b" and an empty piece that passes both tests.
        while (start <= rest.size()) {
            std::size_t end = rest.find('/', start);
            if (end == std::string::npos) end = rest.size();
            const std::string piece = rest.substr(start, end - start);
            // The length is counted in bytes, not characters: a name of three-byte characters
            // reaches the limit at 85 of them.
            if (piece.find_first_of(Forbidden) != std::string::npos || piece.size() > NameMax) return false;
            start = end + 1;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- attributes ----

bool Cls_FileSystem::ChangeBln_ReadOnlyAttr(const std::string& Astr_Path, bool Abln_ReadOnly) {
    ResetError();
    return Recorded([&] {
        CheckInput(Astr_Path);
        // Errors passed to the callback are recorded without throwing here, each replacing the one
        // before. The result is false only when an exception leaves the call, so the error number
        // has to be read as well.
        FSO.SetReadOnlyTree(Astr_Path, Abln_ReadOnly, [this](const RuntimeError& error) { RecordError(error); });
    });
}

// ---- listings ----

std::vector<std::string> Cls_FileSystem::GetCol_EnumSubDirList(const std::string& Astr_Path) {
    std::vector<std::string> names;
    try {
        CheckInput(Astr_Path);
        names = FSO.ListFolder(Astr_Path).folders;
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
    } catch (const std::exception& error) {
        // ShowRuntimeError is given a RuntimeError, so other exceptions are wrapped in one first.
        // The caller gets an empty list in both cases.
        ShowRuntimeError(RuntimeError(RuntimeError::InvalidArgument, error.what(), Source));
    }
    return names;
}

// Unlike the folder listing above, a failure is not shown; it looks the same as a pattern that
// matches nothing.
std::vector<std::string> Cls_FileSystem::GetCol_EnumFileList(const std::string& Astr_Path) {
    try {
        return PatternListing(FSO, Astr_Path, false);
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<std::string> Cls_FileSystem::PFncCol_EnumFileList(const std::string& Astr_Path) {
    return GetCol_EnumFileList(Astr_Path);
}

// ---- rename and move ----

bool Cls_FileSystem::PFncBln_ChangeFileName(const std::string& Astr_OldPath, const std::string& Astr_NewPath) {
    ResetError();
    return Recorded([&] {
        // Both paths are checked before the move starts, so a malformed target is refused while
        // the source is still untouched.
        CheckInput(Astr_OldPath);
        CheckInput(Astr_NewPath);
        FSO.Move(Astr_OldPath, Astr_NewPath);
    });
}

bool Cls_FileSystem::PFncBln_MoveDirectory(const std::string& Astr_BasePath, const std::string& Astr_MovePath) {
    return Recorded([&] {
        CheckInput(Astr_BasePath);
        CheckInput(Astr_MovePath);
        FSO.MoveFolder(Astr_BasePath, Astr_MovePath);
    });
}

bool Cls_FileSystem::PFncBln_MoveFile(const std::string& Astr_BasePath, const std::string& Astr_MovePath) {
    return Recorded([&] {
        CheckInput(Astr_BasePath);
        CheckInput(Astr_MovePath);
        FSO.MoveFile(Astr_BasePath, Astr_MovePath);
    });
}
