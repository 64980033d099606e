/*
 * Checks that TemporaryHome changes the environment only while it lives and takes its directory
 * along when it ends.
 */
#include "platform/shell/temporary_home_for_tests.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace ctxmgr::shell {
namespace {

TEST(TemporaryHomeTest, GivesBackTheVariablesItChangedAndRemovesTheHome) {
  const std::optional<std::string> home_before = test_support::EnvironmentValue("HOME");
  const std::optional<std::string> data_before = test_support::EnvironmentValue("XDG_DATA_HOME");
  ::setenv("XDG_CONFIG_HOME", "/config/before", 1);
  // Declared outside the block, so the path can still be looked up once the home is gone.
  std::string path;
  {
    TemporaryHome home;
    path = home.path();
    EXPECT_EQ(test_support::EnvironmentValue("HOME"), path);
    EXPECT_EQ(test_support::EnvironmentValue("XDG_CONFIG_HOME"), std::nullopt);
    home.WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    // Set through the home, so this variable must return to its earlier value or to being unset,
    // just as those changed by the constructor do.
    home.Set("XDG_DATA_HOME", "/data/inside");
  }
  EXPECT_EQ(test_support::EnvironmentValue("HOME"), home_before);
  EXPECT_EQ(test_support::EnvironmentValue("XDG_CONFIG_HOME"), "/config/before");
  EXPECT_EQ(test_support::EnvironmentValue("XDG_DATA_HOME"), data_before);
  EXPECT_FALSE(std::filesystem::exists(path));
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace ctxmgr::shell
