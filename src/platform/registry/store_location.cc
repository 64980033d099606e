/*
 * Decides which files hold the machine database and the caller's own one. A directory chosen in
 * this process wins over CTXMGR_STATE_DIR, and a built-in default comes last; the per-user path
 * asks the same two first and turns to the caller's home only when neither is set and the caller
 * is not root. The choice is process-wide and guarded by one mutex, while the environment is read
 * afresh on each lookup, so two calls can give different paths.
 */
#include "platform/registry/store_location.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/registry/internal/database.h"
#include "platform/registry/internal/store_trust.h"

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
    // Copied while the lock is held, so a later UseStateDirectory cannot change what the caller
    // got.
    if (ChosenDirectory()) return ChosenDirectory();
  }
  const char* from_environment = std::getenv("CTXMGR_STATE_DIR");
  if (from_environment != nullptr && *from_environment != '\0')
    return std::string(from_environment);
  return std::nullopt;
}

// A process without $HOME (a service) still has a home in the password database. A relative
// HOME would put the store wherever the process happens to run: it does not count.
std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // Doubles from 16384, say, to 1 MiB in six steps; if even that is too small, `found` stays null
  // and the result is empty.
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1U << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
  return found->pw_dir;
}

}  // namespace

bool UseStateDirectory(const std::string& directory, std::string* problem) {
  std::string why;
  struct stat info {};
  // Any failure of stat passes, not just a missing directory: only an existing non-directory is
  // refused below.
  const int error = directory.empty() || ::stat(directory.c_str(), &info) == 0 ? 0 : errno;
  if (directory.empty()) {
    why = "an empty name is no directory";
  } else if (error == 0 && !S_ISDIR(info.st_mode)) {
    why = "is not a directory";
  }
  if (!why.empty()) {
    if (problem != nullptr) *problem = std::move(why);
    return false;
  }
  {
    // Released before LocationChanged runs: the mutex is not recursive, so a path looked up under
    // it would deadlock.
    std::lock_guard lock(LocationMutex());
    ChosenDirectory() = directory;
  }
  Database::LocationChanged();
  return true;
}

std::string MachineDatabasePath() {
  return StateDirectory().value_or(kDefaultStateDirectory) + "/machine.db";
}

std::optional<unsigned> MachineStoreOwner() {
  const std::string directory = RealPath(DirectoryOf(MachineDatabasePath()));
  struct stat info {};
  if (directory.empty() || ::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return std::nullopt;
  }
  return info.st_uid;
}

std::string UserDatabasePath() {
  const std::string uid = std::to_string(getuid());
  if (const auto state = StateDirectory()) return *state + "/users/" + uid + ".db";
  if (getuid() == 0) return std::string(kDefaultStateDirectory) + "/users/" + uid + ".db";
  const char* xdg_state = std::getenv("XDG_STATE_HOME");
  if (xdg_state != nullptr && *xdg_state == '/') return std::string(xdg_state) + "/ctxmgr/user.db";
  const std::string home = HomeDirectory();
  if (home.empty()) return {};
  return home + "/.local/state/ctxmgr/user.db";
}

}  // namespace ctxmgr::registry
