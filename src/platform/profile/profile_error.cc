#include "platform/profile/profile_error.h"

#include <cerrno>

namespace ctxmgr::profile {
namespace {

thread_local DWORD last_error = kErrorSuccess;

}  // namespace

DWORD LastError() { return last_error; }
void SetLastError(DWORD error) { last_error = error; }

DWORD ErrorFromErrno(int error, bool writing) {
  switch (error) {
    case 0:
      return kErrorSuccess;
    case ENOENT:
      return writing ? kErrorPathNotFound : kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kErrorAccessDenied;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case EBUSY:
      return kErrorBusy;
    case ENAMETOOLONG:
      return kErrorFilenameExcedRange;
    case EFBIG:
      return kErrorFileTooLarge;
    case ELOOP:
      return kErrorCantResolveFilename;
    default:
      return kErrorGenFailure;
  }
}

}  // namespace ctxmgr::profile
