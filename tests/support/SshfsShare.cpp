/*
 * Brings up a private sshd on the loopback address and mounts a folder through it with sshfs. The
 * constructor makes the keys, starts the server and mounts the share, in that order: the server's
 * configuration names the key files, and the mount needs the client key and the port_ that the
 * server got. A step that fails leaves its reason in missing_ and mounted_ false. Keys,
 * configuration and log lie in folder_, which outlives the destructor's body.
 */
#include "support/SshfsShare.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/ExternalCommand.h"

namespace fstest {

namespace {

// A port nobody listens on now. Another process may take it before sshd
// does: the caller tries again then.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // Port 0 in the zeroed address lets the kernel choose a free port, and getsockname reads back
    // which one. If either call fails, port stays 0, which StartServer takes as failure.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// Shows only that something listens on the port, not that it is the sshd started here.
bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Gives at most the last 400 bytes, where a log has its latest errors; a file that cannot be
// opened gives an empty text.
std::string Tail(const std::string& file) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 400 ? text.substr(text.size() - 400) : text;
}

}  // namespace

SshfsShare::SshfsShare(const std::string& remoteFolder)
    : remote_(remoteFolder.empty() ? folder_.MakeDir("remote") : remoteFolder), mountPoint_(folder_.MakeDir("share")) {
    if (::geteuid() != 0) {
        missing_ = "root (the share logs in as root)";
        return;
    }
    if (const std::string missing = MissingPrograms({"sshd", "ssh-keygen", "sshfs", "fusermount"}); !missing.empty()) {
        missing_ = "programs missing: " + missing;
        return;
    }
    if (!MakeKeys() || !StartServer() || !MountShare()) return;
    mounted_ = true;
}

SshfsShare::~SshfsShare() {
    // Unmounts while sshd still answers, and before folder_ removes its contents: a removal that
    // went through a live mount would delete the files of the served folder.
    Unmount(mountPoint_);
    StopProgram(server_);
}

bool SshfsShare::MakeKeys() {
    for (const char* key : {"host_key", "client_key"}) {
        std::string output;
        if (RunProgram({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", folder_ / key}, &output) != 0) {
            missing_ = "ssh-keygen failed: " + output;
            return false;
        }
    }
    // The client's public key is the whole list of accepted keys, so no other key can log in.
    std::filesystem::copy_file(folder_ / "client_key.pub", folder_ / "authorized_keys");
    return true;
}

void SshfsShare::WriteConfig(int port) const {
    // Truncates because each attempt of StartServer writes the file again with another port.
    std::ofstream config(folder_ / "sshd_config", std::ios::trunc);
    config << "Port " << port << "\n"
           << "ListenAddress 127.0.0.1\n"
           << "HostKey " << folder_ / "host_key" << "\n"
           << "PidFile none\n"
           << "AuthorizedKeysFile " << folder_ / "authorized_keys" << "\n"
           << "PermitRootLogin prohibit-password\n"
           << "PubkeyAuthentication yes\n"
           << "PasswordAuthentication no\n"
           << "KbdInteractiveAuthentication no\n"
           << "UsePAM no\n"
           // The keys lie in a temporary folder that is not root's own.
           << "StrictModes no\n"
           << "Subsystem sftp internal-sftp\n";
}

bool SshfsShare::StartServer() {
    // sshd refuses to start without its privilege-separation folder, which
    // only a running system service creates.
    ::mkdir("/run/sshd", 0755);
    // Each attempt asks for a new port, as the last one may have been taken between FreePort and
    // the start of sshd.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = FreePort();
        if (port_ == 0) break;
        WriteConfig(port_);
        // sshd insists on being started by its absolute path, hence FindProgram. -D keeps it in
        // the foreground, so the process started here stays the server, and -e sends its messages
        // to standard error instead of the system log.
        server_ = StartProgram({FindProgram("sshd"), "-D", "-e", "-p", std::to_string(port_), "-f",
                                folder_ / "sshd_config"},
                               folder_ / "sshd.log");
        if (server_ > 0 && WaitForServer(port_)) return true;
        StopProgram(server_);
        // Forgets the stopped process, so that the destructor does not stop the same id again.
        server_ = -1;
    }
    missing_ = "sshd did not start: " + Tail(folder_ / "sshd.log");
    return false;
}

bool SshfsShare::WaitForServer(int port) {
    // Polls up to 500 times with 10 ms between, about 5 seconds. The child is looked at before the
    // port, because another program holding the port would accept the connection too.
    for (int wait = 0; wait < 500; ++wait) {
        int status = 0;
        // WNOHANG returns 0 at once while sshd runs. When it has ended, this call also reaps it,
        // and the id may then pass to another process, so server_ must not keep it.
        if (::waitpid(server_, &status, WNOHANG) == server_) {
            server_ = -1;  // it ended: the port was taken
            return false;
        }
        if (Accepts(port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool SshfsShare::MountShare() {
    // BatchMode: a key that is refused fails the mount instead of asking.
    const std::string options = "IdentityFile=" + folder_ / "client_key" +
                                ",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes,port=" +
                                std::to_string(port_);
    std::string output;
    // A zero exit status is not enough: the folder must also have become a mount point. The
    // server's log is added because the reason for a refused login stands there.
    if (RunProgram({"sshfs", "-o", options, "root@127.0.0.1:" + remote_, mountPoint_}, &output) != 0 ||
        !IsMountPoint(mountPoint_)) {
        missing_ = "sshfs did not mount the share: " + output + Tail(folder_ / "sshd.log");
        return false;
    }
    return true;
}

}  // namespace fstest
