// The error codes the profile functions leave for their caller, as the platform's last-error
// value of the calling thread. They are the system's error codes (platform/base/system_error.h);
// a failed file access becomes one by the file rule (platform/files/file_error.h).
#pragma once

#include "platform/base/system_error.h"
#include "platform/base/types.h"

namespace ctxmgr::profile {

inline constexpr DWORD kErrorSuccess = ERROR_SUCCESS;
inline constexpr DWORD kErrorFileNotFound = ERROR_FILE_NOT_FOUND;
inline constexpr DWORD kErrorPathNotFound = ERROR_PATH_NOT_FOUND;
inline constexpr DWORD kErrorAccessDenied = ERROR_ACCESS_DENIED;
inline constexpr DWORD kErrorNotEnoughMemory = ERROR_NOT_ENOUGH_MEMORY;
inline constexpr DWORD kErrorGenFailure = ERROR_GEN_FAILURE;
inline constexpr DWORD kErrorInvalidParameter = ERROR_INVALID_PARAMETER;
inline constexpr DWORD kErrorDiskFull = ERROR_DISK_FULL;
inline constexpr DWORD kErrorBusy = ERROR_BUSY;
inline constexpr DWORD kErrorFilenameExcedRange = ERROR_FILENAME_EXCED_RANGE;
inline constexpr DWORD kErrorFileTooLarge = ERROR_FILE_TOO_LARGE;
inline constexpr DWORD kErrorCantResolveFilename = ERROR_CANT_RESOLVE_FILENAME;

// The code of the calling thread's last profile call: kErrorSuccess after a call that found
// what it looked for or wrote what it was given.
DWORD LastError();
void SetLastError(DWORD error);

}  // namespace ctxmgr::profile
