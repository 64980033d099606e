/*
 * Finds the user's home directory, asking the environment first and the password database second,
 * and gives it without trailing slashes.
 */
#include "platform/shell/internal/home_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/shell/internal/path_join.h"

namespace ctxmgr::shell {

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return WithoutTrailingSlashes(home);
  }
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // ERANGE means the entry did not fit, so the buffer doubles, from 16384 to 32768 and so on,
  // until it reaches 1 MiB.
  while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1U << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
  return WithoutTrailingSlashes(found->pw_dir);
}

}  // namespace ctxmgr::shell
