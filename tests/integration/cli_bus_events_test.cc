// Context changes crossing processes through the service on a private bus: the events of the
// service's managers reaching two clients in order, the change broadcast of an embedded ctxmgr
// reaching the service's managers, a caller who is not the store's owner reaching the service by
// itself, `ctxmgr watch --bus` printing the changes of other processes, and the packaged bus
// policy keeping the change broadcast root's.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bus/broadcast.h"
#include "bus/bus_client.h"
#include "bus/bus_contract.h"
#include "bus/bus_handles.h"
#include "bus/private_bus_for_test.h"
#include "context/change_broadcast.h"
#include "context/manager/context_event_sink.h"
#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/test_support/child_process.h"
#include "platform/text/utf.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_proxies.h"

extern char** environ;

namespace ctxmgr {
namespace {

using Event = std::pair<DISPID, std::u16string>;
using object::UniqueBstr;

constexpr uid_t kNobody = 65534;
constexpr std::chrono::milliseconds kPatience{20'000};

// A client of the service with a manager of its own, and what that manager's events brought.
class ManagerClient {
 public:
  explicit ManagerClient(const std::string& address) {
    auto types = std::make_shared<bus::TypeRegistry>();
    types->AddLibrary(resources::DispatchTables(), resources::ProxyFactories());
    connected_ = bus::BusClient::Connect(address.c_str(), types, &client_) == S_OK &&
                 client_->CreateInstance(u"QXKVO.CtxMgr", DIQXKVOCtxMgr::kIid,
                                         reinterpret_cast<void**>(manager_.GetAddressOf())) == S_OK;
  }
  bool connected() const { return connected_; }
  DIQXKVOCtxMgr* manager() { return manager_.Get(); }

  HRESULT Listen() {
    ComPtr<object::ComObject<ContextEventSink>> sink;
    const HRESULT made = object::CreateObject<ContextEventSink>(
        &sink, [this](DISPID event, const std::u16string& id) { events_.emplace_back(event, id); });
    if (FAILED(made)) return made;
    return client_->Advise(manager_.Get(), _DIQXKVOCtxMgrEvents::kIid,
                           static_cast<_DIQXKVOCtxMgrEvents*>(sink.Get()), &cookie_);
  }

  // Processes the connection until `count` events came, or the patience ran out.
  const std::vector<Event>& WaitForEvents(std::size_t count,
                                          std::chrono::milliseconds patience = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (events_.size() < count && std::chrono::steady_clock::now() < deadline) {
      if (client_->WaitAndProcess(100'000) < 0) break;
    }
    return events_;
  }

  HRESULT Create(const char16_t* id) {
    const UniqueBstr bstr = UniqueBstr::From(id);
    ComPtr<IDispatch> desc;
    HRESULT hr = manager_->BeginNewContext(bstr.get(), nullptr, nullptr, desc.GetAddressOf());
    if (hr == S_OK) hr = manager_->EndNewContext(desc.Get());
    return hr;
  }
  HRESULT Remove(const char16_t* id) {
    const UniqueBstr bstr = UniqueBstr::From(id);
    return manager_->RemoveContext(bstr.get());
  }
  bool Holds(const char16_t* id) {
    const UniqueBstr bstr = UniqueBstr::From(id);
    ComPtr<IDispatch> desc;
    return manager_->GetContextDescription(bstr.get(), desc.GetAddressOf()) == S_OK;
  }

 private:
  std::shared_ptr<bus::BusClient> client_;
  ComPtr<DIQXKVOCtxMgr> manager_;
  DWORD cookie_ = 0;
  bool connected_ = false;
  std::vector<Event> events_;
};

// A program running beside the test, its output read as it comes; optionally as nobody.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const test_support::EnvironmentChanges& changes, bool as_nobody) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp;
    const auto changed = [&changes](const std::string& entry) {
      for (const auto& change : changes) {
        if (entry.starts_with(change.first + "=")) return true;
      }
      return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!changed(*entry)) envp.emplace_back(*entry);
    }
    for (const auto& [name, value] : changes) envp.push_back(name + "=" + value);
    std::vector<char*> argv_pointers, envp_pointers;
    for (auto& text : argv) argv_pointers.push_back(text.data());
    for (auto& text : envp) envp_pointers.push_back(text.data());
    argv_pointers.push_back(nullptr);
    envp_pointers.push_back(nullptr);
    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out_pipe[1], 1);
      ::dup2(err_pipe[1], 2);
      if (as_nobody &&
          (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        ::_exit(100);
      }
      ::execve(program.c_str(), argv_pointers.data(), envp_pointers.data());
      ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    out_ = out_pipe[0];
    err_ = err_pipe[0];
  }
  ~BackgroundProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // Reads the error output until it holds `text` or the patience runs out.
  bool WaitForError(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (err_text_.find(text) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      if (!ReadSome(err_, &err_text_)) break;
    }
    return err_text_.find(text) != std::string::npos;
  }
  // Reads both outputs to their ends and waits for the exit: the exit code, -1 when it did not
  // end in time (it is then stopped).
  int Finish() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    bool out_open = true;
    while (out_open && std::chrono::steady_clock::now() < deadline)
      out_open = ReadSome(out_, &out_text_);
    while (ReadSome(err_, &err_text_) && std::chrono::steady_clock::now() < deadline) {
    }
    if (out_open) return -1;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  const std::string& out() const { return out_text_; }
  const std::string& err() const { return err_text_; }

 private:
  // One read of what is there within 100 ms; false at the end of the stream.
  static bool ReadSome(int fd, std::string* text) {
    pollfd polled = {fd, POLLIN, 0};
    if (::poll(&polled, 1, 100) <= 0) return true;
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    text->append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_text_;
  std::string err_text_;
};

// Sends a change broadcast ("added") from a connection of its own, in a child running as `user`;
// with a `destination`, the same signal addressed to that name alone.
bool BroadcastAs(const std::string& address, uid_t user, const char16_t* context_id,
                 const char* destination = nullptr) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (user != ::geteuid() &&
        (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)) {
      ::_exit(100);
    }
    sd_bus* raw = nullptr;
    if (sd_bus_new(&raw) < 0) ::_exit(101);
    const bus::BusHandle connection(raw);
    if (sd_bus_set_address(raw, address.c_str()) < 0 || sd_bus_set_bus_client(raw, 1) < 0 ||
        sd_bus_start(raw) < 0) {
      ::_exit(102);
    }
    if (destination == nullptr) {
      if (bus::PublishBroadcast(raw, {kCtxChangedMessageName, context_id, 0}) < 0) ::_exit(103);
    } else {
      sd_bus_message* signal = nullptr;
      if (sd_bus_message_new_signal(raw, &signal, bus::kRootPath, bus::kBroadcastInterface,
                                    bus::kBroadcastSignal) < 0) {
        ::_exit(103);
      }
      const bus::MessageHandle owned(signal);
      const std::string name = text::Utf16ToUtf8(kCtxChangedMessageName);
      const std::string id = text::Utf16ToUtf8(context_id);
      if (sd_bus_message_set_destination(signal, destination) < 0 ||
          sd_bus_message_append(signal, "ssu", name.c_str(), id.c_str(), 0u) < 0 ||
          sd_bus_send(raw, signal, nullptr) < 0) {
        ::_exit(103);
      }
    }
    ::_exit(sd_bus_flush(raw) < 0 ? 104 : 0);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

class CliBusEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bus_.Start(CTXMGR_QXCTXSVC, {"--run", "--bus"})); }

  // The service's store, and its system bus: what an embedded ctxmgr of the machine store uses.
  test_support::EnvironmentChanges MachineEnvironment() const {
    return {{"CTXMGR_STATE_DIR", bus_.directory() + "/state"},
            {"HOME", bus_.directory() + "/home"},
            {"DBUS_SYSTEM_BUS_ADDRESS", bus_.address()}};
  }
  test_support::ProgramRun Embedded(const std::vector<std::string>& arguments) const {
    return test_support::RunProgram(CTXMGR_CLI, arguments, MachineEnvironment());
  }
  test_support::ProgramRun OverBus(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--bus", bus_.address()});
    return test_support::RunProgram(CTXMGR_CLI, arguments, MachineEnvironment());
  }

  bus_test::PrivateBus bus_;
};

TEST_F(CliBusEventsTest, TwoClientsHearEveryChangeOfAThirdInTheOrderMade) {
  ManagerClient first(bus_.address()), second(bus_.address()), changer(bus_.address());
  ASSERT_TRUE(first.connected() && second.connected() && changer.connected());
  // The product class first, so that the instances below add no ancestor of their own.
  ASSERT_EQ(changer.Create(u"#Corvanteq#Camera"), S_OK);
  ASSERT_EQ(first.Listen(), S_OK);
  ASSERT_EQ(second.Listen(), S_OK);

  ASSERT_EQ(changer.Create(u"#Corvanteq#Camera#C1"), S_OK);
  ASSERT_EQ(changer.Create(u"#Corvanteq#Camera#C2"), S_OK);
  ASSERT_EQ(changer.Remove(u"#Corvanteq#Camera#C1"), S_OK);
  ASSERT_EQ(changer.Create(u"#Corvanteq#Camera#C3"), S_OK);
  ASSERT_EQ(changer.Remove(u"#Corvanteq#Camera#C3"), S_OK);
  ASSERT_EQ(changer.Remove(u"#Corvanteq#Camera#C2"), S_OK);
  const std::vector<Event> expected = {
      {kContextAddedDispid, u"#Corvanteq#Camera#C1"},
      {kContextAddedDispid, u"#Corvanteq#Camera#C2"},
      {kContextRemovedDispid, u"#Corvanteq#Camera#C1"},
      {kContextAddedDispid, u"#Corvanteq#Camera#C3"},
      {kContextRemovedDispid, u"#Corvanteq#Camera#C3"},
      {kContextRemovedDispid, u"#Corvanteq#Camera#C2"},
  };
  EXPECT_EQ(first.WaitForEvents(expected.size()), expected);
  EXPECT_EQ(second.WaitForEvents(expected.size()), expected);
  // Nothing more comes after them.
  EXPECT_EQ(first.WaitForEvents(expected.size() + 1, std::chrono::milliseconds(500)).size(),
            expected.size());
}

TEST_F(CliBusEventsTest, AnEmbeddedCommandsBroadcastReachesTheServicesManagers) {
  ManagerClient listener(bus_.address());
  ASSERT_TRUE(listener.connected());
  ASSERT_EQ(listener.Create(u"#Corvanteq#Camera"), S_OK);
  ASSERT_EQ(listener.Listen(), S_OK);
  ASSERT_FALSE(listener.Holds(u"#Corvanteq#Camera#E1"));

  // Not through the service: this process writes the store itself and publishes the change.
  const test_support::ProgramRun created = Embedded({"create", "#Corvanteq#Camera#E1"});
  ASSERT_EQ(created.exit_code, 0) << created.err;
  const std::vector<Event> added = {{kContextAddedDispid, u"#Corvanteq#Camera#E1"}};
  EXPECT_EQ(listener.WaitForEvents(1), added);
  // The manager reloaded from the store on hearing it.
  EXPECT_TRUE(listener.Holds(u"#Corvanteq#Camera#E1"));

  const test_support::ProgramRun removed = Embedded({"remove", "#Corvanteq#Camera#E1"});
  ASSERT_EQ(removed.exit_code, 0) << removed.err;
  ASSERT_EQ(listener.WaitForEvents(2).size(), 2u);
  EXPECT_EQ(listener.WaitForEvents(2)[1], Event(kContextRemovedDispid, u"#Corvanteq#Camera#E1"));
  EXPECT_FALSE(listener.Holds(u"#Corvanteq#Camera#E1"));
}

// The packaged bus policy lets root alone send the change broadcast; anyone else's is refused by
// the daemon, before any listener sees it.
TEST(ServiceBusPolicyTest, OnlyRootIsHeardBroadcasting) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own the name and to broadcast as nobody";
  bus_test::PrivateBus bus;
  bus.IncludePolicy(CTXMGR_BUS_POLICY);
  ASSERT_TRUE(bus.Start(CTXMGR_QXCTXSVC, {"--run", "--bus"}));
  ManagerClient listener(bus.address());
  ASSERT_TRUE(listener.connected());
  ASSERT_EQ(listener.Listen(), S_OK);
  // Any local user may connect; nobody cannot have changed the service's store.
  ASSERT_TRUE(BroadcastAs(bus.address(), kNobody, u"#Corvanteq#Camera#Forged"));
  // Nor the same signal addressed to the service alone.
  ASSERT_TRUE(BroadcastAs(bus.address(), kNobody, u"#Corvanteq#Camera#Addressed", "QXKVO.CtxSvc"));
  ASSERT_TRUE(BroadcastAs(bus.address(), 0, u"#Corvanteq#Camera#Told"));
  const std::vector<Event> heard = {{kContextAddedDispid, u"#Corvanteq#Camera#Told"}};
  EXPECT_EQ(listener.WaitForEvents(1), heard);
  EXPECT_EQ(listener.WaitForEvents(2, std::chrono::milliseconds(500)), heard);
}

TEST_F(CliBusEventsTest, ACallerWhoIsNotTheStoresOwnerIsAnsweredByTheServiceByItself) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run ctxmgr as another user (nobody)";
  ASSERT_EQ(Embedded({"create", "#Corvanteq#Camera#N1"}).exit_code, 0);
  const test_support::ProgramRun service_list = OverBus({"list"});
  ASSERT_EQ(service_list.exit_code, 0) << service_list.err;
  ASSERT_NE(service_list.out.find("#Corvanteq#Camera#N1"), std::string::npos);

  BackgroundProgram listed(CTXMGR_CLI, {"list", "--verbose"}, MachineEnvironment(), true);
  ASSERT_EQ(listed.Finish(), 0) << listed.err();
  EXPECT_EQ(listed.out(), service_list.out);
  EXPECT_NE(listed.err().find("using the service on the system bus: the machine store " +
                              bus_.directory() + "/state/machine.db belongs to root"),
            std::string::npos)
      << listed.err();

  // No service there: the refusal it always had, and why the service was not reached.
  test_support::EnvironmentChanges no_bus = MachineEnvironment();
  no_bus.back().second = "unix:path=" + bus_.directory() + "/none";
  BackgroundProgram refused(CTXMGR_CLI, {"list"}, no_bus, true);
  EXPECT_EQ(refused.Finish(), 1);
  EXPECT_NE(refused.err().find("E_ACCESSDENIED"), std::string::npos) << refused.err();
  EXPECT_NE(refused.err().find("belongs to user 0 and only its owner opens it"), std::string::npos)
      << refused.err();
  EXPECT_NE(refused.err().find("the service was not reached: the system bus cannot be reached"),
            std::string::npos)
      << refused.err();
}

TEST_F(CliBusEventsTest, WatchOverTheBusPrintsTheChangesOfOtherProcesses) {
  ASSERT_EQ(Embedded({"create", "#Corvanteq#Camera"}).exit_code, 0);
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "text");
    std::vector<std::string> arguments = {"watch",     "--count", "3",
                                          "--verbose", "--bus",   bus_.address()};
    if (json) arguments.emplace_back("--json");
    BackgroundProgram watch(CTXMGR_CLI, arguments, MachineEnvironment(), false);
    ASSERT_TRUE(watch.WaitForError("listening to the service's context manager")) << watch.err();
    ASSERT_EQ(Embedded({"create", "#Corvanteq#Camera#W1"}).exit_code, 0);
    ASSERT_EQ(OverBus({"create", "#Corvanteq#Camera#W2"}).exit_code, 0);
    ASSERT_EQ(Embedded({"remove", "#Corvanteq#Camera#W1"}).exit_code, 0);
    ASSERT_EQ(watch.Finish(), 0) << watch.err();
    EXPECT_EQ(watch.out(), json ? "{\"event\":\"added\",\"id\":\"#Corvanteq#Camera#W1\"}\n"
                                  "{\"event\":\"added\",\"id\":\"#Corvanteq#Camera#W2\"}\n"
                                  "{\"event\":\"removed\",\"id\":\"#Corvanteq#Camera#W1\"}\n"
                                : "added #Corvanteq#Camera#W1\nadded #Corvanteq#Camera#W2\n"
                                  "removed #Corvanteq#Camera#W1\n");
    ASSERT_EQ(OverBus({"remove", "#Corvanteq#Camera#W2"}).exit_code, 0);
  }
}

}  // namespace
}  // namespace ctxmgr
