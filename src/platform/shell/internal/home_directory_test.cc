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
  home.Set("HOME", home.path() + "//");
  EXPECT_EQ(HomeDirectory(), home.path());

  // A service started without $HOME, or with a relative one.
  home.Unset("HOME");
  EXPECT_EQ(HomeDirectory(), PasswordDatabaseHome());
  home.Set("HOME", "relative/home");
  EXPECT_EQ(HomeDirectory(), PasswordDatabaseHome());
  home.Set("HOME", "");
  EXPECT_EQ(HomeDirectory(), PasswordDatabaseHome());
}

TEST(BaseDirectories, ComeFromTheirVariablesWhenAbsoluteElseBelowHome) {
  TemporaryHome home;
  EXPECT_EQ(ConfigHome(), home.path() + "/.config");
  EXPECT_EQ(DataHome(), home.path() + "/.local/share");
  EXPECT_EQ(CacheHome(), home.path() + "/.cache");
  EXPECT_EQ(StateHome(), home.path() + "/.local/state");
  home.Set("XDG_DATA_HOME", "/data/");
  home.Set("XDG_CACHE_HOME", "cache");
  EXPECT_EQ(DataHome(), "/data");
  EXPECT_EQ(CacheHome(), home.path() + "/.cache");
}

}  // namespace
}  // namespace ctxmgr::shell
