#pragma once

#include <string>

// The local channel by which a second start of the window tells the running
// instance to come to the front: a Unix socket in the user's runtime folder.
// Nothing is read from it; a connection is the whole message, and only one
// from the same user counts.
class InstanceSocket {
public:
    InstanceSocket() = default;
    ~InstanceSocket();
    InstanceSocket(const InstanceSocket&) = delete;
    InstanceSocket& operator=(const InstanceSocket&) = delete;

    // Listens at `path`, replacing a socket of ours an earlier instance left
    // (the caller holds the instance lock). False when it cannot.
    bool Listen(const std::string& path);
    // The descriptor to watch for connections; -1 while not listening.
    int Descriptor() const { return fd_; }
    // Takes every pending connection; the number of them that came from
    // this same user.
    int AcceptCalls() const;

    // Connects to the running instance's socket at `path`, only when it is
    // a socket of this user. True when the instance was told.
    static bool Notify(const std::string& path);

private:
    int fd_ = -1;
    std::string path_;
};
