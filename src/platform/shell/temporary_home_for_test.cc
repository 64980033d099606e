/*
 * Makes a temporary directory, points $HOME at it and clears the base-directory variables, then
 * deletes the tree when the object ends.
 */
#include "platform/shell/temporary_home_for_test.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace ctxmgr::shell {

TemporaryHome::TemporaryHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ctxmgr-home-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern must be a writable string and holds the real
  // path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  setenv("HOME", path_.c_str(), 1);
  for (const char* name :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    unsetenv(name);
  }
}

TemporaryHome::~TemporaryHome() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TemporaryHome::WriteUserDirs(const std::string& text) const {
  std::filesystem::create_directories(path_ + "/.config");
  std::ofstream(path_ + "/.config/user-dirs.dirs", std::ios::binary) << text;
}

}  // namespace ctxmgr::shell
