#pragma once

#include <optional>
#include <string>
#include <vector>

// The program's command line. Without arguments the program opens its
// window; the options below answer or run a saved setting without one.
// Parsing touches nothing: a bad line is refused before any file is read.
class CommandLine {
public:
    enum class Mode { Window, Help, Version, List, Run, Check };
    enum class Outcome { Ok, UsageError };

    // Reads the arguments after the program name. After UsageError,
    // ErrorText() says what was wrong.
    Outcome Parse(const std::vector<std::string>& args);

    const std::string& ErrorText() const { return errorText_; }
    static std::string UsageText();

    Mode RunMode = Mode::Window;
    std::string Title;         // --run, --check: the saved setting
    bool IsFileList = false;   // --file-list: print the copied files after the report
    bool IsDryRun = false;     // --dry-run: decide and report, change nothing
    bool IsNotify = false;     // --notify: a desktop notification after a run that went well too
    bool IsNoTrash = false;    // --no-trash: removals for good, and no overwritten copy kept
    // --keep-overwritten / --no-keep-overwritten: whether a copy written
    // over goes to the trash, against the preference and --no-trash; none
    // when neither was given.
    std::optional<bool> KeepOverwritten;

private:
    struct Option;
    static const std::vector<Option>& Options();

    bool ReadOption(const std::string& arg, const std::vector<std::string>& args, std::size_t& index);
    bool SetMode(Mode mode, const std::string& name);
    bool SetKeepOverwritten(bool keep, const std::string& name);
    bool CheckCombination();
    bool Fail(const std::string& text);

    std::string modeOption_;     // the option that chose the mode
    std::string runOnlyOption_;  // the first option seen that needs --run
    std::string errorText_;
};
