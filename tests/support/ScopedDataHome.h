#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable to a test folder for the life of the object
// and gives it back as it was.
class ScopedFolderVariable {
public:
    ScopedFolderVariable(const char* name, const std::string& folder) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, folder.c_str(), 1);
    }
    ~ScopedFolderVariable() {
        if (previous_) ::setenv(name_, previous_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedFolderVariable(const ScopedFolderVariable&) = delete;
    ScopedFolderVariable& operator=(const ScopedFolderVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// Points $XDG_DATA_HOME (where the home trash lives) at a test folder for the
// life of the object, so that nothing a test removes reaches the real trash.
class ScopedDataHome : public ScopedFolderVariable {
public:
    explicit ScopedDataHome(const std::string& folder) : ScopedFolderVariable("XDG_DATA_HOME", folder) {}
};
