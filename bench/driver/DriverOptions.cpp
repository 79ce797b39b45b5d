/*
 * Turns a command line into one job's options in two steps: Parse fills the public fields, and
 * ToRunOptions builds the engine's options from them. Parse hands each dashed argument to
 * ReadOption, which sets a switch or fetches a value, and date values are then checked and split.
 * A refusal stores its text and travels up as false until Parse returns UsageError. Parse adds to
 * what the fields already hold, so each command line needs a fresh object, and ToRunOptions is
 * meant for after Outcome::Run.
 */
#include "bench/driver/DriverOptions.h"

#include <cstddef>
#include <utility>

#include "engine/RunSetting.h"
#include "storage/Cls_LimitItem.h"

namespace {

// Switches that take no value, each bound to the field it sets.
const std::pair<const char*, bool DriverOptions::*> kSwitches[] = {
    {"--sync", &DriverOptions::IsSync},
    {"--date-check", &DriverOptions::IsDateCheck},
    {"--list-only", &DriverOptions::IsListOnly},
    {"--no-subdirs", &DriverOptions::IsNoSubdirs},
    {"--dirs-only", &DriverOptions::IsDirsOnly},
    {"--exts-only", &DriverOptions::IsExtsOnly},
    {"--names", &DriverOptions::IsNames},
    {"--list-dates", &DriverOptions::IsListDates},
    {"--keep-readonly", &DriverOptions::IsKeepReadOnly},
    {"--file-list", &DriverOptions::IsFileList},
    {"--dry-run", &DriverOptions::IsDryRun},
    {"--no-trash", &DriverOptions::IsNoTrash},
    {"--keep-overwritten", &DriverOptions::IsKeepOverwritten},
    {"--no-keep-overwritten", &DriverOptions::IsNoKeepOverwritten},
    {"--check", &DriverOptions::IsCheck},
    {"--progress", &DriverOptions::IsProgress},
};

// An empty text passes, so the caller has to check the length itself.
bool AllDigits(const std::string& text) {
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Needs two digits at `at` and `at + 1`, and checks neither. In "20240315", position 4 gives 0 *
// 10 + 3 = 3.
int TwoDigits(const std::string& text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Month and day, hour, minute and second within their ranges. The day is not
// held against the month's length: the job compares stamps as texts, so
// 20000231 is merely a bound no file can equal.
bool InRange(const std::string& digits) {
    const int month = TwoDigits(digits, 4);
    const int day = TwoDigits(digits, 6);
    if (month < 1 || month > 12 || day < 1 || day > 31) {
        return false;
    }
    // Only the 14-digit form has positions 8 to 13. 235959 is the latest time accepted; 240000 is
    // refused.
    if (digits.size() == 14) {
        return TwoDigits(digits, 8) < 24 && TwoDigits(digits, 10) < 60 && TwoDigits(digits, 12) < 60;
    }
    return true;
}

}  // namespace

// Kept by hand: an option added to kSwitches or ReadOption also needs its line here.
std::string DriverOptions::UsageText() {
    return "usage: quorvel-driver [options] SOURCE DESTINATION\n"
           "Copies SOURCE into DESTINATION, sub-folders included, and prints the run's report.\n"
           "  --sync                 remove what exists only in DESTINATION\n"
           "  --date-check           copy a file only when it is newer than its copy\n"
           "  --list-only            list the selected files, copy nothing; with --sync the\n"
           "                         files and folders only DESTINATION holds are still removed\n"
           "  --dry-run              print what the run would do (Copy, Remove, RemDir lines)\n"
           "                         and the report it would give; change nothing\n"
           "  --check                compare every file the run would copy with its copy in\n"
           "                         DESTINATION, by content; print one line per difference\n"
           "                         (Differs, Missing, with --sync Extra) and the check's\n"
           "                         report; copy, remove and change nothing\n"
           "  --no-trash             delete removed entries for good instead of moving them\n"
           "                         to the desktop trash, and keep no copy that is written over\n"
           "  --keep-overwritten     move a copy that is written over to the desktop trash\n"
           "                         first (the default, also after --no-trash)\n"
           "  --no-keep-overwritten  keep no copy that is written over\n"
           "  --no-subdirs           only the files lying directly in SOURCE\n"
           "  --dir NAME             folder name to leave out (repeatable)\n"
           "  --dirs-only            take only the folders named by --dir\n"
           "  --ext TEXT             file-name ending to leave out (repeatable)\n"
           "  --exts-only            take only the files ending in an --ext\n"
           "  --from yyyymmdd[hhmmss]    files modified at or after this time\n"
           "  --to yyyymmdd[hhmmss]      files modified at or before this time\n"
           "  --equals yyyymmdd[hhmmss]  files modified at exactly this time\n"
           "  --names                list file names instead of full paths\n"
           "  --list-dates           with --names, add each file's time to the list\n"
           "  --keep-readonly        leave read-only copies in DESTINATION untouched\n"
           "  --file-list            print the file list after the report\n"
           "  --progress             show the run's figures on standard error, rewritten in place\n"
           "  --help                 this text\n"
           "Exit status: 0 success (--check: every copy equals its source), 1 the run failed\n"
           "or was refused (--check: also a difference), 2 bad command line.\n";
}

DriverOptions::Outcome DriverOptions::Parse(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < args.size(); ++index) {
        const std::string& arg = args[index];
        // A lone "-" and an empty argument count as paths. After "--" everything does, so a folder
        // called "-old" can still be named.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            paths.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            // Ends the reading at once: a mistake after --help goes unreported, while one before
            // it has already returned UsageError.
            return Outcome::Help;
        } else if (!ReadOption(arg, args, index)) {
            return Outcome::UsageError;
        }
    }
    // Tested after the loop, so the order of the two switches does not matter.
    if (IsKeepOverwritten && IsNoKeepOverwritten) {
        Fail("--keep-overwritten and --no-keep-overwritten exclude each other");
        return Outcome::UsageError;
    }
    if (paths.size() != 2) {
        Fail("expected SOURCE and DESTINATION, got " + std::to_string(paths.size()) + " path(s)");
        return Outcome::UsageError;
    }
    // An empty argument was counted as a path above, so the count alone does not catch it.
    if (paths[0].empty() || paths[1].empty()) {
        Fail("SOURCE and DESTINATION must not be empty");
        return Outcome::UsageError;
    }
    Source = paths[0];
    Destination = paths[1];
    return Outcome::Run;
}

bool DriverOptions::ReadOption(const std::string& arg, const std::vector<std::string>& args,
                               std::size_t& index) {
    // "--name=value" and "--name value" mean the same.
    const std::size_t equals = arg.find('=');
    // Only the first "=" splits: "--ext=a=b" gives the name "--ext" and the value "a=b". Without
    // one, `equals` is npos and the whole argument is the name.
    const std::string name = arg.substr(0, equals);
    std::string inlineText;
    // Null means that no "=" was given. "--dir=" points to an empty text instead, so it has a
    // value and does not take the next argument.
    const std::string* inlineValue = nullptr;
    if (equals != std::string::npos) {
        inlineText = arg.substr(equals + 1);
        inlineValue = &inlineText;
    }
    for (const auto& [switchName, field] : kSwitches) {
        if (name == switchName) {
            if (inlineValue != nullptr) {
                // Refuses "--sync=" as well, since even an empty inline value is not null.
                return Fail("option " + name + " takes no value");
            }
            // Writes through the member pointer, so a new switch needs only a field and a table
            // row here.
            this->*field = true;
            return true;
        }
    }
    std::string value;
    if (name == "--dir" || name == "--ext") {
        if (!TakeValue(name, inlineValue, args, index, value)) {
            return false;
        }
        (name == "--dir" ? Folders : Extensions).push_back(value);
        return true;
    }
    // Null marks a name that is none of the three. Being the last names tried, this makes it an
    // unknown option.
    DateBound* bound = name == "--from" ? &From : name == "--to" ? &To : name == "--equals" ? &Equals : nullptr;
    if (bound == nullptr) {
        return Fail("unknown option: " + arg);
    }
    // The bound is written only once a value was found and passed its checks. When an option is
    // repeated, the later date replaces the earlier one, whereas --dir and --ext collect.
    return TakeValue(name, inlineValue, args, index, value) && ReadDateBound(name, value, *bound);
}

bool DriverOptions::TakeValue(const std::string& name, const std::string* inlineValue,
                              const std::vector<std::string>& args, std::size_t& index, std::string& value) {
    if (inlineValue != nullptr) {
        value = *inlineValue;
        return true;
    }
    if (index + 1 >= args.size()) {
        return Fail("option " + name + " needs a value");
    }
    // Moves Parse's own index, so the value is not read again as a path or option. It is taken as
    // it stands: "--dir --sync" names a folder "--sync" and sets no switch.
    value = args[++index];
    return true;
}

bool DriverOptions::ReadDateBound(const std::string& name, const std::string& text, DateBound& bound) {
    // The order matters: InRange reads fixed positions and does arithmetic on them, so length and
    // digits must be settled first.
    if ((text.size() != 8 && text.size() != 14) || !AllDigits(text) || !InRange(text)) {
        return Fail("option " + name + " needs yyyymmdd or yyyymmddhhmmss, got \"" + text + "\"");
    }
    bound.IsSet = true;
    bound.Date = text.substr(0, 8);
    // "20240315093000" gives the date "20240315" and the time "093000". With eight digits,
    // position 8 is the end of the text and substr returns an empty time.
    bound.Time = text.substr(8);
    return true;
}

// Returns false so that a caller can record the reason and refuse in one return statement.
bool DriverOptions::Fail(const std::string& text) {
    errorText_ = text;
    return false;
}

RunOptions DriverOptions::ToRunOptions() const {
    Cls_LimitItem filter;
    filter.SetIsSync(IsSync);
    // This and the next two settings are the negated switches, so all three are true when none of
    // those switches is given.
    filter.SetIsLimitDir(!IsDirsOnly);
    filter.SetIsLimitExt(!IsExtsOnly);
    filter.SetIsSubDir(!IsNoSubdirs);
    // Comes before the assignments below, which change single fields of its result and would
    // otherwise be overwritten.
    RunOptions options = RunSetting::OptionsFor(Source, Destination, IsDateCheck, !IsNoTrash, filter);
    // As given: the filter record would trim the blanks a name may begin or end with.
    for (const std::string& folder : Folders) options.AddFolder(folder);
    for (const std::string& ending : Extensions) options.AddEnding(ending);
    // A bound that was not given leaves the field as OptionsFor returned it.
    if (From.IsSet) options.newerThan = RunOptions::NewerThanBound(From.Date, From.Time);
    if (To.IsSet) options.olderThan = RunOptions::OlderThanBound(To.Date, To.Time);
    if (Equals.IsSet) options.sameDay = RunOptions::DateBoundText(Equals.Date, Equals.Time);
    options.listOnly = IsListOnly;
    options.dryRun = IsDryRun;
    options.namesOnly = IsNames;
    options.listWithDates = IsListDates;
    options.skipReadOnly = IsKeepReadOnly;
    // The pair of its own outweighs --no-trash, which covers both kinds.
    if (IsKeepOverwritten) options.keepOverwritten = true;
    // Parse refuses both switches together, so at most one of the two assignments runs. With
    // neither, the value from OptionsFor stands.
    if (IsNoKeepOverwritten) options.keepOverwritten = false;
    // Done last, so that the check is derived from options that already hold every change above.
    return IsCheck ? RunSetting::CheckFor(options) : options;
}
