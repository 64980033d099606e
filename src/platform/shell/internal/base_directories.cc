/*
 * Works out each per-user base directory from its environment variable or the home directory, with
 * one helper behind the four public functions. Nothing is cached, so a changed variable counts at
 * the next call.
 */
#include "platform/shell/internal/base_directories.h"

#include <cstdlib>

#include "platform/shell/internal/home_directory.h"
#include "platform/shell/internal/path_join.h"

namespace ctxmgr::shell {
namespace {

std::string BaseDirectory(const char* variable, std::string_view below_home) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return WithoutTrailingSlashes(value);
  }
  const std::string home = HomeDirectory();
  // Joining onto an empty home would give a path at the root, such as "/.config".
  if (home.empty()) return {};
  return JoinPath(home, below_home);
}

}  // namespace

std::string ConfigHome() { return BaseDirectory("XDG_CONFIG_HOME", ".config"); }
std::string DataHome() { return BaseDirectory("XDG_DATA_HOME", ".local/share"); }
std::string CacheHome() { return BaseDirectory("XDG_CACHE_HOME", ".cache"); }
std::string StateHome() { return BaseDirectory("XDG_STATE_HOME", ".local/state"); }

}  // namespace ctxmgr::shell
