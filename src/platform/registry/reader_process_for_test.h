// Test helpers for checks that run in a child process: its exit code, and a child that owns the
// machine database but may not write it.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace ctxmgr::registry {

// The child's exit code, 128 + the signal that ended it, or -1 when it cannot be waited for.
inline int ExitCodeOf(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `check` in a child that owns the machine store but may not write its database files:
// the files are made read-only, and as root (who writes whatever the mode) the store is handed
// to nobody (65534) for the child's run, which the child becomes. The child reports the number
// of the first failed step through its exit code (100: it could not become nobody). The store
// is given back as it was afterwards.
inline int RunAsReader(const std::string& database, int (*check)()) {
  const bool root = ::geteuid() == 0;
  const std::string directory = database.substr(0, database.find_last_of('/'));
  const auto hand_over = [&](uid_t owner, mode_t mode) {
    if (root) ::chown(directory.c_str(), owner, owner);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      if (root) ::chown((database + suffix).c_str(), owner, owner);
      ::chmod((database + suffix).c_str(), mode);
    }
  };
  hand_over(65534, 0444);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    ::_exit(check());
  }
  const int code = ExitCodeOf(child);
  hand_over(0, 0600);
  return code;
}

}  // namespace ctxmgr::registry
