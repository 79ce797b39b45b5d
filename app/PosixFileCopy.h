#pragma once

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

// Copies the content of the open regular file `in` (status `info`) to the
// same offsets of `out`, inside the kernel where it copies, through a buffer
// where it will not; a file with holes keeps them. 0 or an errno value; when
// `failed` is given it tells the side that failed.
int CopyContent(int in, int out, const struct stat& info, Side* failed = nullptr);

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
