/*
 * Opens folders and asks for folders through a replaceable backend, and turns a failed request
 * into a numbered shell code with its text. OpenInExplorer checks the path first, asks the backend
 * next, and looks at the path again when the backend says no; the resulting code goes to
 * ReportShellError, which decides between silence and a message box. The backend pointer is shared
 * by all calls, so an installed one must outlive its use.
 */
#include "shell/mdl_API_Shell32.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

#include "app/mdl_ErrorFunction.h"
#include "app/FileSystemObject.h"

const char* const BrowseForFolderTitle = "フォルダの選択";

namespace {

class QtShellBackend : public ShellBackend {
public:
    std::string ChooseFolder(QWidget* owner, const std::string& title) override {
        const QString chosen = QFileDialog::getExistingDirectory(
            owner, QString::fromStdString(title), QDir::homePath(),
            QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        return QDir::toNativeSeparators(chosen).toStdString();
    }
    bool OpenFolder(const std::string& folder) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
    }
};

QtShellBackend g_qtBackend;
ShellBackend* g_backend = &g_qtBackend;

// The code the designed shell gives for a folder it cannot show.
long RefusalCode(const std::string& path, bool askedDesktop) {
    const FileSystemObject fso;
    const EntryStatus status = fso.Probe(path);
    if (status.IsAbsent() || !status.IsKnown()) return ShellCode::PathNotFound;
    if (!status.IsFolderLike()) return ShellCode::NoAssociation;
    if (askedDesktop) {
        std::vector<FolderEntry> ignored;
        // The entries are thrown away; the listing is tried just to tell a folder that may not be
        // read (5) from one the desktop had no program for (31).
        if (fso.ReadFolderEntries(path, ignored) == RuntimeError::PermissionDenied) return ShellCode::AccessDenied;
        return ShellCode::NoAssociation;
    }
    return ShellCode::Success;
}

}  // namespace

ShellBackend* SetShellBackend(ShellBackend* backend) {
    // The backend is not owned here. The returned pointer can be passed back later to restore the
    // earlier state.
    ShellBackend* previous = g_backend;
    g_backend = backend ? backend : &g_qtBackend;
    return previous;
}

std::string BrowseForFolder(QWidget* owner) { return g_backend->ChooseFolder(owner, BrowseForFolderTitle); }

bool OpenInExplorer(QWidget* /*owner*/, const std::string& path) {
    try {
        long code = RefusalCode(path, false);
        if (code == ShellCode::Success && !g_backend->OpenFolder(path)) code = RefusalCode(path, true);
        return ReportShellError(code);
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
        return false;
    }
}

std::string ShellErrorText(long code) {
    switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 5: return "Access denied";
    case 8: return "Out of memory";
    case 11: return "Invalid EXE file or error in EXE image";
    case 26: return "A sharing violation occurred";
    case 27: return "Incomplete or invalid file association";
    case 28: return "DDE Time out";
    case 29: return "DDE transaction failed";
    case 30: return "DDE busy";
    case 31: return "No association for file extension";
    case 32: return "DLL not found";
    default: return "Unknown error";
    }
}

bool ReportShellError(long code) {
    // ShellCode::Success is 42 and passes here; PathNotFound is 3 and goes on to the box.
    if (code > 32) return true;
    // No title of its own: the box bears the application's title.
    ShowMessage(MsgStyle::Ok, ShellErrorText(code), "");
    return false;
}
