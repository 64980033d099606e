/*
 * Checks the four base directories inside a TemporaryHome, first with their variables unset, then
 * with overrides.
 */
#include "platform/shell/internal/base_directories.h"

#include <gtest/gtest.h>

#include "platform/shell/temporary_home_for_tests.h"

namespace ctxmgr::shell {
namespace {

TEST(BaseDirectories, ComeFromTheirVariablesWhenAbsoluteElseBelowHome) {
  TemporaryHome home;
  EXPECT_EQ(ConfigHome(), home.path() + "/.config");
  EXPECT_EQ(DataHome(), home.path() + "/.local/share");
  EXPECT_EQ(CacheHome(), home.path() + "/.cache");
  EXPECT_EQ(StateHome(), home.path() + "/.local/state");
  home.Set("XDG_DATA_HOME", "/data/");
  // "cache" is relative and so ignored, while "/data/" above is taken without its trailing slash.
  home.Set("XDG_CACHE_HOME", "cache");
  EXPECT_EQ(DataHome(), "/data");
  EXPECT_EQ(CacheHome(), home.path() + "/.cache");
}

}  // namespace
}  // namespace ctxmgr::shell
