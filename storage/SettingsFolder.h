#pragma once

#include <string>

// Where the settings files live: the folder "ini" under the program's folder,
// or, for an installed program or when that folder cannot be created or
// written, "quorvel/ini" under the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config). The status file, the filter presets and
// their name list all use the one folder this resolves to.
class SettingsFolder {
public:
    static constexpr const char* FolderName = "ini";
    // Installed beside the program's "bin" folder by the install rules. An
    // installed program never keeps settings in its own folder, even where
    // it could write there (root and /usr/bin).
    static constexpr const char* InstalledMarker = "share/quorvel/settings-location";

    // Whether `appPath` is the "bin" folder of an installed tree.
    static bool IsInstalledProgram(const std::string& appPath);

    // The settings folder for a program in `appPath`, created with every
    // missing level. Falls back as above; when the fallback fails too, the
    // folder under `appPath` is returned and the files' own reads and writes
    // report the trouble.
    static std::string Resolve(const std::string& appPath);
    // The folder the settings of a program in `appPath` are read from by a
    // process that never writes them: the folder Resolve gives where it can
    // tell that without creating anything, else the first of the user's
    // folder and the one under `appPath` that holds a status file, even a
    // read-only one. Creates nothing; the result may not exist.
    static std::string ResolveForReading(const std::string& appPath);
    // Resolve(AppPath), or ResolveForReading(AppPath) once the process has
    // said it only reads; read afresh on every call.
    static std::string Path();
    // For the whole process: settings are only read from here on, so no
    // folder or file of them is created (the command mode).
    static void SetReadingOnly(bool readingOnly);
    static bool IsReadingOnly();

    // "quorvel/ini" under $XDG_CONFIG_HOME (when it is an absolute path) or
    // under $HOME/.config; empty when neither is known.
    static std::string UserFolder();

    // Creates the folder and every missing level above it; true when the
    // folder is there afterwards and a file can be written into it.
    static bool Prepare(const std::string& folder);

    // Creates every missing level of `folder` (from its root, or from the
    // current folder for a relative one); failures are passed over.
    static void CreateLevels(const std::string& folder);
};
