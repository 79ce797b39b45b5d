#pragma once

#include <string>
#include <vector>

#include "engine/RunOptions.h"

// The command line of the copy driver: one copy job's settings, read from the
// arguments without touching the file system, so that a bad line is refused
// before anything is copied.
class DriverOptions {
public:
    // A date bound given as yyyymmdd or yyyymmddhhmmss, split into the
    // eight-digit date and the six-digit time (empty when only a date came).
    struct DateBound {
        bool IsSet = false;
        std::string Date;
        std::string Time;
    };

    enum class Outcome { Run, Help, UsageError };

    // Reads the arguments after the program name. After UsageError,
    // ErrorText() says what was wrong.
    Outcome Parse(const std::vector<std::string>& args);

    const std::string& ErrorText() const { return errorText_; }

    // The job's options: the main window's set-up of a run, with sub-folders
    // walked unless --no-subdirs and the folders and endings as given, then
    // what only the driver changes (date bounds, a list-only or dry run,
    // names, dates in the list, read-only copies kept); with --check, the
    // check of that run.
    RunOptions ToRunOptions() const;
    static std::string UsageText();

    std::string Source;
    std::string Destination;
    bool IsSync = false;
    bool IsDateCheck = false;
    bool IsListOnly = false;
    bool IsNoSubdirs = false;
    bool IsDirsOnly = false;
    bool IsExtsOnly = false;
    bool IsNames = false;
    bool IsListDates = false;
    bool IsKeepReadOnly = false;
    bool IsFileList = false;
    bool IsDryRun = false;
    bool IsNoTrash = false;
    bool IsKeepOverwritten = false;
    bool IsNoKeepOverwritten = false;
    bool IsCheck = false;
    bool IsProgress = false;
    std::vector<std::string> Folders;
    std::vector<std::string> Extensions;
    DateBound From;
    DateBound To;
    DateBound Equals;

private:
    bool ReadOption(const std::string& arg, const std::vector<std::string>& args, std::size_t& index);
    bool TakeValue(const std::string& name, const std::string* inlineValue,
                   const std::vector<std::string>& args, std::size_t& index, std::string& value);
    bool ReadDateBound(const std::string& name, const std::string& text, DateBound& bound);
    bool Fail(const std::string& text);

    std::string errorText_;
};
