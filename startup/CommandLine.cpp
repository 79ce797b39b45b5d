/*
 * Turns the argument list into the public fields of CommandLine, driven by a table of options.
 * Parse hands each argument to ReadOption, which finds its row, fetches a value if the row wants
 * one and calls the row's `apply`; the handlers go through SetMode and SetKeepOverwritten where
 * options can conflict. A step that fails stores its text through Fail and returns false, which
 * ends the parse at the first error. Rules that depend on the whole line wait for
 * CheckCombination, so options may come in any order.
 */
#include "startup/CommandLine.h"

#include <functional>

// One row a recognised option: its name, whether it takes a value, and what
// it sets. Options that only make sense with --run say so in `runOnly`.
struct CommandLine::Option {
    const char* name;
    bool takesValue;
    bool runOnly;
    // False means that Fail has already stored the reason. `name` is the option as typed, without
    // any "=value", for use in messages.
    std::function<bool(CommandLine&, const std::string& name, const std::string& value)> apply;
};

// The table is built at the first call and shared by all parses, so the handlers capture nothing
// and get the object to change as a parameter.
const std::vector<CommandLine::Option>& CommandLine::Options() {
    static const std::vector<Option> options = {
        {"--help", false, false, [](CommandLine& line, const std::string& name, const std::string&) {
             return line.SetMode(Mode::Help, name);
         }},
        {"--version", false, false, [](CommandLine& line, const std::string& name, const std::string&) {
             return line.SetMode(Mode::Version, name);
         }},
        {"--list", false, false, [](CommandLine& line, const std::string& name, const std::string&) {
             return line.SetMode(Mode::List, name);
         }},
        {"--run", true, false, [](CommandLine& line, const std::string& name, const std::string& value) {
             // Catches "--run=" and an empty argument after "--run"; both count as a value given,
             // so ReadOption lets them through.
             if (value.empty()) return line.Fail(name + " needs the title of a saved setting");
             // Set before SetMode can refuse: with "--run A --run B" the title is already B when
             // the parse fails, so the fields mean nothing after a UsageError.
             line.Title = value;
             return line.SetMode(Mode::Run, name);
         }},
        {"--check", true, false, [](CommandLine& line, const std::string& name, const std::string& value) {
             if (value.empty()) return line.Fail(name + " needs the title of a saved setting");
             line.Title = value;
             return line.SetMode(Mode::Check, name);
         }},
        {"--file-list", false, true, [](CommandLine& line, const std::string&, const std::string&) {
             line.IsFileList = true;
             return true;
         }},
        {"--dry-run", false, true, [](CommandLine& line, const std::string&, const std::string&) {
             line.IsDryRun = true;
             return true;
         }},
        {"--notify", false, true, [](CommandLine& line, const std::string&, const std::string&) {
             line.IsNotify = true;
             return true;
         }},
        {"--no-trash", false, true, [](CommandLine& line, const std::string&, const std::string&) {
             line.IsNoTrash = true;
             return true;
         }},
        {"--keep-overwritten", false, true, [](CommandLine& line, const std::string& name, const std::string&) {
             return line.SetKeepOverwritten(true, name);
         }},
        {"--no-keep-overwritten", false, true, [](CommandLine& line, const std::string& name, const std::string&) {
             return line.SetKeepOverwritten(false, name);
         }},
    };
    return options;
}

std::string CommandLine::UsageText() {
    return "Usage: quorvel                   open the window\n"
           "       quorvel --run TITLE [--file-list] [--dry-run] [--notify] [--no-trash]\n"
           "                     [--keep-overwritten | --no-keep-overwritten]\n"
           "                                run the saved setting TITLE without a window\n"
           "       quorvel --check TITLE    compare the saved setting TITLE's backup with its source\n"
           "       quorvel --list           print the titles of the saved settings, one a line\n"
           "       quorvel --help | --version\n"
           "\n"
           "  --run TITLE    copies as the window does when TITLE is selected and the execute\n"
           "                 button is pressed (start-up filter, preset and date check from the\n"
           "                 preferences), then prints the run's report\n"
           "  --file-list    after the report, print the list of copied files\n"
           "  --dry-run      print what the run would do (Copy, Remove and RemDir lines) and\n"
           "                 the report it would give, and change nothing\n"
           "  --notify       also send a desktop notification when the run went well (one\n"
           "                 that fails, has failures or is refused always sends one)\n"
           "  --no-trash     delete removed entries for good instead of moving them to the\n"
           "                 desktop trash, and keep no copy that the run writes over\n"
           "  --keep-overwritten, --no-keep-overwritten\n"
           "                 whether a copy that the run writes over goes to the desktop trash\n"
           "                 first, whatever the preference and --no-trash say\n"
           "  --check TITLE  compares by content every file a run of TITLE would copy with its\n"
           "                 copy, and prints one line per difference (Differs, Missing, and\n"
           "                 for a synchronize setting Extra) and the check's report; copies,\n"
           "                 removes and changes nothing\n"
           "\n"
           "Exit status: 0 the run completed (--check: every copy equals its source), 1 it\n"
           "failed or had failures (--check: a difference, or a file that could not be\n"
           "read), 2 a usage error, 3 the run was refused (no such title, a missing source,\n"
           "overlapping folders).\n"
           "Each run's report and file list are kept in $XDG_STATE_HOME/quorvel/history/\n"
           "(else ~/.local/state/quorvel/history/), the last 200 runs.\n";
}

CommandLine::Outcome CommandLine::Parse(const std::vector<std::string>& args) {
    *this = CommandLine();
    for (std::size_t index = 0; index < args.size(); ++index) {
        // `index` goes by reference because an option may take the following argument as its
        // value; the loop then steps past both.
        if (!ReadOption(args[index], args, index)) return Outcome::UsageError;
    }
    return CheckCombination() ? Outcome::Ok : Outcome::UsageError;
}

bool CommandLine::ReadOption(const std::string& arg, const std::vector<std::string>& args, std::size_t& index) {
    // Compared as a whole, before any split at "=", so "-h=1" ends as an unknown option. The mode
    // remembers "-h" as its option, and a later conflict message names it that way.
    if (arg == "-h") return SetMode(Mode::Help, arg);
    const std::size_t equals = arg.find('=');
    // Without "=" `equals` is npos and the name is the whole argument. The split is at the first
    // "=", so "--run=a=b" gives the name "--run" and the value "a=b".
    const std::string name = arg.substr(0, equals);
    for (const Option& option : Options()) {
        if (name != option.name) continue;
        std::string value;
        if (option.takesValue) {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (index + 1 < args.size()) {
                // Taken as it stands, even with a leading dash: "--run --list" selects the setting
                // titled "--list" and does not list anything.
                value = args[++index];
            } else {
                return Fail(name + " needs a value");
            }
        } else if (equals != std::string::npos) {
            return Fail(name + " takes no value");
        }
        // Keeps the first such option for the message of CheckCombination; whether --run is there
        // cannot be known yet, as it may still follow.
        if (option.runOnly && runOnlyOption_.empty()) runOnlyOption_ = name;
        return option.apply(*this, name, value);
    }
    if (arg.rfind("-", 0) == 0) return Fail("unknown option " + arg);
    return Fail("unexpected argument " + arg);
}

bool CommandLine::SetMode(Mode mode, const std::string& name) {
    // Mode::Window doubles as "no mode chosen yet", so the first mode option passes. "--list --run
    // A" fails with "--run cannot be combined with --list".
    if (RunMode != Mode::Window && RunMode != mode) return Fail(name + " cannot be combined with " + modeOption_);
    // A repeated --help, --version or --list changes nothing and is accepted; a repeated --run or
    // --check would bring a second title.
    if (RunMode == mode && (mode == Mode::Run || mode == Mode::Check)) return Fail(name + " may be given once");
    RunMode = mode;
    modeOption_ = name;
    return true;
}

bool CommandLine::SetKeepOverwritten(bool keep, const std::string& name) {
    // Tests first whether a choice was made at all, then whether it differs: the same option twice
    // is fine, both together are refused whatever their order. An empty optional must stay
    // distinct from false, since it leaves the decision to the preference and --no-trash.
    if (KeepOverwritten && *KeepOverwritten != keep) {
        return Fail(name + " cannot be combined with " + (keep ? "--no-keep-overwritten" : "--keep-overwritten"));
    }
    KeepOverwritten = keep;
    return true;
}

bool CommandLine::CheckCombination() {
    // Help accepts run options beside it, so "--dry-run --help" still shows the usage. "--check A
    // --dry-run" is refused with "--dry-run needs --run", and so is "--dry-run" alone, where the
    // mode is still Window.
    if (runOnlyOption_.empty() || RunMode == Mode::Run || RunMode == Mode::Help) return true;
    return Fail(runOnlyOption_ + " needs --run");
}

// Returns false in each case, so that a caller can store the reason and give up in one return
// statement.
bool CommandLine::Fail(const std::string& text) {
    errorText_ = text;
    return false;
}
