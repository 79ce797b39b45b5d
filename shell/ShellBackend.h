#pragma once

#include <string>

class QWidget;

// What the shell functions ask of the desktop: the folder dialog and the
// file manager. The program uses the Qt one; tests install a scripted one so
// no real dialog or file manager ever opens.
class ShellBackend {
public:
    virtual ~ShellBackend() = default;
    // A modal folder dialog with that title; the chosen folder's full path,
    // empty when the user cancelled.
    virtual std::string ChooseFolder(QWidget* owner, const std::string& title) = 0;
    // Asks the desktop to show the folder in its file manager; false when it refused.
    virtual bool OpenFolder(const std::string& folder) = 0;
};
