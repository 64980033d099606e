// Where a command runs, decided without a service: the bus --bus names, the store --store names,
// the caller's own store, a command that never runs over the bus, and a store of another user
// whose service cannot be reached.
#include "bus_choice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "platform/registry/store_location.h"
#include "platform/test_support/scoped_environment.h"
#include "platform/test_support/temporary_directory.h"

namespace ctxmgr::cli {
namespace {

struct ChoiceCase {
  std::vector<std::string> args;
  std::optional<std::string> bus;
  std::string reason_end;  // how the --verbose line ends
};

class BusChoiceTest : public ::testing::Test {
 protected:
  BusChoice Choose(const std::vector<std::string>& args) {
    line_ = {};
    EXPECT_EQ(ParseCommandLine(args, &line_).code(), S_OK);
    return ChooseBus(line_.invocation);
  }

  test_support::TemporaryDirectory directory_{"ctxmgr-bus-choice"};
  CommandLine line_;
};

TEST_F(BusChoiceTest, EachWayOfNamingTheStoreOrTheBusGivesItsChoice) {
  ASSERT_TRUE(registry::UseStateDirectory(directory_.path()));
  const ChoiceCase cases[] = {
      {{"list", "--bus", "session"}, "session", "on the session bus: --bus names it"},
      {{"--bus", "list"}, "system", "on the system bus: --bus names it"},
      {{"show", "#M", "--bus=unix:path=/run/b"},
       "unix:path=/run/b",
       "on the bus unix:path=/run/b: --bus names it"},
      {{"list", "--store", directory_.path()}, std::nullopt, ": --store names it"},
      {{"list"}, std::nullopt, "machine.db: it is the caller's"},
      {{"store", "check"}, std::nullopt, ": store check does not run over the bus"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const BusChoice choice = Choose(c.args);
    EXPECT_EQ(choice.bus, c.bus);
    EXPECT_TRUE(choice.reason.ends_with(c.reason_end)) << choice.reason;
    EXPECT_EQ(choice.unreachable, "");
  }
  ASSERT_TRUE(registry::UseStateDirectory(directory_.Path("not-yet")));
  EXPECT_TRUE(Choose({"list"}).reason.ends_with(": it is not there yet"));
}

TEST_F(BusChoiceTest, AnotherUsersStoreWithoutAServiceStaysHereAndSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the store to another user (nobody)";
  const std::string store = directory_.Path("store");
  std::filesystem::create_directory(store);
  ASSERT_EQ(::chown(store.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(registry::UseStateDirectory(store));
  test_support::ScopedEnvironment environment;
  environment.Set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + directory_.Path("no-bus"));
  const BusChoice choice = Choose({"list"});
  EXPECT_EQ(choice.bus, std::nullopt);
  EXPECT_NE(choice.reason.find("machine.db belongs to nobody, but the service was not reached"),
            std::string::npos)
      << choice.reason;
  EXPECT_TRUE(choice.unreachable.starts_with(
      "the service was not reached: the system bus cannot be reached ("))
      << choice.unreachable;
  // A command that does not run over the bus is not sent to the service at all.
  EXPECT_EQ(Choose({"store", "check"}).unreachable, "");
}

}  // namespace
}  // namespace ctxmgr::cli
