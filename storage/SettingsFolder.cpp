/*
 * Chooses the folder for the settings files, either beside the program or under the user's
 * configuration folder. Path is the entry point, and a process-wide flag decides between two
 * routes. Resolve creates folders and proves them with a test write, while ResolveForReading only
 * looks at what exists and predicts the same choice where it can.
 */
#include "storage/SettingsFolder.h"

#include <cstdlib>

#include "app/RuntimeError.h"
#include "app/mdlFileControl.h"
#include "app/FileSystemObject.h"
#include "storage/Cls_MyStatus.h"

namespace {

constexpr const char* WriteProbeName = ".quorvel-write-test";

// Path reads this on every call, so SetReadingOnly has to run before the first Path call that must
// not create anything.
bool g_readingOnly = false;

// An unset variable and an empty one both come back as empty text, which IsAbsolute rejects.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == PathSeparator; }

}  // namespace

void SettingsFolder::CreateLevels(const std::string& folder) {
    const FileSystemObject fso;
    std::string built;
    std::size_t start = 0;
    if (IsAbsolute(folder)) {
        built = PathSeparatorText;
        start = 1;
    }
    while (start < folder.size()) {
        std::size_t end = folder.find(PathSeparator, start);
        if (end == std::string::npos) end = folder.size();
        // Empty parts from doubled or trailing separators are skipped: "/a//b/" creates "/a" and
        // then "/a/b".
        if (end > start) {
            if (!built.empty() && built.back() != PathSeparator) built += PathSeparator;
            built.append(folder, start, end - start);
            if (!fso.FolderExists(built)) {
                try {
                    // A failure does not stop the loop. Prepare checks afterwards whether the
                    // folder is there.
                    fso.CreateFolder(built);
                } catch (const RuntimeError&) {
                }
            }
        }
        start = end + 1;
    }
}

bool SettingsFolder::Prepare(const std::string& folder) {
    if (folder.empty()) return false;
    CreateLevels(folder);
    const FileSystemObject fso;
    if (!fso.FolderExists(folder)) return false;
    // Permission bits do not tell (root, read-only mounts): try a real write.
    const std::string probe = JoinPath(folder, WriteProbeName);
    try {
        // The probe is removed at once, and a failed removal also makes the folder count as
        // unusable.
        fso.WriteFileAtomically(probe, std::string());
        fso.DeleteFile(probe, true);
        return true;
    } catch (const RuntimeError&) {
        return false;
    }
}

std::string SettingsFolder::UserFolder() {
    std::string base = Environment("XDG_CONFIG_HOME");
    if (!IsAbsolute(base)) {
        const std::string home = Environment("HOME");
        if (!IsAbsolute(home)) return {};
        base = JoinPath(home, ".config");
    }
    return JoinPath(JoinPath(base, "quorvel"), FolderName);
}

bool SettingsFolder::IsInstalledProgram(const std::string& appPath) {
    if (FileSystemObject::BaseName(appPath) != "bin") return false;
    // The marker is looked for beside "bin", not inside it: for "/x/bin" it is
    // "/x/share/quorvel/settings-location".
    const std::string marker = JoinPath(FileSystemObject::ParentFolder(appPath), InstalledMarker);
    return FileSystemObject().FileExists(marker);
}

std::string SettingsFolder::Resolve(const std::string& appPath) {
    const std::string beside = JoinPath(appPath, FolderName);
    // The installed test comes first, so Prepare never creates a folder beside an installed
    // program.
    if (!IsInstalledProgram(appPath) && Prepare(beside)) return beside;
    const std::string user = UserFolder();
    if (Prepare(user)) return user;
    return beside;
}

std::string SettingsFolder::ResolveForReading(const std::string& appPath) {
    const FileSystemObject fso;
    const std::string beside = JoinPath(appPath, FolderName);
    const bool mayUseBeside = !IsInstalledProgram(appPath);
    // Where Resolve would create or keep the folder beside the program.
    if (mayUseBeside && (fso.FolderExists(beside) ? fso.MayWriteInto(beside) : fso.MayWriteInto(appPath))) {
        return beside;
    }
    const std::string user = UserFolder();
    const auto holdsStatus = [&fso](const std::string& folder) {
        return !folder.empty() && fso.FileExists(JoinPath(folder, Cls_MyStatus::DefaultFileName));
    };
    // The user's folder wins when both hold a status file. The one beside the program is accepted
    // here even though it is not writable.
    if (holdsStatus(user)) return user;
    if (mayUseBeside && holdsStatus(beside)) return beside;
    return user.empty() ? beside : user;
}

std::string SettingsFolder::Path() { return g_readingOnly ? ResolveForReading(AppPath) : Resolve(AppPath); }

void SettingsFolder::SetReadingOnly(bool readingOnly) { g_readingOnly = readingOnly; }

bool SettingsFolder::IsReadingOnly() { return g_readingOnly; }
