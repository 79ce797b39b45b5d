/*
 * Moves a damaged file, and its ".bak" copy if there is one, to a dated name beside it. Numbered
 * names are tried until one is free, and the new paths are returned. A failure to move the file
 * itself is thrown.
 */
#include "storage/DamagedFile.h"

#include <cstdio>

#include "app/RuntimeError.h"

namespace {

constexpr int MostAttempts = 100;

std::string Stamp(const LocalDateTime& when) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", when.year, when.month, when.day, when.hour,
                  when.minute, when.second);
    return text;
}

std::string Beside(const std::string& path, const std::string& name) {
    const std::string folder = FileSystemObject::ParentFolder(path);
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string DamagedFile::AsideName(const std::string& fileName, const LocalDateTime& when, int attempt) {
    const std::size_t dot = fileName.find_last_of('.');
    // A leading dot belongs to the name: ".status" has no extension, while "a.xml" splits into "a"
    // and ".xml".
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? fileName.substr(0, dot) : fileName;
    const std::string extension = hasExtension ? fileName.substr(dot) : std::string();
    std::string name = stem + ".damaged-" + Stamp(when);
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return name + extension;
}

DamagedFile::Aside DamagedFile::SetAside(const std::string& path, const LocalDateTime& when) {
    const FileSystemObject fso;
    // The new name and the backup are both placed by this resolved path, not by the one passed in.
    const std::string file = fso.LinkDestination(path);
    const std::string name = FileSystemObject::BaseName(file);
    for (int attempt = 1;; ++attempt) {
        Aside aside{Beside(file, AsideName(name, when, attempt)), {}};
        try {
            fso.Move(file, aside.file);  // never replaces what is there
        } catch (const RuntimeError& error) {
            // Only a taken name is worth another try; other errors, and a taken name on attempt
            // 100, go to the caller.
            if (error.Number() != RuntimeError::FileAlreadyExists || attempt == MostAttempts) throw;
            continue;
        }
        try {
            if (fso.FileExists(file + ".bak")) {
                fso.Move(file + ".bak", aside.file + ".bak");
                // Set after the move has succeeded, so an empty backup means that none was moved.
                aside.backup = aside.file + ".bak";
            }
        } catch (const RuntimeError&) {
            // The damaged file is safe; a backup that stays is merely at risk.
        }
        return aside;
    }
}
