#pragma once

// A network share as sshfs mounts one: an sshd of its own on 127.0.0.1 (a
// free port, host and client keys made for it, root's login by that key
// only) serving a local folder, mounted at Path() for the life of the
// object. Needs root, sshd, ssh-keygen and sshfs.

#include <sys/types.h>

#include <string>

#include "support/TempDir.h"

namespace fstest {

class SshfsShare {
public:
    // Serves `remoteFolder` (a folder of its own when empty).
    explicit SshfsShare(const std::string& remoteFolder = {});
    ~SshfsShare();  // unmounts, stops sshd
    SshfsShare(const SshfsShare&) = delete;
    SshfsShare& operator=(const SshfsShare&) = delete;

    bool Ok() const { return mounted_; }
    const std::string& Missing() const { return missing_; }
    const std::string& Path() const { return mountPoint_; }         // where the share is mounted
    const std::string& RemoteFolder() const { return remote_; }      // the served folder, seen directly

private:
    bool MakeKeys();
    void WriteConfig(int port) const;
    bool StartServer();
    bool WaitForServer(int port);
    bool MountShare();

    TempDir folder_;
    std::string remote_;
    std::string mountPoint_;
    std::string missing_;
    pid_t server_ = -1;
    int port_ = 0;
    bool mounted_ = false;
};

}  // namespace fstest
