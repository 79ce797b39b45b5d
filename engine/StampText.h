#pragma once

#include <cstdint>
#include <string>

#include "app/FileSystemObject.h"

// The date-and-time texts of a run: the bounds of the date window, as typed
// and as compared, and a file's time in the file list.
class StampText {
public:
    // "y/m/d" with an optional "h:m" or "h:m:s" after blanks; false unless
    // the text names a real calendar date and clock time.
    static bool Parse(const std::string& text, LocalDateTime& out);
    // The fixed form "yyyy/mm/dd hh:mm:ss" of a text Parse takes, else empty.
    static std::string Normalised(const std::string& text);
    // Orders exactly like the fixed form: the number yyyymmddhhmmss.
    static std::int64_t Key(const LocalDateTime& t);
    // The Japanese general form yyyy/mm/dd H:mm:ss, the date alone at
    // exactly midnight.
    static std::string General(const LocalDateTime& t);
};
