#pragma once

#include <string>

// A fresh directory under the temporary folder, removed with everything in it
// (read-only files included) when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Path() joined with a relative path.
    std::string operator/(const std::string& relative) const;

    // Writes a file (creating parent folders) and returns its full path.
    std::string WriteFile(const std::string& relative, const std::string& content) const;
    std::string MakeDir(const std::string& relative) const;
    static std::string ReadFile(const std::string& fullPath);
    bool Exists(const std::string& relative) const;

private:
    std::string path_;
};
