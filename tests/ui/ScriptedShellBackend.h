#pragma once

#include <deque>
#include <string>
#include <vector>

#include "shell/mdl_API_Shell32.h"

// Answers the folder dialog from a queue (empty text = cancelled) and
// records every request to the file manager. Installs itself while it lives.
class ScriptedShellBackend : public ShellBackend {
public:
    ScriptedShellBackend() : previous_(SetShellBackend(this)) {}
    ~ScriptedShellBackend() override { SetShellBackend(previous_); }
    ScriptedShellBackend(const ScriptedShellBackend&) = delete;
    ScriptedShellBackend& operator=(const ScriptedShellBackend&) = delete;

    std::string ChooseFolder(QWidget*, const std::string& title) override {
        dialogTitles.push_back(title);
        if (folders.empty()) return {};
        std::string chosen = folders.front();
        folders.pop_front();
        return chosen;
    }
    bool OpenFolder(const std::string& folder) override {
        opened.push_back(folder);
        return acceptOpen;
    }

    std::deque<std::string> folders;
    std::vector<std::string> dialogTitles;
    std::vector<std::string> opened;
    bool acceptOpen = true;

private:
    ShellBackend* previous_;
};
