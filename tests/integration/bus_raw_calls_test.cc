// The bridge against plain sd-bus calls, as any D-Bus program makes them: malformed calls, the
// bounds, and clients that leave without releasing what they hold.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <string>
#include <thread>

#include "bus/bus_contract.h"
#include "bus/bus_handles.h"
#include "bus/private_bus_for_test.h"

namespace ctxmgr::bus_test {
namespace {

using bus::BusError;
using bus::BusHandle;
using bus::MessageHandle;

constexpr char kStrings[] = "QXKVO.DIQXKVOCtxStrings";

// Mirrors the "uui" reply of the test server's Counts: exported objects, known clients, and the
// module lock count, which is signed.
struct Counts {
  uint32_t objects = 0;
  uint32_t clients = 0;
  int32_t live = 0;
};

// The bus and its server are shared by the suite, while tests open their own connections. The
// bridge tells callers apart by connection, so two connections in one test act as two clients.
class BusRawCallsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_ = new PrivateBus();
    ASSERT_TRUE(bus_->Start(CTXMGR_BUS_TEST_SERVER));
  }
  static void TearDownTestSuite() {
    delete bus_;
    bus_ = nullptr;
  }

  static BusHandle Connect() {
    BusHandle connection;
    EXPECT_EQ(bus::OpenBus(bus_->address().c_str(), &connection), 0);
    return connection;
  }
  // The path of a new object, or the error's name.
  static std::string Create(sd_bus* connection, const char* class_id,
                            std::string* error = nullptr) {
    BusError failure;
    sd_bus_message* raw = nullptr;
    const int r = sd_bus_call_method(connection, bus::kServiceName, bus::kRootPath,
                                     bus::kClassFactoryInterface, "CreateInstance", failure.get(),
                                     &raw, "s", class_id);
    // Takes the reply before the result is looked at, so it is released on both paths; after a
    // failed call it is null.
    MessageHandle reply(raw);
    if (r < 0) {
      if (error != nullptr) *error = failure.name() ? failure.name() : "?";
      return "";
    }
    int32_t hr = 0;
    const char* path = nullptr;
    EXPECT_GE(sd_bus_message_read(reply.get(), "io", &hr, &path), 0);
    // `path` points into the reply message. It is copied into the returned string before `reply`
    // is destroyed, so the result stays valid.
    return path;
  }
  static Counts CountsNow(sd_bus* connection) {
    Counts counts;
    sd_bus_message* raw = nullptr;
    EXPECT_GE(sd_bus_call_method(connection, bus::kServiceName, "/QXKVO/Test", "QXKVO.Test",
                                 "Counts", nullptr, &raw, ""),
              0);
    MessageHandle reply(raw);
    sd_bus_message_read(reply.get(), "uui", &counts.objects, &counts.clients, &counts.live);
    return counts;
  }
  // The collection's count, or -1 when it cannot be had: a bus error leaves `hr` at -1, and a
  // failing HRESULT is nonzero. A result of 0 or more therefore means that the object is still
  // served to this connection.
  static LONG CountOf(sd_bus* connection, const std::string& path) {
    sd_bus_message* raw = nullptr;
    int32_t hr = -1;
    int32_t count = -1;
    if (sd_bus_call_method(connection, bus::kServiceName, path.c_str(), kStrings, "get_Count",
                           nullptr, &raw, "") >= 0) {
      sd_bus_message_read(raw, "ii", &hr, &count);
    }
    // Runs after a failed call too, since sd-bus accepts a null message here.
    sd_bus_message_unref(raw);
    return hr == 0 ? count : -1;
  }

  static PrivateBus* bus_;
};

PrivateBus* BusRawCallsTest::bus_ = nullptr;

TEST_F(BusRawCallsTest, MalformedCallsGetBusErrorsAndTheServiceKeepsServing) {
  BusHandle mine = Connect();
  BusHandle theirs = Connect();
  const std::string path = Create(mine.get(), "QXKVO.CtxStrings");
  const std::string their_path = Create(theirs.get(), "QXKVO.CtxStrings");
  ASSERT_FALSE(path.empty());
  // 2u << 20 is 2,097,152 characters, a well-formed D-Bus string that the bridge itself must turn
  // down.
  const std::string huge(2u << 20, 'x');
  // `signature` chooses what the loop appends: "s" sends `argument`, "i" sends the number 7, and
  // "" sends nothing. Another client's object is expected to give the same error as a path that
  // does not exist, so a caller cannot learn from it which paths are in use.
  const struct {
    const char* what;
    std::string path;
    const char* interface;
    const char* member;
    const char* signature;
    const char* argument;
    const char* error;
  } cases[] = {
      {"wrong signature", path, kStrings, "get_Count", "s", "x", SD_BUS_ERROR_INVALID_ARGS},
      {"wrong type", path, kStrings, "put_ContextID", "i", nullptr, SD_BUS_ERROR_INVALID_ARGS},
      {"unknown member", path, kStrings, "get_Nothing", "", nullptr, SD_BUS_ERROR_UNKNOWN_METHOD},
      {"unknown path", "/QXKVO/Object/999999", kStrings, "get_Count", "", nullptr,
       SD_BUS_ERROR_UNKNOWN_OBJECT},
      {"another client's object", their_path, kStrings, "get_Count", "", nullptr,
       SD_BUS_ERROR_UNKNOWN_OBJECT},
      {"huge string", path, kStrings, "put_ContextID", "s", huge.c_str(), bus::kHResultError},
      {"unknown class", bus::kRootPath, bus::kClassFactoryInterface, "CreateInstance", "s",
       "No.Such", bus::kHResultError},
  };
  for (const auto& c : cases) {
    sd_bus_message* raw = nullptr;
    ASSERT_GE(sd_bus_message_new_method_call(mine.get(), &raw, bus::kServiceName, c.path.c_str(),
                                             c.interface, c.member),
              0);
    MessageHandle call(raw);
    if (std::string(c.signature) == "s") sd_bus_message_append(call.get(), "s", c.argument);
    if (std::string(c.signature) == "i") sd_bus_message_append(call.get(), "i", 7);
    BusError error;
    // sd_bus_call returns a negative value when the reply is an error and fills `error` with its
    // name and message.
    EXPECT_LT(sd_bus_call(mine.get(), call.get(), 0, error.get(), nullptr), 0) << c.what;
    EXPECT_STREQ(error.name(), c.error) << c.what;
    // The refusal of an overlong string must carry the HRESULT, here E_INVALIDARG, and the name of
    // the parameter at fault.
    if (std::string(c.what) == "huge string") {
      EXPECT_NE(std::string(error.message()).find("0x80070057: bstrContextID"), std::string::npos)
          << error.message();
    }
    // A good call on the same connection after each bad one shows that neither the service nor
    // this client's object was lost.
    EXPECT_GE(CountOf(mine.get(), path), 0) << "after " << c.what;
  }
}

TEST_F(BusRawCallsTest, ACallerHoldsABoundedNumberOfObjects) {
  BusHandle mine = Connect();
  std::string error;
  std::size_t created = 0;
  // The condition allows one attempt beyond the bound. With a bound of 3, three creations succeed
  // and the fourth is refused, leaving `created` at 3; were the fourth to succeed, `created` would
  // be 4 and the check below would fail.
  while (created <= bus::kMaxObjectsPerClient &&
         !Create(mine.get(), "QXKVO.CtxString", &error).empty()) {
    ++created;
  }
  EXPECT_EQ(created, bus::kMaxObjectsPerClient);
  EXPECT_EQ(error, bus::kHResultError);
  // Another caller is not affected.
  BusHandle theirs = Connect();
  EXPECT_FALSE(Create(theirs.get(), "QXKVO.CtxString").empty());
}

TEST_F(BusRawCallsTest, ClientsThatLeaveWithoutReleasingLeaveNothingBehind) {
  BusHandle observer = Connect();
  const Counts before = CountsNow(observer.get());
  for (int round = 0; round < 1000; ++round) {
    // The handle closes the connection at the end of each round without a Release call, so the
    // service has to clean up on noticing that the client has gone.
    BusHandle client = Connect();
    ASSERT_FALSE(Create(client.get(), "QXKVO.CtxStrings").empty()) << round;
  }
  Counts after = CountsNow(observer.get());
  // The service notices departures in its own time, so the counts are polled: 3000 waits of 10 ms
  // give it at least 30 seconds before the checks decide.
  for (int wait = 0; wait < 3000 && (after.objects != before.objects || after.live != before.live);
       ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    after = CountsNow(observer.get());
  }
  EXPECT_EQ(after.objects, before.objects);
  EXPECT_EQ(after.clients, before.clients);
  EXPECT_EQ(after.live, before.live);
}

TEST_F(BusRawCallsTest, ReleaseGivesBackExactlyWhatWasHeld) {
  BusHandle mine = Connect();
  const Counts before = CountsNow(mine.get());
  const std::string path = Create(mine.get(), "QXKVO.CtxStrings");
  EXPECT_EQ(CountsNow(mine.get()).objects, before.objects + 1);
  BusError error;
  // One reference is held, so giving back two must be refused as a whole. The release of one below
  // succeeds only if this call took nothing away.
  EXPECT_LT(
      sd_bus_call_method(mine.get(), bus::kServiceName, bus::kRootPath, bus::kClassFactoryInterface,
                         "Release", error.get(), nullptr, "ou", path.c_str(), 2u),
      0);
  EXPECT_STREQ(error.name(), bus::kHResultError);
  EXPECT_GE(
      sd_bus_call_method(mine.get(), bus::kServiceName, bus::kRootPath, bus::kClassFactoryInterface,
                         "Release", nullptr, nullptr, "ou", path.c_str(), 1u),
      0);
  EXPECT_EQ(CountsNow(mine.get()).objects, before.objects);
  // With its last reference gone, the path no longer answers, even to the client that made the
  // object.
  EXPECT_EQ(CountOf(mine.get(), path), -1);
}

}  // namespace
}  // namespace ctxmgr::bus_test
