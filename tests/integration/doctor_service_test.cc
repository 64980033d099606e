// ctxmgr doctor's look for the service, against the bridge on a private bus: a service that
// answers passes; a bus that does not answer is reported as such and fails nothing, since the
// service is not part of this build.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bus/private_bus_for_test.h"
#include "platform/test_support/child_process.h"
#include "platform/test_support/temporary_directory.h"

namespace {

using nlohmann::json;

json ServiceLine(const std::string& bus, const std::string& store) {
  const auto run = ctxmgr::test_support::RunProgram(
      CTXMGR_BINARY, {"--store", store, "doctor", "--json", "--plugin-dir", "/usr", "--bus", bus});
  const json report = json::parse(run.out);
  for (const json& check : report["checks"]) {
    if (check["check"] == "service") return check;
  }
  return {};
}

TEST(DoctorServiceTest, FindsTheServiceThatAnswersOnTheBus) {
  ctxmgr::bus_test::PrivateBus bus;
  ASSERT_TRUE(bus.Start(CTXMGR_BUS_TEST_SERVER));
  ctxmgr::test_support::TemporaryDirectory directory("ctxmgr-doctor-bus");
  const json service = ServiceLine(bus.address(), directory.Path("store"));
  EXPECT_EQ(service["status"], "ok") << service.dump();
  EXPECT_NE(service["detail"].get<std::string>().find("QXKVO.CtxSvc answers"), std::string::npos);
}

TEST(DoctorServiceTest, ABusThatDoesNotAnswerIsSaidSo) {
  ctxmgr::test_support::TemporaryDirectory directory("ctxmgr-doctor-bus");
  const std::string address = "unix:path=" + directory.Path("no-bus");
  const json service = ServiceLine(address, directory.Path("store"));
  EXPECT_EQ(service["status"], "unavailable") << service.dump();
  EXPECT_NE(service["detail"].get<std::string>().find("does not answer"), std::string::npos);
}

}  // namespace
