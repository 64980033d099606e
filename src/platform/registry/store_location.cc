#include "platform/registry/store_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace ctxmgr::registry {
namespace {

constexpr const char* kDefaultStateDirectory = "/var/lib/ctxmgr";

std::mutex& LocationMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<std::string>& ChosenDirectory() {
  static std::optional<std::string> directory;
  return directory;
}

std::optional<std::string> StateDirectory() {
  {
    std::lock_guard lock(LocationMutex());
    if (ChosenDirectory()) return ChosenDirectory();
  }
  const char* fromEnvironment = std::getenv("CTXMGR_STATE_DIR");
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return std::string(fromEnvironment);
  return std::nullopt;
}

// A process without $HOME (a service) still has a home in the password database.
std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/";
}

}  // namespace

void UseStateDirectory(const std::string& directory) {
  std::lock_guard lock(LocationMutex());
  ChosenDirectory() = directory;
}

std::string MachineDatabasePath() {
  return StateDirectory().value_or(kDefaultStateDirectory) + "/machine.db";
}

std::string UserDatabasePath() {
  const std::string uid = std::to_string(getuid());
  if (const auto state = StateDirectory()) return *state + "/users/" + uid + ".db";
  if (getuid() == 0) return std::string(kDefaultStateDirectory) + "/users/" + uid + ".db";
  const char* xdgState = std::getenv("XDG_STATE_HOME");
  const std::string base = (xdgState != nullptr && *xdgState == '/')
                               ? std::string(xdgState)
                               : HomeDirectory() + "/.local/state";
  return base + "/ctxmgr/user.db";
}

}  // namespace ctxmgr::registry
