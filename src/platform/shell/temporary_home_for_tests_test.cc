#include "platform/shell/temporary_home_for_tests.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace ctxmgr::shell {
namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = ::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(TemporaryHomeTest, GivesBackTheVariablesItChangedAndRemovesTheHome) {
  const std::optional<std::string> home_before = Variable("HOME");
  const std::optional<std::string> data_before = Variable("XDG_DATA_HOME");
  ::setenv("XDG_CONFIG_HOME", "/config/before", 1);
  std::string path;
  {
    TemporaryHome home;
    path = home.path();
    EXPECT_EQ(Variable("HOME"), path);
    EXPECT_EQ(Variable("XDG_CONFIG_HOME"), std::nullopt);
    home.WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    home.Set("XDG_DATA_HOME", "/data/inside");
  }
  EXPECT_EQ(Variable("HOME"), home_before);
  EXPECT_EQ(Variable("XDG_CONFIG_HOME"), "/config/before");
  EXPECT_EQ(Variable("XDG_DATA_HOME"), data_before);
  EXPECT_FALSE(std::filesystem::exists(path));
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace ctxmgr::shell
