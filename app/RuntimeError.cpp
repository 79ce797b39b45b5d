/*
 * Builds the program's error object and maps errno values to its numbers, with the system's
 * message and any path as the description.
 */
#include "app/RuntimeError.h"

#include <cerrno>
#include <cstring>

// The base is initialised first, so it copies the description before the member moves from it.
RuntimeError::RuntimeError(int number, std::string description, std::string source)
    : std::runtime_error(description), number_(number), description_(std::move(description)),
      source_(std::move(source)) {}

RuntimeError RuntimeError::FromErrno(int errnoValue, const std::string& path, const std::string& source) {
    int number;
    switch (errnoValue) {
    case ENOENT: number = FileNotFound; break;
    case ENOTDIR: number = PathNotFound; break;
    case EACCES:
    case EPERM:
    case EROFS: number = PermissionDenied; break;
    case EEXIST:
    case ENOTEMPTY: number = FileAlreadyExists; break;
    case ENOSPC:
    case EDQUOT: number = DiskFull; break;
    case EINVAL:
    case ENAMETOOLONG:
    case EILSEQ: number = InvalidArgument; break;
    case ENOMEM: number = OutOfMemory; break;
    // EIO, 5 on Linux, becomes 1005 and can't be taken for InvalidArgument.
    default: number = 1000 + errnoValue; break;
    }
    std::string text = std::strerror(errnoValue);
    if (!path.empty()) text += ": " + path;
    return RuntimeError(number, text, source);
}
