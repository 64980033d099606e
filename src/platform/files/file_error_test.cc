/*
 * Checks the errno table and the failures built from it. The first test sends a list of errno and
 * access pairs through the direct mapping, then through FileFailure, and expects the same system
 * code back from SystemErrorOf. The second covers a message text given by the caller and an errno
 * of 0, which must still produce a failure.
 */
#include "platform/files/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/base/system_error.h"

namespace ctxmgr::files {
namespace {

TEST(FileErrorTest, AnErrnoBecomesTheSystemsCodeByTheDirectionOfTheAccess) {
  struct Case {
    int error;
    FileAccess access;
    LSTATUS code;
  } cases[] = {
      {0, FileAccess::kRead, ERROR_SUCCESS},
      {ENOENT, FileAccess::kRead, ERROR_FILE_NOT_FOUND},
      {ENOENT, FileAccess::kWrite, ERROR_PATH_NOT_FOUND},  // the folder is what is missing
      {ENOTDIR, FileAccess::kRead, ERROR_PATH_NOT_FOUND},
      {EACCES, FileAccess::kRead, ERROR_ACCESS_DENIED},
      {EPERM, FileAccess::kWrite, ERROR_ACCESS_DENIED},
      {EISDIR, FileAccess::kRead, ERROR_ACCESS_DENIED},
      {EROFS, FileAccess::kWrite, ERROR_ACCESS_DENIED},
      {ENOSPC, FileAccess::kWrite, ERROR_DISK_FULL},
      {EDQUOT, FileAccess::kWrite, ERROR_DISK_FULL},
      {ELOOP, FileAccess::kRead, ERROR_CANT_RESOLVE_FILENAME},
      {ENAMETOOLONG, FileAccess::kRead, ERROR_FILENAME_EXCED_RANGE},
      {EFBIG, FileAccess::kRead, ERROR_FILE_TOO_LARGE},
      {EBUSY, FileAccess::kWrite, ERROR_BUSY},
      {ENOMEM, FileAccess::kRead, ERROR_NOT_ENOUGH_MEMORY},
      {EIO, FileAccess::kRead, ERROR_GEN_FAILURE},
  };
  // The same ENOENT appears in two rows because the access direction alone changes its code, and
  // EIO stands for an errno that falls to the table's default.
  for (const Case& c : cases) {
    EXPECT_EQ(SystemErrorFromErrno(c.error, c.access), c.code) << std::strerror(c.error);
    // Zero maps to ERROR_SUCCESS in the table, but FileFailure turns it into ERROR_GEN_FAILURE, so
    // the checks below would not hold for that row.
    if (c.error == 0) continue;
    const Result<> failure = FileFailure("/data/state.ini", c.error, c.access);
    EXPECT_FALSE(failure.ok());
    EXPECT_EQ(failure.code(), HRESULT_FROM_WIN32(static_cast<DWORD>(c.code)));
    EXPECT_EQ(SystemErrorOf(failure), c.code);
    EXPECT_EQ(failure.message(), "/data/state.ini: " + std::string(std::strerror(c.error)));
    EXPECT_EQ(failure.line(), 0u);
  }
}

TEST(FileErrorTest, AFailureWithTheCallersTextOrALostErrnoIsStillAFailure) {
  const Result<> too_big =
      FileFailure("in.reg", EFBIG, FileAccess::kRead, "is larger than 9 bytes");
  EXPECT_EQ(too_big.code(), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
  EXPECT_EQ(too_big.message(), "in.reg: is larger than 9 bytes");
  const Result<> lost = FileFailure("in.reg", 0, FileAccess::kWrite, "went wrong");
  EXPECT_FALSE(lost.ok());
  EXPECT_EQ(SystemErrorOf(lost), ERROR_GEN_FAILURE);
  // A default Result is a success, and reading its code back must not invent an error.
  EXPECT_EQ(SystemErrorOf(Result<>()), ERROR_SUCCESS);
}

}  // namespace
}  // namespace ctxmgr::files
