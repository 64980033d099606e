// ctxmgr doctor's look for the service on a private bus: the freshly built service answers with
// the tool's version and passes; a service of another version, one that reports none and a bus
// where nobody owns the name fail, each with what to do; a bus that does not answer is reported
// as such and fails nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "bus/bus_contract.h"
#include "bus/bus_handles.h"
#include "bus/private_bus_for_test.h"
#include "platform/files/installed_file.h"
#include "platform/files/whole_file.h"
#include "platform/test_support/child_process.h"
#include "platform/test_support/temporary_directory.h"

namespace {

using nlohmann::json;

// Runs the built tool's doctor in a child process against the given store and bus, and picks out
// of its JSON report the entry whose "check" is "service". The exit status is not looked at,
// because a diagnosis that fails still prints the report the tests want to read.
json ServiceLine(const std::string& bus, const std::string& store) {
  const auto run = ctxmgr::test_support::RunProgram(
      CTXMGR_BINARY, {"--store", store, "doctor", "--json", "--plugin-dir", "/usr", "--bus", bus});
  // Output that is not JSON makes parse throw, which gtest reports as a failure of the calling
  // test.
  const json report = json::parse(run.out);
  for (const json& check : report["checks"]) {
    if (check["check"] == "service") return check;
  }
  // A null value stands for a report without a service entry. Contains answers false for it, and
  // reading "status" from it as a const value throws, so a missing entry cannot pass a test.
  return {};
}

// The contains test comes first because operator[] on a const object must not be given a key that
// is absent. The match is on a part of the text, so the wording around it may change freely.
bool Contains(const json& check, const char* field, const std::string& part) {
  return check.contains(field) && check[field].get<std::string>().find(part) != std::string::npos;
}

// Owns the service's name on a bus, from a thread of the test, and answers Version with
// `version`, or has no /QXKVO at all when `version` is null.
class StandInService {
 public:
  // The name is claimed and the object registered before the thread starts, since one sd-bus
  // connection must not be used by two threads at once; from then on the loop has it to itself.
  // Failures are recorded with EXPECT, as gtest's ASSERT macros cannot be used in a constructor.
  // `version` is kept as a pointer and must outlive this object.
  StandInService(const std::string& address, const char* version) : version_(version) {
    EXPECT_EQ(ctxmgr::bus::OpenBus(address.c_str(), &bus_), 0);
    // Flags of 0 neither queue for the name nor take it over, so the request fails while another
    // connection owns it.
    EXPECT_GE(sd_bus_request_name(bus_.get(), ctxmgr::bus::kServiceName, 0), 0);
    // Without a vtable sd-bus itself answers a Version call with an unknown-object error, while
    // the name still has an owner.
    if (version_ != nullptr) {
      sd_bus_slot* slot = nullptr;
      EXPECT_GE(sd_bus_add_object_vtable(bus_.get(), &slot, ctxmgr::bus::kRootPath,
                                         ctxmgr::bus::kServiceInterface, kVtable, this),
                0);
      // Holding the slot keeps the vtable registered; releasing it takes the object off the bus.
      slot_.reset(slot);
    }
    loop_ = std::thread([this] {
      while (!stop_) {
        // A result of 0 means nothing was left to handle, so the thread sleeps until traffic
        // comes, for 50,000 microseconds (50 ms) at most; that limit is what lets it notice stop_.
        // After handling something it goes round again without waiting.
        if (sd_bus_process(bus_.get(), nullptr) == 0) sd_bus_wait(bus_.get(), 50'000);
      }
    });
  }
  // The thread and the vtable registration both hold `this`, so the object must stay where it was
  // built.
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;
  // The join must come before the members go: the loop uses the bus handle, and destroying a
  // thread that is still joinable ends the process.
  ~StandInService() {
    stop_ = true;
    loop_.join();
  }

 private:
  static int Version(sd_bus_message* call, void* userdata, sd_bus_error*) {
    // The reply has the shape "is" declared in kVtable: an int32, 0 here, then the version text.
    // `userdata` is the `this` given at registration.
    return sd_bus_reply_method_return(call, "is", 0,
                                      static_cast<StandInService*>(userdata)->version_);
  }
  // sd-bus keeps a pointer to this table for as long as the slot lives, hence the static storage.
  static constexpr sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD(ctxmgr::bus::kVersionMethod, "", "is", &StandInService::Version, 0),
      SD_BUS_VTABLE_END,
  };

  const char* version_;
  ctxmgr::bus::BusHandle bus_;
  // Declared after bus_, so it is destroyed first, while the connection it belongs to still
  // exists.
  ctxmgr::bus::SlotHandle slot_;
  // Atomic because the destructor's thread writes it while the loop's thread reads it.
  std::atomic<bool> stop_{false};
  std::thread loop_;
};

TEST(DoctorServiceTest, TheBuiltServiceAnswersWithTheToolsVersion) {
  ctxmgr::bus_test::PrivateBus bus;
  ASSERT_TRUE(bus.Start(CTXMGR_QXCTXSVC, {"--run", "--bus"}));
  ctxmgr::test_support::TemporaryDirectory directory("ctxmgr-doctor-bus");
  const json service = ServiceLine(bus.address(), directory.Path("store"));
  EXPECT_EQ(service["status"], "ok") << service.dump();
  EXPECT_TRUE(Contains(service, "detail",
                       "QXKVO.CtxSvc answers on " + bus.address() + ", version " CTXMGR_VERSION))
      << service.dump();
}

TEST(DoctorServiceTest, AServiceThatIsNotTheToolsOrNotThereFailsWithWhatToDo) {
  ctxmgr::bus_test::PrivateBus bus;
  ASSERT_TRUE(bus.Start(CTXMGR_QXCTXSVC, {"--run", "--bus"}));
  ASSERT_EQ(bus.StopServer(), 0);
  ctxmgr::test_support::TemporaryDirectory directory("ctxmgr-doctor-bus");
  struct Case {
    const char* what;
    bool stand_in;
    const char* version;  // what the stand-in answers; null: it has no version call
    const char* detail;
    const char* advice;
  };
  const Case cases[] = {
      {"another version", true, "0.0.9", "is version 0.0.9; this tool is " CTXMGR_VERSION,
       "systemctl restart qxctxsvc"},
      {"no version call", true, nullptr, "reports no version", "systemctl restart qxctxsvc"},
      {"nobody owns the name", false, nullptr, "nobody owns QXKVO.CtxSvc",
       "install the ctxmgr package"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Scoped to one pass of the loop: its thread is joined and its connection released before the
    // next case asks for the same name or expects it to have no owner.
    std::optional<StandInService> stand_in;
    if (c.stand_in) stand_in.emplace(bus.address(), c.version);
    const json service = ServiceLine(bus.address(), directory.Path("store"));
    EXPECT_EQ(service["status"], "failed") << service.dump();
    EXPECT_TRUE(Contains(service, "detail", c.detail)) << service.dump();
    EXPECT_TRUE(Contains(service, "advice", c.advice)) << service.dump();
  }
}

// A bus with the service's activation file and nobody owning the name: the installed service
// would start on the first call, which passes, and the diagnosis starts nothing.
TEST(DoctorServiceTest, AServiceTheBusCanStartPassesAndIsNotStarted) {
  ctxmgr::test_support::TemporaryDirectory directory("ctxmgr-doctor-bus");
  ASSERT_EQ(::mkdir(directory.Path("services").c_str(), 0755), 0);
  // The activation file's Exec line touches this path, so the file's presence would betray that
  // the bus started the service.
  const std::string started = directory.Path("started");
  ASSERT_TRUE(ctxmgr::files::WriteWholeFileAtomically(
                  directory.Path("services/QXKVO.CtxSvc.service"),
                  "[D-BUS Service]\nName=QXKVO.CtxSvc\nExec=/bin/touch " + started + "\n")
                  .ok());
  // A bus of its own, listening in the temporary directory and reading activation files from
  // `services` alone, so services installed on the machine cannot affect the result. The policy is
  // wide open because dbus-daemon refuses what no rule allows.
  ASSERT_TRUE(
      ctxmgr::files::WriteWholeFileAtomically(
          directory.Path("bus.conf"),
          "<busconfig><type>session</type><listen>unix:path=" + directory.Path("bus") +
              "</listen><auth>EXTERNAL</auth><servicedir>" + directory.Path("services") +
              "</servicedir><policy context=\"default\"><allow user=\"*\"/>"
              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
              "<allow own=\"*\"/></policy></busconfig>\n")
          .ok());
  // With --fork the command returns once the daemon runs in the background, and --print-pid writes
  // the process ID to standard output, where the test picks it up to end the daemon later.
  const auto daemon = ctxmgr::test_support::RunProgram(
      "/usr/bin/dbus-daemon",
      {"--config-file=" + directory.Path("bus.conf"), "--fork", "--print-pid"});
  // These two codes are taken to mean that the daemon could not be run at all; any other nonzero
  // code fails the test.
  if (daemon.exit_code == 127 || daemon.exit_code == -1) GTEST_SKIP() << "no dbus-daemon";
  ASSERT_EQ(daemon.exit_code, 0) << daemon.err;
  // stoi stops at the newline after the digits: "4321\n" gives 4321.
  const pid_t pid = std::stoi(daemon.out);
  // The report is fetched and the daemon ended before the expectations, since reading a field of a
  // null entry throws and would skip the kill.
  const json service = ServiceLine("unix:path=" + directory.Path("bus"), directory.Path("store"));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(service["status"], "ok") << service.dump();
  EXPECT_TRUE(Contains(service, "detail", "is not running")) << service.dump();
  EXPECT_FALSE(ctxmgr::files::PathExists(started));
}

TEST(DoctorServiceTest, ABusThatDoesNotAnswerIsSaidSo) {
  ctxmgr::test_support::TemporaryDirectory directory("ctxmgr-doctor-bus");
  // Nothing creates this socket, so connecting fails. The status expected is "unavailable",
  // distinct from the "failed" of a bus that answers without the right service.
  const std::string address = "unix:path=" + directory.Path("no-bus");
  const json service = ServiceLine(address, directory.Path("store"));
  EXPECT_EQ(service["status"], "unavailable") << service.dump();
  EXPECT_TRUE(Contains(service, "detail", "does not answer")) << service.dump();
  EXPECT_TRUE(Contains(service, "advice", "--bus")) << service.dump();
}

}  // namespace
