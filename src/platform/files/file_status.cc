/*
 * Wraps a few system queries about files, users and streams in plain values, holding no state
 * between calls.
 */
#include "platform/files/file_status.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/file_error.h"

namespace ctxmgr::files {

Result<FileStatus> StatusOfPath(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return FileFailure(path, errno, FileAccess::kRead);
  FileStatus status;
  status.directory = S_ISDIR(info.st_mode);
  status.symbolic_link = S_ISLNK(info.st_mode);
  // Drops the file type bits, which are reported apart: 0100644 becomes 0644, and 041777 becomes
  // 01777.
  status.mode = info.st_mode & 07777;
  status.owner = info.st_uid;
  status.group = info.st_gid;
  return status;
}

std::string UserName(unsigned uid) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // The lookup can succeed and still find no entry, so both results are tested before the number
  // is used instead.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

unsigned EffectiveUser() { return ::geteuid(); }

}  // namespace ctxmgr::files
