#pragma once

#include <cstddef>
#include <string>

#include "app/FileSystemObject.h"

// The history of finished runs: one UTF-8 text file a run, holding its
// report and its list of copied files, in the user's state folder. A timer's
// run that nobody watched can be read there afterwards. Only the newest
// `KeptRuns` files are kept.
class RunHistory {
public:
    static constexpr std::size_t KeptRuns = 200;

    struct Entry {
        std::string title;        // the saved setting's title; may be empty
        std::string source;       // the two folders of the run
        std::string destination;
        std::string report;       // the run's report, as the boxes show it
        std::string fileList;     // the copied files, as the clipboard gets them
        bool dryRun = false;
    };

    // "quorvel/history" under $XDG_STATE_HOME when that is an absolute path,
    // else under $HOME/.local/state; empty when neither is known.
    static std::string Folder();

    // The file name of a run: date and time first, so that names sort as the
    // runs happened, then the title made safe for a name.
    static std::string FileNameFor(const LocalDateTime& when, const std::string& title);
    // A title as part of a file name: no separator, no control character, no
    // leading dot, at most `MaxTitleBytes` bytes cut at a character boundary.
    static std::string SafeTitle(const std::string& title);

    // Writes the run's file into Folder() and prunes the oldest; empty when
    // written, else why not. The run's own outcome never depends on it.
    static std::string Record(const Entry& entry);
    static std::string RecordIn(const std::string& folder, const LocalDateTime& when, const Entry& entry);

    // The whole text of a run's file.
    static std::string TextOf(const LocalDateTime& when, const Entry& entry);

private:
    static constexpr std::size_t MaxTitleBytes = 80;
    static std::string FreeName(const std::string& folder, const LocalDateTime& when, const std::string& title);
    static void Prune(const std::string& folder);
};
