#include "engine/mdl_FileSystem.h"

bool CreateFolderTree(const std::string& /*path*/) { return false; }
bool IsFolderPresent(const std::string& /*path*/) { return false; }
bool IsFilePresent(const std::string& /*path*/) { return false; }
bool SetReadOnlyTree(const std::string& /*path*/, bool /*readOnly*/) { return false; }
std::string ParentFolderOf(const std::string& /*path*/) { return {}; }
