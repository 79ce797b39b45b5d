#pragma once

#include <string>

#include "shell/ShellBackend.h"

class QWidget;

// Installs the backend the shell functions go through; nullptr restores the
// Qt one (QFileDialog, QDesktopServices). Returns the one installed before.
ShellBackend* SetShellBackend(ShellBackend* backend);

// The title of the folder dialog.
extern const char* const BrowseForFolderTitle;

// Shows the folder dialog (folders only) and gives the chosen folder's full
// path; empty when the user cancelled.
std::string BrowseForFolder(QWidget* owner);

// Opens the folder in the file manager. Only folders are handed over, so an
// executable or a document is never started by mistake; a refusal is
// reported through ReportShellError with the nearest code, a runtime failure
// with ShowRuntimeError. True when the desktop took the request.
bool OpenInExplorer(QWidget* owner, const std::string& path);

// Codes above 32 mean success (true, nothing shown). Any other code shows
// its text in an OK box under the application's title and gives false.
bool ReportShellError(long code);
// The text ReportShellError shows for a failure code.
std::string ShellErrorText(long code);

// Shell result codes used when the desktop refuses a request.
namespace ShellCode {
constexpr long Success = 42;
constexpr long PathNotFound = 3;
constexpr long AccessDenied = 5;
constexpr long NoAssociation = 31;
}  // namespace ShellCode
