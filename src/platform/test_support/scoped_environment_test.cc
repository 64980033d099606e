/*
 * Changes two variables inside an inner scope and checks them both there and after the scope has
 * ended.
 */
#include "platform/test_support/scoped_environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace ctxmgr::test_support {
namespace {

TEST(ScopedEnvironmentTest, EveryVariableGetsBackWhatItHadBefore) {
  ::setenv("CTXMGR_CHECK_SET", "before", 1);
  ::unsetenv("CTXMGR_CHECK_UNSET");
  {
    ScopedEnvironment environment;
    // Three changes in a row to one variable: the value restored must be "before", not "first" or
    // "second", which this object wrote itself.
    environment.Set("CTXMGR_CHECK_SET", "first");
    environment.Set("CTXMGR_CHECK_SET", "second");
    environment.Unset("CTXMGR_CHECK_SET");
    environment.Set("CTXMGR_CHECK_UNSET", "now set");
    EXPECT_EQ(EnvironmentValue("CTXMGR_CHECK_SET"), std::nullopt);
    EXPECT_EQ(EnvironmentValue("CTXMGR_CHECK_UNSET"), "now set");
  }
  EXPECT_EQ(EnvironmentValue("CTXMGR_CHECK_SET"), "before");
  EXPECT_EQ(EnvironmentValue("CTXMGR_CHECK_UNSET"), std::nullopt);
  ::unsetenv("CTXMGR_CHECK_SET");
}

}  // namespace
}  // namespace ctxmgr::test_support
