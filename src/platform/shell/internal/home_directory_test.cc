#include "platform/shell/internal/home_directory.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/shell/internal/base_directories.h"
#include "platform/shell/temporary_home_for_test.h"

namespace ctxmgr::shell {
namespace {

std::string PasswordDatabaseHome() {
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

TEST(HomeDirectory, ComesFromHomeElseFromThePasswordDatabase) {
  TemporaryHome home;
  EXPECT_EQ(HomeDirectory(), home.path());
  setenv("HOME", (home.path() + "//").c_str(), 1);
  EXPECT_EQ(HomeDirectory(), home.path());

  // A service started without $HOME, or with a relative one.
  unsetenv("HOME");
  EXPECT_EQ(HomeDirectory(), PasswordDatabaseHome());
  setenv("HOME", "relative/home", 1);
  EXPECT_EQ(HomeDirectory(), PasswordDatabaseHome());
  setenv("HOME", "", 1);
  EXPECT_EQ(HomeDirectory(), PasswordDatabaseHome());
}

TEST(BaseDirectories, ComeFromTheirVariablesWhenAbsoluteElseBelowHome) {
  TemporaryHome home;
  EXPECT_EQ(ConfigHome(), home.path() + "/.config");
  EXPECT_EQ(DataHome(), home.path() + "/.local/share");
  EXPECT_EQ(CacheHome(), home.path() + "/.cache");
  EXPECT_EQ(StateHome(), home.path() + "/.local/state");
  setenv("XDG_DATA_HOME", "/data/", 1);
  setenv("XDG_CACHE_HOME", "cache", 1);
  EXPECT_EQ(DataHome(), "/data");
  EXPECT_EQ(CacheHome(), home.path() + "/.cache");
}

}  // namespace
}  // namespace ctxmgr::shell
