#pragma once

#include <string>

#include "engine/RunOptions.h"

class CommandLine;
class Cls_FileCopy;
class Cls_MyStatus;

// The modes of the command line that open no window: --help and --version
// answer at once, --list prints the saved titles, --run runs one saved
// setting and prints its report, --check compares one saved setting's
// backup with its source. None of them writes a settings file, so
// they run beside an open window of the same user.
class CommandMode {
public:
    // Exit statuses of the command line.
    static constexpr int Completed = 0;
    static constexpr int Failed = 1;     // the run failed or had failures, or a report could not be written
    static constexpr int UsageError = 2;
    static constexpr int Refused = 3;    // no such title, a missing source, overlapping folders

    // Runs the mode the line asks for and returns the exit status. argv0 is
    // the program's name as started, handed to the toolkit where one is
    // needed (only --list and --run start one, and neither needs a display).
    static int Execute(const CommandLine& line, char* argv0);

    // The report texts carry CR LF line ends; a terminal or a log wants LF.
    static std::string ToLineFeeds(const std::string& text);

    // What --run gives the job for the store's selected setting (a dry run
    // aside): its two folders, the preferences and the filter of a freshly
    // started window.
    static RunOptions OptionsFor(const Cls_MyStatus& status);
    // What the line changes in them: a dry run, and the trash switches.
    static void ApplyLine(const CommandLine& line, RunOptions& options);

private:
    static int List();
    static int Run(const CommandLine& line);
    // The run itself; `outcome` gets the one line a notification says of it.
    static int LoadRunOptions(const CommandLine& line, RunOptions& options, std::string& outcome);
    static int RunAndReport(const CommandLine& line, std::string& outcome);
    static std::string FailureText(const Cls_FileCopy& job);
    // Every run that got under way leaves its report in the history.
    static void RecordHistory(const CommandLine& line, const Cls_FileCopy& job);
    // A run that did not go well notifies the desktop; one that did, with --notify.
    static void Notify(const CommandLine& line, int exitStatus, const std::string& body);
    static int Check(const CommandLine& line);
};
