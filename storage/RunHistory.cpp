/*
 * Writes one text file for each finished run and deletes the oldest ones beyond the limit. Record
 * supplies the folder and the current time to RecordIn, which creates the folder, picks a free
 * name, writes the text and then prunes. The time stamp that begins each name ties the parts
 * together: Prune recognises history files by it and finds the oldest by sorting names. A
 * RuntimeError on the way comes back as a message instead of reaching the caller.
 */
#include "storage/RunHistory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/RuntimeError.h"
#include "app/Utf8Text.h"
#include "app/mdlFileControl.h"
#include "storage/SettingsFolder.h"

namespace {

// IsHistoryName and FreeName use the literal 4 for the length of this text, so a longer or shorter
// extension has to change them too.
constexpr const char* Extension = ".txt";
// What a history file's name starts with: "YYYYMMDD-HHMMSS".
constexpr std::size_t StampLength = 15;

// Accepts null, which is what getenv gives for an unset variable.
bool IsAbsolute(const char* path) { return path && path[0] == PathSeparator; }

LocalDateTime Now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    FileTime now;
    now.seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return FileSystemObject::ToLocalTime(now);
}

// `width` is a minimum filled with zeros: 7 in width 2 gives "07".
std::string Digits(int value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

// Fixed widths from year down to second make plain string order the order in time, which Prune
// depends on.
std::string Stamp(const LocalDateTime& t) {
    return Digits(t.year, 4) + Digits(t.month, 2) + Digits(t.day, 2) + "-" + Digits(t.hour, 2) +
           Digits(t.minute, 2) + Digits(t.second, 2);
}

std::string ReadableStamp(const LocalDateTime& t) {
    return Digits(t.year, 4) + "-" + Digits(t.month, 2) + "-" + Digits(t.day, 2) + " " + Digits(t.hour, 2) + ":" +
           Digits(t.minute, 2) + ":" + Digits(t.second, 2);
}

// Keeps Prune from deleting files that do not look like history. The length test comes first, so
// the loop cannot read past the end. Only the shape is checked, not whether the digits form a real
// date.
bool IsHistoryName(const std::string& name) {
    if (name.size() < StampLength + 4) return false;
    for (std::size_t index = 0; index < StampLength; ++index) {
        const bool wantsDash = index == 8;
        const char c = name[index];
        if (wantsDash ? c != '-' : (c < '0' || c > '9')) return false;
    }
    return name.compare(name.size() - 4, 4, Extension) == 0;
}

// Takes an unsigned char so that bytes from 0x80 up do not count as negative and fall below 0x20.
bool IsUnsafeByte(unsigned char c) { return c < 0x20 || c == 0x7f || c == PathSeparator || c == '\\'; }

}  // namespace

std::string RunHistory::Folder() {
    std::string base;
    // A relative value is passed over as if it were unset, and HOME is tried next.
    if (const char* state = std::getenv("XDG_STATE_HOME"); IsAbsolute(state)) {
        base = state;
    } else if (const char* home = std::getenv("HOME"); IsAbsolute(home)) {
        base = JoinPath(JoinPath(home, ".local"), "state");
    } else {
        return {};
    }
    return JoinPath(JoinPath(base, "quorvel"), "history");
}

std::string RunHistory::SafeTitle(const std::string& title) {
    std::string safe;
    std::size_t at = 0;
    while (at < title.size() && title[at] == '.') ++at;
    // Whole characters are copied, so the limit never splits one: with 79 bytes taken, a
    // three-byte character ends the loop. Leading dots are already gone, so "..a/b" becomes "a_b".
    while (at < title.size()) {
        const std::size_t length = Utf8Text::CharacterLength(title, at);
        if (safe.size() + length > MaxTitleBytes) break;
        const bool single = length == 1;
        safe += single && IsUnsafeByte(static_cast<unsigned char>(title[at])) ? std::string("_")
                                                                                : title.substr(at, length);
        at += length;
    }
    // Reached with nothing for an empty title or one made only of dots.
    return safe.empty() ? std::string("run") : safe;
}

std::string RunHistory::FileNameFor(const LocalDateTime& when, const std::string& title) {
    return Stamp(when) + "-" + SafeTitle(title) + Extension;
}

std::string RunHistory::TextOf(const LocalDateTime& when, const Entry& entry) {
    std::string text = "Quorvel " + std::string(entry.dryRun ? "dry run" : "run") + "\n";
    text += "Time: " + ReadableStamp(when) + "\n";
    text += "Title: " + entry.title + "\n";
    text += "Source: " + entry.source + "\n";
    text += "Destination: " + entry.destination + "\n\n";
    // The title and folders above go in as given; only the report and the file list have their
    // line ends converted.
    text += ToLineFeeds(entry.report);
    if (!text.empty() && text.back() != '\n') text += "\n";
    if (!entry.fileList.empty()) text += "\nCopied files:\n" + ToLineFeeds(entry.fileList) + "\n";
    return text;
}

// Two runs of one title within a second get "-2", "-3"... before the
// extension rather than one replacing the other.
std::string RunHistory::FreeName(const std::string& folder, const LocalDateTime& when, const std::string& title) {
    const FileSystemObject fso;
    const std::string plain = FileNameFor(when, title);
    std::string name = plain;
    for (int number = 2; fso.Exists(JoinPath(folder, name)); ++number) {
        // Built from `plain` each time, so the numbers do not pile up: "x.txt" is followed by
        // "x-2.txt" and then "x-3.txt".
        name = plain.substr(0, plain.size() - 4) + "-" + std::to_string(number) + Extension;
    }
    return name;
}

void RunHistory::Prune(const std::string& folder) {
    const FileSystemObject fso;
    std::vector<std::string> names;
    for (const FolderEntry& entry : fso.ListFolderEntries(folder)) {
        if (entry.kind == EntryKind::File && IsHistoryName(entry.name)) names.push_back(entry.name);
    }
    if (names.size() <= KeptRuns) return;
    std::sort(names.begin(), names.end());
    // The early return above keeps this subtraction from wrapping around. With 203 names the
    // surplus is 3, and the first three in sorted order are deleted.
    const std::size_t surplus = names.size() - KeptRuns;
    for (std::size_t index = 0; index < surplus; ++index) fso.DeleteFile(JoinPath(folder, names[index]), true);
}

std::string RunHistory::RecordIn(const std::string& folder, const LocalDateTime& when, const Entry& entry) {
    if (folder.empty()) return "no folder for the run history (neither XDG_STATE_HOME nor HOME is set)";
    try {
        // Failures to create a level are swallowed there, so an unusable folder shows up at the
        // write below.
        SettingsFolder::CreateLevels(folder);
        const FileSystemObject fso;
        const std::string path = JoinPath(folder, FreeName(folder, when, entry.title));
        fso.WriteFileAtomically(path, TextOf(when, entry));
        // Runs after the write so that the new file counts towards the limit.
        Prune(folder);
        return {};
    } catch (const RuntimeError& error) {
        return "cannot write the run history in " + folder + ": " + error.what();
    }
}

std::string RunHistory::Record(const Entry& entry) { return RecordIn(Folder(), Now(), entry); }
