// The error codes the profile functions leave for their caller, as the platform's last-error
// value of the calling thread, and the one place where errno values become such codes.
#pragma once

#include "platform/base/types.h"

namespace ctxmgr::profile {

inline constexpr DWORD kErrorSuccess = 0;
inline constexpr DWORD kErrorFileNotFound = 2;
inline constexpr DWORD kErrorPathNotFound = 3;
inline constexpr DWORD kErrorAccessDenied = 5;
inline constexpr DWORD kErrorNotEnoughMemory = 8;
inline constexpr DWORD kErrorGenFailure = 31;
inline constexpr DWORD kErrorInvalidParameter = 87;
inline constexpr DWORD kErrorDiskFull = 112;
inline constexpr DWORD kErrorBusy = 170;
inline constexpr DWORD kErrorFilenameExcedRange = 206;
inline constexpr DWORD kErrorFileTooLarge = 223;
inline constexpr DWORD kErrorCantResolveFilename = 1921;

// The code of the calling thread's last profile call: kErrorSuccess after a call that found
// what it looked for or wrote what it was given.
DWORD LastError();
void SetLastError(DWORD error);

// `writing`: a missing file is created by a write, so ENOENT there means a missing folder.
DWORD ErrorFromErrno(int error, bool writing);

}  // namespace ctxmgr::profile
