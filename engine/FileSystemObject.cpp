/*
 * Answers file-system requests without touching the disk or reading an argument. The members
 * declared noexcept return a fixed value, while the others throw one common RuntimeError through
 * NotYet. There is no shared state and no order of calls to keep. A caller therefore has to be
 * ready for the exception from the throwing members, and must not take the fixed answers as facts
 * about a path.
 */
#include "engine/FileSystemObject.h"

#include "app/RuntimeError.h"

namespace {
// Being noreturn, it lets the members below that have a return type end without a return
// statement. Whoever adds a path that returns normally here must give those members a value to
// return.
[[noreturn]] void NotYet() { throw RuntimeError(RuntimeError::InvalidArgument, "not available yet", "FileSystemObject"); }
}  // namespace

// The noexcept members cannot use NotYet: an exception leaving them would end the program through
// std::terminate. This one gives a default-made EntryStatus instead.
EntryStatus FileSystemObject::Probe(const std::string& /*path*/) const noexcept { return {}; }
// The empty braces make a bool false, here and in the two folder and file tests below, whatever
// the path.
bool FileSystemObject::Exists(const std::string& /*path*/) const noexcept { return {}; }
bool FileSystemObject::FolderExists(const std::string& /*path*/) const noexcept { return {}; }
bool FileSystemObject::FileExists(const std::string& /*path*/) const noexcept { return {}; }
FolderListing FileSystemObject::ListFolder(const std::string& /*folder*/) const { NotYet(); }
std::vector<FolderEntry> FileSystemObject::ListFolderEntries(const std::string& /*folder*/) const { NotYet(); }
// Reports failure by a nonzero result instead of an exception. The output vector is left as it
// came, so entries from an earlier call would still be in it.
int FileSystemObject::ReadFolderEntries(const std::string& /*folder*/, std::vector<FolderEntry>& /*out*/) const noexcept { return 5; }
// The members that would write, from here on, throw before any change, so source and destination
// stay as they were.
void FileSystemObject::CopyFile(const std::string& /*source*/, const std::string& /*destination*/, bool /*overwrite*/) const { NotYet(); }
void FileSystemObject::CopyFolder(const std::string& /*source*/, const std::string& /*destination*/, bool /*overwrite*/) const { NotYet(); }
void FileSystemObject::DeleteFile(const std::string& /*path*/, bool /*force*/) const { NotYet(); }
void FileSystemObject::CreateFolder(const std::string& /*path*/) const { NotYet(); }
void FileSystemObject::RemoveEmptyFolder(const std::string& /*path*/) const { NotYet(); }
void FileSystemObject::DeleteFolder(const std::string& /*path*/, bool /*force*/) const { NotYet(); }
void FileSystemObject::Move(const std::string& /*source*/, const std::string& /*destination*/) const { NotYet(); }
void FileSystemObject::MoveFile(const std::string& /*source*/, const std::string& /*destination*/) const { NotYet(); }
void FileSystemObject::MoveFolder(const std::string& /*source*/, const std::string& /*destination*/) const { NotYet(); }
void FileSystemObject::SetReadOnly(const std::string& /*path*/, bool /*readOnly*/) const { NotYet(); }
bool FileSystemObject::IsReadOnly(const std::string& /*path*/) const { NotYet(); }
FileTime FileSystemObject::LastModified(const std::string& /*path*/) const { NotYet(); }
LocalDateTime FileSystemObject::LastModifiedLocal(const std::string& /*path*/) const { NotYet(); }
LocalDateTime FileSystemObject::ToLocalTime(const FileTime& /*time*/) { NotYet(); }
std::uint64_t FileSystemObject::FileSize(const std::string& /*path*/) const { NotYet(); }
std::uint64_t FileSystemObject::FolderSize(const std::string& /*path*/) const { NotYet(); }
std::uint64_t FileSystemObject::FreeSpace(const std::string& /*path*/) const { NotYet(); }
std::string FileSystemObject::AbsolutePath(const std::string& /*path*/) const { NotYet(); }
std::string FileSystemObject::NormalizePath(const std::string& /*absolutePath*/) { NotYet(); }
std::string FileSystemObject::ParentFolder(const std::string& /*path*/) { NotYet(); }
std::string FileSystemObject::BaseName(const std::string& /*path*/) { NotYet(); }
std::string FileSystemObject::RealPath(const std::string& /*path*/) const { NotYet(); }
FolderIdentity FileSystemObject::Identity(const std::string& /*path*/) const { NotYet(); }
std::string FileSystemObject::ReadWholeFile(const std::string& /*path*/) const { NotYet(); }
void FileSystemObject::WriteFileAtomically(const std::string& /*path*/, const std::string& /*bytes*/) const { NotYet(); }
