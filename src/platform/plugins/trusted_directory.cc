#include "platform/plugins/trusted_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ctxmgr::plugins {

std::string TrustedPlugInDirectory() {
  const char* chosen = std::getenv(kPlugInDirectoryVariable);
  return chosen != nullptr && *chosen != '\0' ? std::string(chosen) : kDefaultPlugInDirectory;
}

std::string TrustProblem(int fd, bool directory) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
  if (directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
    return directory ? "is not a directory" : "is not a regular file";
  }
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
    return "belongs to user " + std::to_string(info.st_uid) + ", neither root nor this user";
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "is writable by group or others";
  return {};
}

}  // namespace ctxmgr::plugins
