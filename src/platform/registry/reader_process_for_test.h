// Test helpers for checks that run in a child process: its exit code, and a child that may read
// the machine database but not write it, as a user without write access would.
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

// Runs `check` in a child that may read the machine database but not write it: as root the
// owner lets others read its files (they are its own alone otherwise) and the child becomes
// nobody (65534); otherwise the database files are made read-only first, which also stops their
// owner. The child reports the number of the first failed step through its exit code (100: it
// could not become nobody).
inline int RunAsReader(const std::string& database, int (*check)()) {
  const bool root = ::geteuid() == 0;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    ::chmod((database + suffix).c_str(), root ? 0644 : 0444);
  }
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    ::_exit(check());
  }
  return ExitCodeOf(child);
}

}  // namespace ctxmgr::registry
