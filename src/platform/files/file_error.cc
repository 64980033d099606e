#include "platform/files/file_error.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/base/system_error.h"

namespace ctxmgr::files {

// What the platform answers where a file cannot be reached for the same cause.
LSTATUS SystemErrorFromErrno(int error, FileAccess access) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return access == FileAccess::kWrite ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EBUSY:
      return ERROR_BUSY;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EFBIG:
      return ERROR_FILE_TOO_LARGE;
    case ELOOP:
      return ERROR_CANT_RESOLVE_FILENAME;
    default:
      return ERROR_GEN_FAILURE;
  }
}

std::string ErrorText(int error) { return std::strerror(error); }

Result<> FileFailure(std::string_view path, int error, FileAccess access) {
  return FileFailure(path, error, access, ErrorText(error));
}

Result<> FileFailure(std::string_view path, int error, FileAccess access, std::string_view what) {
  // A failure is never a success, even for an errno that was lost on the way.
  const LSTATUS code = error == 0 ? ERROR_GEN_FAILURE : SystemErrorFromErrno(error, access);
  std::string message(path);
  message += ": ";
  message += what;
  return {HRESULT_FROM_WIN32(static_cast<DWORD>(code)), std::move(message)};
}

}  // namespace ctxmgr::files
