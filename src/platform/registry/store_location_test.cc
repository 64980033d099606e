#include "platform/registry/store_location.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace ctxmgr::registry {
namespace {

TEST(StoreLocation, StateDirectoryPlacesBothHives) {
  UseStateDirectory("/tmp/ctxmgr-location-check");
  EXPECT_EQ(MachineDatabasePath(), "/tmp/ctxmgr-location-check/machine.db");
  EXPECT_EQ(UserDatabasePath(),
            "/tmp/ctxmgr-location-check/users/" + std::to_string(::getuid()) + ".db");
}

}  // namespace
}  // namespace ctxmgr::registry
