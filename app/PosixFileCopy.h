#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <sys/stat.h>

#include "app/FileSystemObject.h"

// The pieces of the platform layer that FileSystemObject's path-based
// operations and FolderHandle's handle-based ones share: reading a folder
// entry's kind, temporary-name limits and copying one open file's content.
namespace PosixFileCopy {

// The kind a listing's d_type gives (Unknown: the file system does not say).
EntryKind KindOfDirent(unsigned char type);

bool DotOrDotDot(const char* name);

// At most 120 bytes of a name, cut at a character boundary, so that a
// temporary name built on it stays within the file system's name limit.
std::string ShortName(const std::string& name);

// Which side of a copy an error came from.
enum class Side { Source, Destination };

// Not an errno value: the copy was stopped between two of its pieces.
constexpr int Stopped = -0x10005;

// What the one who started a copy follows of it while it runs: the bytes
// written so far are added to `written` piece by piece, a set `stop` ends
// the copy before its next piece with Stopped, and `sized` gets the size of
// each content copy begun. Any may be null.
struct CopyWatch {
    std::atomic<std::uint64_t>* written = nullptr;
    const std::atomic<bool>* stop = nullptr;
    std::atomic<std::uint64_t>* sized = nullptr;
};

// Copies the content of the open regular file `in` (status `info`) to the
// same offsets of `out`: as a clone sharing the source's blocks where the
// file system makes one, inside the kernel where it copies, through a buffer
// where it will not; a file with holes keeps them. A large file's pieces go
// to the disk as they are written (see StreamsToDisk). 0 or an errno value;
// when `failed` is given it tells the side that failed. `clonesRefused`,
// when given, is set once the destination refuses a clone, and no clone is
// tried while it is set. With a `watch` the copy goes in pieces of at most a
// few MiB, so a stop takes effect at once even inside a large file.
int CopyContent(int in, int out, const struct stat& info, Side* failed = nullptr,
                std::atomic<bool>* clonesRefused = nullptr, const CopyWatch* watch = nullptr);

// Whether a copy of `size` bytes has the disk write its pieces while it is
// being made, each piece waited for a few pieces later. Small files are
// left in memory for the one flush at a run's end, which costs less than a
// flush each; a large one would otherwise fill memory with data the disk
// only starts on once the kernel finds too much of it waiting, and a flush
// of it (before it replaces an old copy, or at the run's end) waits for all
// of it at once.
bool StreamsToDisk(std::uint64_t size);

// Copies the extended attributes of the open `in` to the open `out`: those
// of users (user.*) and the access lists always, security.* and trusted.*
// only for root (`root`), which alone may read and set them. A source that
// has none costs one call; a destination that cannot hold one (FAT, exFAT,
// some network shares, a name space it refuses) is no failure, the copy
// stands without it. 0 or an errno value.
int CopyAttributes(int in, int out, bool root);

// The error of a failed write to `out`, or ENOSPC where the drive it is on
// has no room left (or gives no counts and refused the write's access).
int AsFullDrive(int out, int error);

}  // namespace PosixFileCopy
