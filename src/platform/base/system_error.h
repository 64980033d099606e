// The system's error codes: the numbers that a failed registry or file call reports (LSTATUS,
// and the profile functions' last-error value), with their standard values. One list for every
// stand-in, so that the registry's codes and those of a failed file access are the same numbers;
// HRESULT_FROM_WIN32 makes a result code of one, and SystemErrorOf takes it back out of a Result.
#pragma once

#include "platform/base/hresult.h"
#include "platform/base/result.h"
#include "platform/base/types.h"

namespace ctxmgr {

inline constexpr LSTATUS ERROR_SUCCESS = 0;
inline constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
inline constexpr LSTATUS ERROR_PATH_NOT_FOUND = 3;
inline constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
inline constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
inline constexpr LSTATUS ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LSTATUS ERROR_GEN_FAILURE = 31;
inline constexpr LSTATUS ERROR_NOT_SUPPORTED = 50;
inline constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
inline constexpr LSTATUS ERROR_DISK_FULL = 112;
inline constexpr LSTATUS ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr LSTATUS ERROR_BAD_PATHNAME = 161;
inline constexpr LSTATUS ERROR_BUSY = 170;
inline constexpr LSTATUS ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr LSTATUS ERROR_FILE_TOO_LARGE = 223;
inline constexpr LSTATUS ERROR_MORE_DATA = 234;
inline constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;
inline constexpr LSTATUS ERROR_NOACCESS = 998;
inline constexpr LSTATUS ERROR_BADDB = 1009;
inline constexpr LSTATUS ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr LSTATUS ERROR_KEY_DELETED = 1018;
inline constexpr LSTATUS ERROR_CANT_RESOLVE_FILENAME = 1921;

// The system's error code that a failure made from one (HRESULT_FROM_WIN32) carries;
// ERROR_SUCCESS for a success.
inline LSTATUS SystemErrorOf(const Result<>& result) {
  return result.ok() ? ERROR_SUCCESS : static_cast<LSTATUS>(HRESULT_CODE(result.code()));
}

}  // namespace ctxmgr
