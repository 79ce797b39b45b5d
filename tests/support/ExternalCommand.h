#pragma once

// Running the system's own tools from a test: the mkfs and mount programs of
// the drive fixtures, sshd and sshfs. A program is started directly, never
// through a shell, so no path or name a test passes can change what runs.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fstest {

// The full path of a program on PATH or in the system folders (root's tools
// live in /usr/sbin, which a test's PATH may lack); empty when missing.
std::string FindProgram(const std::string& name);

// The names of `programs` that FindProgram does not find, separated by
// blanks; empty when all are there.
std::string MissingPrograms(const std::vector<std::string>& programs);

// Runs `arguments` (the first one the program's name) and waits for it.
// Standard output and error go to one file, read into `output` when given:
// a tool that leaves a daemon behind (sshfs, ntfs-3g) holds no pipe open.
// Returns the exit status, or -1 when the program did not run or did not
// exit normally.
int RunProgram(const std::vector<std::string>& arguments, std::string* output = nullptr);

// Starts `arguments` without waiting; its output and errors go to
// `logFile`. The process id, or -1 when it did not start.
pid_t StartProgram(const std::vector<std::string>& arguments, const std::string& logFile);

// Ends a process started by StartProgram: SIGTERM, then SIGKILL after a
// second, and waits for it.
void StopProgram(pid_t process);

// Makes (or cuts to) a file of `bytes` that takes no space until written.
bool MakeSparseFile(const std::string& path, std::uint64_t bytes);

// Makes a file of `bytes` whose space is all reserved, so a copy moves
// every byte of it (one with holes would keep them and take no time), with
// AllocatedFileMark written at its start, middle and end.
bool MakeAllocatedFile(const std::string& path, std::uint64_t bytes);
inline const std::string AllocatedFileMark = "mark";
// Whether the file at `path` has `bytes` and the marks MakeAllocatedFile wrote.
bool HasAllocatedFileMarks(const std::string& path, std::uint64_t bytes);

// Fills the file system that holds `folder` with a file `name` in it until
// the system refuses more (ENOSPC). False when something else stopped it.
bool FillFileSystem(const std::string& folder, const std::string& name);

// The bytes free for an ordinary user of the file system that holds `path`.
std::uint64_t FreeBytes(const std::string& path);

// Unmounts the file system at `path`: through fusermount for a FUSE one,
// else directly; a mount still busy after a few tries is detached.
void Unmount(const std::string& path);

// Whether a file system is mounted right at `path`.
bool IsMountPoint(const std::string& path);

}  // namespace fstest
