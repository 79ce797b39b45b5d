/*
 * Holds one descriptor number, with -1 for none, and forgets it when closing, so the same number
 * isn't closed twice.
 */
#include "app/Descriptor.h"

#include <cerrno>

#include <unistd.h>

int Descriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Descriptor::Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void Descriptor::Adopt(int fd) {
    Reset();
    fd_ = fd;
}

int Descriptor::Close() {
    const int fd = Release();
    return (fd >= 0 && ::close(fd) != 0) ? errno : 0;
}
