#pragma once

#include <string>

#include "app/FileSystemObject.h"

// A settings file that does not read back as a whole still holds what is
// left of the user's settings, so it is never written over: it is renamed
// beside itself with the date and time in its name, and the program starts a
// fresh file under the old name.
class DamagedFile {
public:
    // The paths a file and its backup were moved to.
    struct Aside {
        std::string file;
        std::string backup;  // empty when the file had no backup beside it
    };

    // "<stem>.damaged-yyyymmdd-hhmmss<extension>" for a file name, where the
    // extension is the part from its last "." (none for a name without one,
    // or one that only begins with a dot); `attempt` 2, 3, ... adds "-2",
    // "-3", ... after the time, for a name already taken.
    static std::string AsideName(const std::string& fileName, const LocalDateTime& when, int attempt = 1);

    // Renames the file at `path` to its aside name; for a symbolic link the
    // file the link leads to is renamed, so the link stays where it is and a
    // fresh file written through it lands where the old one was. A backup
    // "<file>.bak" beside it goes along as "<aside name>.bak", so the next
    // save cannot replace the last good backup. Nothing is ever replaced.
    // Throws RuntimeError when the file itself cannot be renamed.
    static Aside SetAside(const std::string& path, const LocalDateTime& when);
};
