#pragma once

// An open file descriptor that is closed when the owner goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    // Gives the descriptor up without closing it.
    int Release();
    void Reset();
    // Closes the one held and takes `fd` instead.
    void Adopt(int fd);
    // Closes now and reports the close's error (delayed write errors show here).
    int Close();

private:
    int fd_;
};
