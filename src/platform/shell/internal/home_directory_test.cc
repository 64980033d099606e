/*
 * Checks both sources of HomeDirectory by changing $HOME through a TemporaryHome, which puts the
 * variable back afterwards.
 */
#include "platform/shell/internal/home_directory.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/shell/temporary_home_for_tests.h"

namespace ctxmgr::shell {
namespace {

// Asks for the effective user, as HomeDirectory does, so that both look at the same entry.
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
  // An empty value is set but not absolute, so it counts like a missing one.
  home.Set("HOME", "");
  EXPECT_EQ(HomeDirectory(), PasswordDatabaseHome());
}

}  // namespace
}  // namespace ctxmgr::shell
