#include "engine/Cls_FileSystem.h"

Currency Currency::FromBytes(std::uint64_t) { return {}; }

std::string Cls_FileSystem::GetStr_ErrorDetail() const { return errorDetail_; }
std::int32_t Cls_FileSystem::GetLng_ErrorNo() const { return errorNo_; }
bool Cls_FileSystem::PFncBln_GetDriveFreeSpace(const std::string& /*Astr_Path*/, Currency& /*Acur_Space*/) { return {}; }
bool Cls_FileSystem::PFncBln_CopyFolder(const std::string& /*Astr_Source*/, const std::string& /*Astr_Distination*/, bool /*Abln_Overwrite*/) { return {}; }
bool Cls_FileSystem::PFncBln_CreateFolder(const std::string& /*Astr_Path*/) { return {}; }
bool Cls_FileSystem::PFncBln_DeleteFolder(const std::string& /*Astr_Path*/, bool /*Abln_Force*/) { return {}; }
bool Cls_FileSystem::PFncBln_CopyFile(const std::string& /*Astr_Source*/, const std::string& /*Astr_Distination*/, bool /*Abln_Overwrite*/) { return {}; }
bool Cls_FileSystem::PFncBln_DeleteFile(const std::string& /*Astr_Path*/, bool /*Abln_Force*/) { return {}; }
bool Cls_FileSystem::PFncBln_CheckDriveExists(const std::string& /*Astr_Path*/) { return {}; }
bool Cls_FileSystem::PFncBln_CheckFolderExists(const std::string& /*Astr_Path*/) { return {}; }
bool Cls_FileSystem::PFncBln_CheckFileExists(const std::string& /*Astr_Path*/) { return {}; }
std::string Cls_FileSystem::PFncStr_GetDriveName(const std::string& /*Astr_Path*/) { return {}; }
Currency Cls_FileSystem::PFncCur_GetFolderSize(const std::string& /*Astr_Path*/) { return {}; }
bool Cls_FileSystem::ChangeBln_ReadOnlyAttr(const std::string& /*Astr_Path*/, bool /*Abln_ReadOnly*/) { return {}; }
std::vector<std::string> Cls_FileSystem::GetCol_EnumSubDirList(const std::string& /*Astr_Path*/) { return {}; }
std::vector<std::string> Cls_FileSystem::GetCol_EnumFileList(const std::string& /*Astr_Path*/) { return {}; }
std::string Cls_FileSystem::GetStr_ParentFolderPath(const std::string& /*Astr_Path*/) { return {}; }
bool Cls_FileSystem::ChkBln_IsDriveValid(const std::string& /*Astr_Path*/) { return {}; }
bool Cls_FileSystem::ChkBln_IsFolderNameValid(const std::string& /*Astr_Path*/) { return {}; }
bool Cls_FileSystem::PFncBln_ChangeFileName(const std::string& /*Astr_OldPath*/, const std::string& /*Astr_NewPath*/) { return {}; }
bool Cls_FileSystem::PFncBln_MoveDirectory(const std::string& /*Astr_BasePath*/, const std::string& /*Astr_MovePath*/) { return {}; }
bool Cls_FileSystem::PFncBln_MoveFile(const std::string& /*Astr_BasePath*/, const std::string& /*Astr_MovePath*/) { return {}; }
std::vector<std::string> Cls_FileSystem::PFncCol_EnumFileList(const std::string& /*Astr_Path*/) { return {}; }
