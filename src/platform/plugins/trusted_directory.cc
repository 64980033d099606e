/*
 * Chooses the plug-in directory, opens it without following a symlink in the last path component,
 * and judges an open descriptor by its type, owner and write bits.
 */
#include "platform/plugins/trusted_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ctxmgr::plugins {

std::string TrustedPlugInDirectory() {
  const char* chosen = std::getenv(kPlugInDirectoryVariable);
  // A variable set to an empty string counts as unset.
  return chosen != nullptr && *chosen != '\0' ? std::string(chosen) : kDefaultPlugInDirectory;
}

// Works on an open descriptor, so what is judged is what the caller goes on to use, even if the
// name is pointed elsewhere meanwhile. An empty result means no problem was found.
std::string TrustProblem(int fd, bool directory) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
  if (directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
    return directory ? "is not a directory" : "is not a regular file";
  }
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
    return "belongs to user " + std::to_string(info.st_uid) + ", neither root nor this user";
  }
  // Mode 0775 fails on the group bit and 0757 on the others bit, while 0755 passes.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "is writable by group or others";
  return {};
}

int OpenTrustedPlugInDirectory(const std::string& path, std::string* problem) {
  if (path.empty() || path.front() != '/') {
    *problem = path + ": the plug-in directory must be an absolute path";
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *problem = path + ": " +
               (errno == ELOOP || errno == ENOTDIR
                    ? std::string("is not a directory reached without a symlink")
                    : std::string(std::strerror(errno)));
    return -1;
  }
  if (std::string why = TrustProblem(fd, true); !why.empty()) {
    ::close(fd);
    *problem = path + ": " + why;
    return -1;
  }
  // The caller now owns the descriptor and must close it.
  return fd;
}

}  // namespace ctxmgr::plugins
