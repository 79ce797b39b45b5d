#include "engine/mdl_FileSystem.h"

#include "engine/Cls_FileSystem.h"

// Each twin runs on a service of its own, whose error fields nobody reads.

bool CreateFolderTree(const std::string& path) { return Cls_FileSystem().PFncBln_CreateFolder(path); }

bool IsFolderPresent(const std::string& path) { return Cls_FileSystem().PFncBln_CheckFolderExists(path); }

bool IsFilePresent(const std::string& path) { return Cls_FileSystem().PFncBln_CheckFileExists(path); }

bool SetReadOnlyTree(const std::string& path, bool readOnly) {
    try {
        if (!Cls_FileSystem::IsValidPathText(path)) return false;
        // Unlike the class, the first failure anywhere ends the whole tree.
        FileSystemObject().SetReadOnlyTree(path, readOnly);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string ParentFolderOf(const std::string& path) { return Cls_FileSystem().GetStr_ParentFolderPath(path); }
