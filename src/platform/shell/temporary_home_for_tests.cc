/*
 * Points the environment at a temporary directory for the life of the object. The directory member
 * is built before the constructor body runs, so path() is ready when $HOME is set.
 */
#include "platform/shell/temporary_home_for_tests.h"

#include <filesystem>
#include <fstream>

namespace ctxmgr::shell {

TemporaryHome::TemporaryHome(std::string_view prefix) : directory_(prefix) {
  environment_.Set("HOME", path());
  for (const char* name :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    environment_.Unset(name);
  }
}

void TemporaryHome::WriteUserDirs(const std::string& text) const {
  std::filesystem::create_directories(path() + "/.config");
  std::ofstream(path() + "/.config/user-dirs.dirs", std::ios::binary) << text;
}

}  // namespace ctxmgr::shell
