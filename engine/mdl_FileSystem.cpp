#include "engine/mdl_FileSystem.h"

#include "engine/Cls_FileSystem.h"

// Each twin runs on a service of its own, whose error fields nobody reads.

bool CreateFolderTree(const std::string& path) { return Cls_FileSystem().PFncBln_CreateFolder(path); }

bool IsFolderPresent(const std::string& path) { return Cls_FileSystem().PFncBln_CheckFolderExists(path); }

bool IsFilePresent(const std::string& path) { return Cls_FileSystem().PFncBln_CheckFileExists(path); }

bool SetReadOnlyTree(const std::string& path, bool readOnly) {
    try {
        // The class validates its input; bad text gives false there too.
        Cls_FileSystem service;
        if (!service.PFncBln_CheckFileExists(path) && !service.FSO.Probe(path).IsKnown()) return false;
        service.FSO.SetReadOnlyTree(path, readOnly);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string ParentFolderOf(const std::string& path) { return Cls_FileSystem().GetStr_ParentFolderPath(path); }
