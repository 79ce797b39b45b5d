#pragma once

#include <cstdint>
#include <functional>

// Writes what the kernel holds in memory for a file, or for a whole file
// system, to the disk. Every flush the program makes goes through here, so a
// test can count the flushes and stand in for the system calls (to see when
// they come, or to make them fail).
class FileSystemFlush {
public:
    enum class Kind {
        FileSystem,  // syncfs: everything of the file system
        FileData,    // fdatasync: one file's data and what reading it needs
    };

    // syncfs of the file system that holds the open descriptor `fd`; 0 or
    // an errno value.
    static int FlushFileSystemOf(int fd);
    // fdatasync of the open file `fd`; 0 or an errno value.
    static int FlushDataOf(int fd);
    // Flushes of each kind asked for since the process started, stood-in
    // ones included.
    static std::uint64_t Count(Kind kind);

    // Called instead of the system calls while set; an empty one puts them
    // back.
    using Call = std::function<int(Kind kind, int fd)>;
    static void ReplaceCall(Call call);
};
