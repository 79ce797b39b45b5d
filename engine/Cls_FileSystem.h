#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/FileSystemObject.h"

// A size in kilobytes with four decimal places, held exactly as a count of
// ten-thousandths of a kilobyte (bytes * 10000 / 1024, rounded half to even).
struct Currency {
    std::int64_t tenThousandths = 0;
    double Value() const { return static_cast<double>(tenThousandths) / 10000.0; }
    static Currency FromBytes(std::uint64_t bytes);
    friend bool operator==(const Currency&, const Currency&) = default;
};

// The file-system service: every operation reports its result as a value and
// never lets an error escape. Operations that record keep the number and
// description of their last failure for GetLng_ErrorNo / GetStr_ErrorDetail;
// those that reset clear both fields when they start.
//
// On this platform the drive part of an absolute path is its root "/" (a
// relative path has none), hidden means a name beginning with ".", system
// means a FIFO, socket or device, and an alias is a symbolic link.
class Cls_FileSystem {
public:
    // The object model itself, public so that other classes can use it directly.
    FileSystemObject FSO;
    // Whether the service shows its own messages; only GetCol_EnumSubDirList
    // shows one, and it does so whatever this says.
    bool MsgDisplayFlg_Prop = false;

    std::string GetStr_ErrorDetail() const;
    std::int32_t GetLng_ErrorNo() const;

    bool PFncBln_GetDriveFreeSpace(const std::string& Astr_Path, Currency& Acur_Space);
    bool PFncBln_CopyFolder(const std::string& Astr_Source, const std::string& Astr_Distination, bool Abln_Overwrite);
    bool PFncBln_CreateFolder(const std::string& Astr_Path);
    bool PFncBln_DeleteFolder(const std::string& Astr_Path, bool Abln_Force);
    bool PFncBln_CopyFile(const std::string& Astr_Source, const std::string& Astr_Distination, bool Abln_Overwrite);
    bool PFncBln_DeleteFile(const std::string& Astr_Path, bool Abln_Force);
    bool PFncBln_CheckDriveExists(const std::string& Astr_Path);
    bool PFncBln_CheckFolderExists(const std::string& Astr_Path);
    bool PFncBln_CheckFileExists(const std::string& Astr_Path);
    // "/" for an absolute path, "" for a relative one.
    std::string PFncStr_GetDriveName(const std::string& Astr_Path);
    Currency PFncCur_GetFolderSize(const std::string& Astr_Path);
    bool ChangeBln_ReadOnlyAttr(const std::string& Astr_Path, bool Abln_ReadOnly);
    std::vector<std::string> GetCol_EnumSubDirList(const std::string& Astr_Path);
    std::vector<std::string> GetCol_EnumFileList(const std::string& Astr_Path);
    std::string GetStr_ParentFolderPath(const std::string& Astr_Path);
    bool ChkBln_IsDriveValid(const std::string& Astr_Path);
    bool ChkBln_IsFolderNameValid(const std::string& Astr_Path);
    bool PFncBln_ChangeFileName(const std::string& Astr_OldPath, const std::string& Astr_NewPath);
    bool PFncBln_MoveDirectory(const std::string& Astr_BasePath, const std::string& Astr_MovePath);
    bool PFncBln_MoveFile(const std::string& Astr_BasePath, const std::string& Astr_MovePath);
    std::vector<std::string> PFncCol_EnumFileList(const std::string& Astr_Path);

    // Whether the service accepts the text as a path at all: not empty, no
    // NUL byte, valid UTF-8. Every operation fails on anything else.
    static bool IsValidPathText(const std::string& path);

private:
    void ResetError();
    void RecordError(const std::exception& error);
    // Runs `step` under the recording handler: true on success, false after
    // a failure that was stored in the error fields.
    template <typename Step>
    bool Recorded(Step&& step);

    std::string errorDetail_;
    std::int32_t errorNo_ = 0;
};
