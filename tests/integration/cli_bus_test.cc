// ctxmgr --bus: the context commands against the service on a private bus instead of in the
// program, a state file saved by the service under a name relative to the tool's folder, the
// service's drive mapper, and the commands that work on the store directly, which take no --bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bus/private_bus_for_test.h"
#include "platform/files/whole_file.h"
#include "platform/test_support/child_process.h"
#include "platform/test_support/temporary_directory.h"

namespace ctxmgr {
namespace {

// The service on a private bus, and the tool run against it with a store of its own elsewhere,
// which stays empty: the service's is the one used.
class CliOverBusTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bus_.Start(CTXMGR_QXCTXSVC, {"--run", "--bus"})); }
  test_support::ProgramRun Ctxmgr(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--bus", bus_.address()});
    return test_support::RunProgram(CTXMGR_CLI, arguments, environment_);
  }

  bus_test::PrivateBus bus_;
  test_support::TemporaryDirectory own_{"ctxmgr-cli-own"};
  const test_support::EnvironmentChanges environment_ = {{"CTXMGR_STATE_DIR", own_.path()},
                                                         {"HOME", own_.path()}};
};

TEST_F(CliOverBusTest, TheContextCommandsRunAgainstTheService) {
  const test_support::ProgramRun expanded = Ctxmgr({"expand", "", "plain text"});
  EXPECT_EQ(expanded.exit_code, 0) << expanded.err;
  EXPECT_EQ(expanded.out, "plain text\n");
  const test_support::ProgramRun listed = Ctxmgr({"list", "--json"});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;

  // A relative name is the tool's, not the service's folder.
  test_support::TemporaryDirectory work("ctxmgr-cli-work");
  const std::string saved_from = std::filesystem::current_path().string();
  ASSERT_EQ(::chdir(work.path().c_str()), 0);
  const test_support::ProgramRun saved = Ctxmgr({"save", "state.ini"});
  ASSERT_EQ(::chdir(saved_from.c_str()), 0);
  EXPECT_EQ(saved.exit_code, 0) << saved.err;
  EXPECT_TRUE(files::ReadWholeFile(work.Path("state.ini")).ok());

  const test_support::ProgramRun refused = Ctxmgr({"store", "check"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find("--bus"), std::string::npos) << refused.err;
  EXPECT_EQ(bus_.StopServer(), 0);
}

// The service's drive mapper looks at the same machine, through its own manager of the service's
// store: the share stored for a device reaches the tool, and a context it lacks is its failure.
TEST_F(CliOverBusTest, DriveAsksTheServicesMapper) {
  const std::string id = "#Acme#Scanner#S1";
  const std::string share = "\\\\ctxmgr-test-nowhere\\Scans";  // mounted on no test machine
  // The manager loads the contexts of its default manufacturer.
  ASSERT_EQ(Ctxmgr({"reg", "add", "HKCR\\CLSID\\{3CA848DF-B06B-430B-8D32-BAF1A26A514E}\\ClassData",
                    "--value", "DefMfg", "--data", "Acme"})
                .exit_code,
            0);
  ASSERT_EQ(Ctxmgr({"create", id}).exit_code, 0);
  ASSERT_EQ(Ctxmgr({"func", "set", id, "Storage", "UNCPath", share}).exit_code, 0);
  const test_support::ProgramRun found = Ctxmgr({"drive", id});
  EXPECT_EQ(found.exit_code, 0) << found.err;
  EXPECT_EQ(found.out, share + "\n");
  // The tool's own store has no such context: the answer came from the service's.
  const test_support::ProgramRun here =
      test_support::RunProgram(CTXMGR_CLI, {"drive", id}, environment_);
  EXPECT_EQ(here.exit_code, 1);
  const test_support::ProgramRun missing = Ctxmgr({"drive", "#Acme#Scanner#S9"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("E_FAIL: no context #Acme#Scanner#S9"), std::string::npos)
      << missing.err;
  EXPECT_EQ(bus_.StopServer(), 0);
}

TEST(CliBusTest, AServiceThatIsNotThereIsOneErrorLine) {
  test_support::TemporaryDirectory own("ctxmgr-cli-own");
  const test_support::ProgramRun run =
      test_support::RunProgram(CTXMGR_CLI, {"--bus", "unix:path=" + own.Path("none"), "list"},
                               {{"CTXMGR_STATE_DIR", own.path()}, {"HOME", own.path()}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("cannot reach the service on the bus unix:path="), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace ctxmgr
