// The one rule by which a failed file call becomes a failure of the system: the errno that the C
// library left turns into the system's error code (ENOENT: ERROR_FILE_NOT_FOUND, EACCES:
// ERROR_ACCESS_DENIED, ...), and the failure into a Result whose code is that error code as a
// result code (HRESULT_FROM_WIN32) and whose message names the file and says what the errno
// means: "/etc/x.reg: No such file or directory". Every function of this folder that reaches a
// file answers so, and the profile functions take their last-error values from the same rule:
// no caller keeps an errno, and SystemErrorOf (system_error.h) gives a failure's error code back.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/base/system_error.h"
#include "platform/base/types.h"

namespace ctxmgr::files {

// Which way the file was reached. A write creates a missing file, so a missing name there means
// a missing folder (ERROR_PATH_NOT_FOUND), where a read finds no file (ERROR_FILE_NOT_FOUND).
enum class FileAccess { kRead, kWrite };

// The system's error code for `error` (an errno); ERROR_SUCCESS for 0, ERROR_GEN_FAILURE for an
// errno the table does not name.
LSTATUS SystemErrorFromErrno(int error, FileAccess access);

// The C library's short English text for `error`.
std::string ErrorText(int error);

// The failure of reaching `path`: "PATH: " and the errno's text.
Result<> FileFailure(std::string_view path, int error, FileAccess access);
// The same code, with a text of the caller's that says more than the errno: "PATH: " + `what`.
Result<> FileFailure(std::string_view path, int error, FileAccess access, std::string_view what);

}  // namespace ctxmgr::files
