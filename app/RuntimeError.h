#pragma once

#include <stdexcept>
#include <string>

// A runtime failure as the whole program reports it: a number, a description
// and the name of the place that raised it. Numbers follow the classic
// file-system and collection errors (see the constants below).
class RuntimeError : public std::runtime_error {
public:
    static constexpr int InvalidArgument = 5;
    static constexpr int OutOfMemory = 7;
    static constexpr int TypeMismatch = 13;
    static constexpr int FileNotFound = 53;
    static constexpr int FileAlreadyExists = 58;
    static constexpr int DiskFull = 61;
    static constexpr int PermissionDenied = 70;
    static constexpr int PathNotFound = 76;
    static constexpr int KeyAlreadyExists = 457;

    RuntimeError(int number, std::string description, std::string source);

    int Number() const { return number_; }
    const std::string& Description() const { return description_; }
    const std::string& Source() const { return source_; }

    // Maps an errno value onto the numbers above (anything unknown keeps
    // a number of its own above 1000 so it never reads as a known case).
    static RuntimeError FromErrno(int errnoValue, const std::string& path, const std::string& source);

private:
    int number_;
    std::string description_;
    std::string source_;
};
