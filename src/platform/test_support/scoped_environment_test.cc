#include "platform/test_support/scoped_environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace ctxmgr::test_support {
namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = ::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(ScopedEnvironmentTest, EveryVariableGetsBackWhatItHadBefore) {
  ::setenv("CTXMGR_CHECK_SET", "before", 1);
  ::unsetenv("CTXMGR_CHECK_UNSET");
  {
    ScopedEnvironment environment;
    environment.Set("CTXMGR_CHECK_SET", "first");
    environment.Set("CTXMGR_CHECK_SET", "second");
    environment.Unset("CTXMGR_CHECK_SET");
    environment.Set("CTXMGR_CHECK_UNSET", "now set");
    EXPECT_EQ(Variable("CTXMGR_CHECK_SET"), std::nullopt);
    EXPECT_EQ(Variable("CTXMGR_CHECK_UNSET"), "now set");
  }
  EXPECT_EQ(Variable("CTXMGR_CHECK_SET"), "before");
  EXPECT_EQ(Variable("CTXMGR_CHECK_UNSET"), std::nullopt);
  ::unsetenv("CTXMGR_CHECK_SET");
}

}  // namespace
}  // namespace ctxmgr::test_support
