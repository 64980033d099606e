// The service's registry interface against plain sd-bus calls, as any D-Bus program makes them:
// malformed calls get D-Bus errors, change nothing, and the service keeps serving.
#include <grp.h>
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "bus/bus_contract.h"
#include "bus/bus_handles.h"
#include "bus/private_bus_for_test.h"

namespace ctxmgr::bus_test {
namespace {

using bus::BusError;
using bus::BusHandle;
using bus::MessageHandle;

constexpr char kRegistry[] = "QXKVO.IQXKVORegistry";
// The root handles travel as D-Bus type "i", a signed 32-bit integer, so 0x80000002 is sent as
// -2147483646.
constexpr int32_t kHklm = static_cast<int32_t>(0x80000002u);
constexpr int32_t kHkcu = static_cast<int32_t>(0x80000001u);

// Gives each test a private bus with a freshly started service, a plain connection to it and the
// path of a registry object made through the class factory. Call sends one method call to that
// object, and Branch reads back the key the tests write to, so a test can compare the store before
// and after.
class RegistryRawCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A caller who is not root writes as a member of the service's group.
    std::vector<std::string> arguments = {"--run"};
    if (::geteuid() != 0) {
      // getgrgid returns storage that later calls may overwrite; the name is copied into the
      // argument list straight away.
      const group* own = ::getgrgid(::getegid());
      ASSERT_NE(own, nullptr);
      arguments.insert(arguments.end(), {"--admin-group", own->gr_name});
    }
    arguments.push_back("--bus");
    ASSERT_TRUE(bus_.Start(CTXMGR_QXCTXSVC, arguments));
    ASSERT_EQ(bus::OpenBus(bus_.address().c_str(), &connection_), 0);
    sd_bus_message* raw = nullptr;
    // A result of 0 or more means that the call was answered; whether the object was created is
    // told by the HRESULT inside the reply, which is checked separately.
    ASSERT_GE(sd_bus_call_method(connection_.get(), bus::kServiceName, bus::kRootPath,
                                 bus::kClassFactoryInterface, "CreateInstance", nullptr, &raw, "s",
                                 "QXKVO.Registry"),
              0);
    MessageHandle reply(raw);
    int32_t hr = -1;
    const char* path = nullptr;
    ASSERT_GE(sd_bus_message_read(reply.get(), "io", &hr, &path), 0);
    ASSERT_EQ(hr, 0);
    // `path` points into the reply message, so it is copied before the handle frees that message.
    path_ = path;
  }

  // Calls `member` with what `append` puts in; the reply, or the error's name and message.
  int Call(const char* member, const std::function<int(sd_bus_message*)>& append,
           MessageHandle* reply, std::string* error_name, std::string* error_message) {
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_call(connection_.get(), &raw, bus::kServiceName,
                                           path_.c_str(), kRegistry, member);
    // A call that cannot be built returns here, or after `append`, with the error name untouched.
    // The test compares that name too, so such a call is not mistaken for one the service refused.
    if (r < 0) return r;
    MessageHandle call(raw);
    if ((r = append(call.get())) < 0) return r;
    BusError error;
    sd_bus_message* answer = nullptr;
    // A timeout of 0 selects sd-bus's default. On failure `answer` stays null, which empties the
    // caller's handle, and the reason is in `error`.
    r = sd_bus_call(connection_.get(), call.get(), 0, error.get(), &answer);
    reply->reset(answer);
    if (r < 0) {
      *error_name = error.name() != nullptr ? error.name() : "";
      *error_message = error.message() != nullptr ? error.message() : "";
    }
    return r;
  }

  // The .reg text of HKLM\Software\CtxTest, "" when the call fails.
  std::string Branch() {
    MessageHandle reply;
    std::string name, message;
    // A level count of -1 is accepted by the service; the test below has -7 refused.
    const auto append = [](sd_bus_message* m) {
      return sd_bus_message_append(m, "isi", kHklm, "Software\\CtxTest", -1);
    };
    if (Call("ReadBranch", append, &reply, &name, &message) < 0) return "";
    int32_t hr = -1;
    const char* text = nullptr;
    if (sd_bus_message_read(reply.get(), "is", &hr, &text) < 0 || hr != 0) return "";
    // The text belongs to the reply; the returned string copies it before the handle is destroyed.
    return text;
  }

  PrivateBus bus_;
  // Declared after bus_, so the connection is released before the bus it leads to.
  BusHandle connection_;
  std::string path_;
};

// Writes one value with a well-formed Apply, takes the branch's text as a snapshot, then sends the
// malformed calls one by one. Each must fail with the expected error and leave the snapshot as it
// was.
TEST_F(RegistryRawCallsTest, MalformedCallsGetBusErrorsAndChangeNothing) {
  {
    MessageHandle reply;
    std::string name, message;
    // This shows only that the call was answered without a bus error; that the value was really
    // stored is checked through Branch below.
    ASSERT_GE(Call(
                  "Apply",
                  [](sd_bus_message* m) {
                    return sd_bus_message_append(m, "s",
                                                 "Windows Registry Editor Version 5.00\n\n"
                                                 "[HKEY_LOCAL_MACHINE\\Software\\CtxTest]\n"
                                                 "\"Text\"=\"hello\"\n");
                  },
                  &reply, &name, &message),
              0)
        << message;
  }
  const std::string before = Branch();
  // Branch returns "" on failure, and an empty snapshot would equal later failures and prove
  // nothing, so the written value must be in it.
  ASSERT_NE(before.find("\"Text\"=\"hello\""), std::string::npos) << before;
  // 2 << 20 is 2,097,152 bytes, twice the limit of 1,048,576 named in the expected messages. It
  // has to outlive the cases, whose functions keep only a pointer to its text.
  const std::string huge(2u << 20, 'x');
  const auto branch = [](int32_t root, const char* sub_key, int32_t levels) {
    return
        [=](sd_bus_message* m) { return sd_bus_message_append(m, "isi", root, sub_key, levels); };
  };
  const auto text = [](const char* argument) {
    return [=](sd_bus_message* m) { return sd_bus_message_append(m, "s", argument); };
  };
  // Two kinds of refusal are covered. Arguments whose types or order do not fit the method, such
  // as "si" where "is" is due, and unknown members get the standard D-Bus errors. Arguments of the
  // right types but with values the service rejects get kHResultError, whose message starts with
  // the HRESULT in hexadecimal and, for a bad argument, its name. The malformed key path has two
  // backslashes in a row once the C++ escapes are resolved.
  const struct {
    const char* what;
    const char* member;
    std::function<int(sd_bus_message*)> append;
    const char* error;
    const char* says;  // in the error's message, or null
  } cases[] = {
      {"no arguments", "ReadBranch", [](sd_bus_message*) { return 0; }, SD_BUS_ERROR_INVALID_ARGS,
       nullptr},
      {"a string for the root", "ReadBranch",
       [](sd_bus_message* m) { return sd_bus_message_append(m, "ssi", "HKLM", "Software", 0); },
       SD_BUS_ERROR_INVALID_ARGS, nullptr},
      {"arguments out of order", "DeleteTree",
       [](sd_bus_message* m) { return sd_bus_message_append(m, "si", "Software\\CtxTest", kHklm); },
       SD_BUS_ERROR_INVALID_ARGS, nullptr},
      {"an unknown member", "Format", [](sd_bus_message*) { return 0; },
       SD_BUS_ERROR_UNKNOWN_METHOD, nullptr},
      {"a root that is none", "ReadBranch", branch(4, "Software", 0), bus::kHResultError,
       "0x80070057: hRegRoot"},
      {"a malformed key path", "ReadBranch", branch(kHklm, "Software\\\\CtxTest", 0),
       bus::kHResultError, "0x80070057: bstrSubKey"},
      {"levels below -1", "ReadBranch", branch(kHklm, "Software", -7), bus::kHResultError,
       "0x80070057: lLevels"},
      {"a huge key path", "ReadBranch", branch(kHklm, huge.c_str(), 0), bus::kHResultError,
       "0x80070057: bstrSubKey: longer than 1048576 bytes"},
      {"huge text", "Apply", text(huge.c_str()), bus::kHResultError,
       "0x80070057: bstrRegText: longer than 1048576 bytes"},
      {"text that is no .reg file", "Apply", text("[HKEY_LOCAL_MACHINE\\Software\\CtxTest]\n"),
       bus::kHResultError, "0x80070057: bstrRegText line 1: "},
      {"a huge file name", "ImportFile", text(huge.c_str()), bus::kHResultError,
       "0x80070057: bstrFileName: longer than"},
      {"the caller's own store", "ReadBranch", branch(kHkcu, "Software", 0), bus::kHResultError,
       "0x80070005: the service does not reach HKEY_CURRENT_USER"},
      {"a key under the caller's own store", "Apply",
       text("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\CtxTest]\n"),
       bus::kHResultError, "0x80070005: the service does not reach HKEY_CURRENT_USER"},
      {"the root itself", "DeleteTree",
       [](sd_bus_message* m) { return sd_bus_message_append(m, "is", kHklm, ""); },
       bus::kHResultError, "0x80070057: bstrSubKey: a root key cannot be deleted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so an error left over from the one before cannot satisfy the checks.
    MessageHandle reply;
    std::string name, message;
    EXPECT_LT(Call(c.member, c.append, &reply, &name, &message), 0);
    EXPECT_EQ(name, c.error);
    if (c.says != nullptr) {
      // rfind with position 0 looks at the start alone, so this asks whether the message begins
      // with `says`; what follows may vary.
      EXPECT_EQ(message.rfind(c.says, 0), 0u) << message;
    }
    // Reading the branch again also proves that the service still answers after the bad call.
    EXPECT_EQ(Branch(), before) << "after " << c.what;
  }
  // The service must still be there to be stopped, and end with 0, after everything it was sent.
  EXPECT_EQ(bus_.StopServer(), 0);
}

}  // namespace
}  // namespace ctxmgr::bus_test
