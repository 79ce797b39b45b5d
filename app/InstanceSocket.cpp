/*
 * Carries a bare "come forward" signal between two processes over a Unix socket file. The running
 * instance calls Listen, watches the descriptor and drains it with AcceptCalls; the second start
 * calls Notify, whose connection is closed at once without data. The destructor closes the socket
 * and removes its file.
 */
#include "app/InstanceSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool AddressOf(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too: with Linux's 108-byte sun_path, the longest path taken is
    // 107 bytes.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Another user's file under our name is never touched nor trusted.
bool IsOurSocket(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == ::getuid();
}

}  // namespace

InstanceSocket::~InstanceSocket() {
    if (fd_ < 0) return;
    ::close(fd_);
    if (IsOurSocket(path_)) ::unlink(path_.c_str());
}

bool InstanceSocket::Listen(const std::string& path) {
    sockaddr_un address;
    if (fd_ >= 0 || !AddressOf(path, address)) return false;
    // bind fails on a path that exists, so our old socket goes first; anything else there stays
    // and makes Listen fail.
    if (IsOurSocket(path)) ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Only the owner may connect; the peer's user is checked all the same.
    const mode_t previous = ::umask(0177);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::umask(previous);
    if (!bound || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

int InstanceSocket::AcceptCalls() const {
    int calls = 0;
    while (fd_ >= 0) {
        // The listening socket is non-blocking, so an empty queue returns an error and ends the
        // loop instead of hanging the caller.
        const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) break;
        ucred credentials {};
        socklen_t size = sizeof(credentials);
        if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid()) {
            ++calls;
        }
        ::close(peer);
    }
    return calls;
}

bool InstanceSocket::Notify(const std::string& path) {
    sockaddr_un address;
    if (!AddressOf(path, address) || !IsOurSocket(path)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Succeeds once the connection is queued, before the other side accepts it.
    const bool told = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return told;
}
