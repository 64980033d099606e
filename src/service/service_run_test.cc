// The service as it runs: the program on a private bus serving the manager until SIGTERM, a stop
// request ending an in-process run, and the broadcast relay's two directions.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "bus/bus_client.h"
#include "bus/private_bus_for_test.h"
#include "platform/files/installed_file.h"
#include "platform/files/whole_file.h"
#include "platform/messaging/unique_window.h"
#include "platform/object/bstr.h"
#include "platform/registry/test_store.h"
#include "platform/test_support/child_process.h"
#include "platform/test_support/temporary_directory.h"
#include "platform/text/utf.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_interfaces.h"
#include "resources/ctxmgr_proxies.h"
#include "service/broadcast_relay.h"
#include "service/command_line_options.h"
#include "service/deployment_files.h"
#include "service/service_main.h"

namespace ctxmgr::service {
namespace {

using object::UniqueBstr;

std::shared_ptr<bus::TypeRegistry> Types() {
  auto types = std::make_shared<bus::TypeRegistry>();
  types->AddLibrary(resources::DispatchTables(), resources::ProxyFactories());
  return types;
}

TEST(ServiceProgramTest, OptionsFromTheTable) {
  test_support::TemporaryDirectory state("ctxmgr-state");
  test_support::TemporaryDirectory root("ctxmgr-root");
  const test_support::EnvironmentChanges environment = {{"CTXMGR_STATE_DIR", state.path()},
                                                        {"HOME", state.path()}};
  const test_support::ProgramRun help = test_support::RunProgram(CTXMGR_QXCTXSVC, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const CommandLineOption& option : CommandLineOptions()) {
    std::string shown(option.name);
    if (!option.argument.empty()) shown.append(" ").append(option.argument);
    EXPECT_NE(help.out.find(shown), std::string::npos) << shown;
    EXPECT_NE(help.out.find(option.help.substr(0, 30)), std::string::npos) << shown;
  }
  const test_support::ProgramRun unknown = test_support::RunProgram(CTXMGR_QXCTXSVC, {"--start"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_EQ(unknown.err, "qxctxsvc: unknown option --start (try --help)\n");
  for (const std::vector<std::string>& wrong :
       std::vector<std::vector<std::string>>{{"--run", "--bus"},
                                             {"--register", "--module", "relative/qxctxsvc"},
                                             {"--register", "--root", ""},
                                             {"--register", "--run"}}) {
    EXPECT_EQ(test_support::RunProgram(CTXMGR_QXCTXSVC, wrong, environment).exit_code, 2)
        << wrong[1];
  }
  EXPECT_EQ(
      test_support::RunProgram(CTXMGR_QXCTXSVC, {"--register", "--root", root.path()}, environment)
          .exit_code,
      0);
  const std::string unit = root.Path("etc/systemd/system/qxctxsvc.service");
  EXPECT_TRUE(files::PathExists(unit));
  EXPECT_EQ(test_support::RunProgram(CTXMGR_QXCTXSVC, {"--unregister", "--root", root.path()},
                                     environment)
                .exit_code,
            0);
  EXPECT_FALSE(files::PathExists(unit));
}

// Without --root the files are the package's: registration writes the store alone, naming the
// program that --module gives.
class ServiceProgramStoreTest : public registry::TemporaryStore {};

TEST_F(ServiceProgramStoreTest, RegisteringWithoutARootWritesTheStoreOnly) {
  test_support::TemporaryDirectory work("ctxmgr-work");
  const test_support::EnvironmentChanges environment = {{"CTXMGR_STATE_DIR", directory()},
                                                        {"HOME", work.path()}};
  // The machine's own files are where a registration would put them without a root of its own.
  std::vector<bool> there_before;
  for (const DeploymentFile& file : DeploymentFiles()) {
    there_before.push_back(files::PathExists(InstalledPath("/", file.path)));
  }
  const test_support::ProgramRun registered = test_support::RunProgram(
      CTXMGR_QXCTXSVC, {"--register", "--module", "/usr/lib/ctxmgr/qxctxsvc"}, environment);
  ASSERT_EQ(registered.exit_code, 0) << registered.err;
  for (std::size_t i = 0; i < DeploymentFiles().size(); ++i) {
    const std::string_view path = DeploymentFiles()[i].path;
    EXPECT_EQ(files::PathExists(InstalledPath("/", path)), there_before[i]) << path;
  }
  {
    registry::UniqueKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Services\\qxctxsvc\\Parameters", 0,
                            KEY_READ, key.put()),
              ERROR_SUCCESS);
    char16_t text[64] = {};
    DWORD bytes = sizeof text;
    ASSERT_EQ(RegQueryValueExW(key.get(), u"ServiceDll", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(text), &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"/usr/lib/ctxmgr/qxctxsvc");
  }
  EXPECT_EQ(test_support::RunProgram(CTXMGR_QXCTXSVC, {"--unregister"}, environment).exit_code, 0);
}

TEST(ServiceRunTest, TheProgramServesTheManagerAndEndsWithZeroOnSigterm) {
  bus_test::PrivateBus bus;
  ASSERT_TRUE(bus.Start(CTXMGR_QXCTXSVC, {"--run", "--bus"}));
  {
    std::shared_ptr<bus::BusClient> client;
    ASSERT_EQ(bus::BusClient::Connect(bus.address().c_str(), Types(), &client), S_OK);
    ComPtr<DIQXKVOCtxMgr> manager;
    ASSERT_EQ(client->CreateInstance(u"QXKVO.CtxMgr", DIQXKVOCtxMgr::kIid,
                                     reinterpret_cast<void**>(manager.GetAddressOf())),
              S_OK);
    UniqueBstr id;
    EXPECT_EQ(
        manager->BuildContextID(UniqueBstr::From(u"Mfg").get(), UniqueBstr::From(u"Class").get(),
                                UniqueBstr::From(u"Inst").get(), id.put()),
        S_OK);
    EXPECT_EQ(id.view(), u"#Mfg#Class#Inst");
  }
  EXPECT_EQ(bus.StopServer(), 0);
}

// A local user of no rights is served, as itself: the bus names the caller, the service takes its
// identity for the call.
TEST(ServiceRunTest, AnotherLocalUserIsServed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a caller as nobody";
  bus_test::PrivateBus bus;
  ASSERT_TRUE(bus.Start(CTXMGR_QXCTXSVC, {"--run", "--bus"}));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
    std::shared_ptr<bus::BusClient> client;
    if (bus::BusClient::Connect(bus.address().c_str(), Types(), &client) != S_OK) _exit(4);
    ComPtr<DIQXKVOCtxMgr> manager;
    if (client->CreateInstance(u"QXKVO.CtxMgr", DIQXKVOCtxMgr::kIid,
                               reinterpret_cast<void**>(manager.GetAddressOf())) != S_OK) {
      _exit(5);
    }
    UniqueBstr id;
    const HRESULT built =
        manager->BuildContextID(UniqueBstr::From(u"Mfg").get(), UniqueBstr::From(u"Class").get(),
                                UniqueBstr::From(u"Inst").get(), id.put());
    _exit(built == S_OK && id.view() == u"#Mfg#Class#Inst" ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(bus.StopServer(), 0);
}

// What a caller of no rights gets from the state-file calls, each HRESULT in order: saving into
// a folder only root may write, saving into a folder open to all, loading a file only root may
// read, and loading a readable copy of it; each load followed by whether the manager took the
// name the file holds (1) or not (0).
std::vector<HRESULT> StateFileCallsAsNobody(const std::string& address, const std::string& closed,
                                            const std::string& open, const std::string& secret,
                                            const std::string& copy) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
    std::shared_ptr<bus::BusClient> client;
    ComPtr<IQXKVOPropStorage> storage;
    ComPtr<IQXKVONamedObject> named;
    if (bus::BusClient::Connect(address.c_str(), Types(), &client) != S_OK ||
        client->CreateInstance(u"QXKVO.CtxMgr", IQXKVOPropStorage::kIid,
                               reinterpret_cast<void**>(storage.GetAddressOf())) != S_OK ||
        storage.As(&named) != S_OK) {
      _exit(4);
    }
    const auto file = [](const std::string& path) {
      return UniqueBstr::From(text::Utf8ToUtf16(path));
    };
    const auto took_the_secret_name = [&]() -> HRESULT {
      UniqueBstr name;
      return named->GetName(name.put()) == S_OK && name.view() == u"Secret" ? 1 : 0;
    };
    HRESULT results[6];
    results[0] = storage->IniSave(file(closed + "/state.ini").get(), nullptr, -1);
    results[1] = storage->IniSave(file(open + "/state.ini").get(), nullptr, -1);
    results[2] = storage->IniLoad(file(secret).get(), nullptr, -1);
    results[3] = took_the_secret_name();
    results[4] = storage->IniLoad(file(copy).get(), nullptr, -1);
    results[5] = took_the_secret_name();
    _exit(::write(pipe_ends[1], results, sizeof results) == sizeof results ? 0 : 5);
  }
  ::close(pipe_ends[1]);
  std::vector<HRESULT> results(6);
  const ssize_t got = ::read(pipe_ends[0], results.data(), results.size() * sizeof(HRESULT));
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (got != static_cast<ssize_t>(results.size() * sizeof(HRESULT))) results.clear();
  return results;
}

// The folders of the state-file calls as nobody: one root's alone (0700), one open to all, and
// one anyone may read, which gets a state file only root may read and a copy anyone may read.
struct StateFileFolders {
  StateFileFolders() {
    ::chmod(open.path().c_str(), 01777);
    ::chmod(readable.path().c_str(), 0755);
  }
  test_support::TemporaryDirectory closed{"ctxmgr-closed"};
  test_support::TemporaryDirectory open{"ctxmgr-open"};
  test_support::TemporaryDirectory readable{"ctxmgr-secret"};
  const std::string secret = readable.Path("secret.ini");
  const std::string copy = readable.Path("copy.ini");
};

// Saves a manager named "Secret" of `client` into folders.secret, copies the file for anyone
// and then narrows the original to root; `storage` keeps the manager.
void SaveSecretStateFile(bus::BusClient& client, const StateFileFolders& folders,
                         ComPtr<IQXKVOPropStorage>* storage) {
  ASSERT_EQ(client.CreateInstance(u"QXKVO.CtxMgr", IQXKVOPropStorage::kIid,
                                  reinterpret_cast<void**>(storage->GetAddressOf())),
            S_OK);
  ComPtr<IQXKVONamedObject> named;
  ASSERT_EQ(storage->As(&named), S_OK);
  ASSERT_EQ(named->SetName(UniqueBstr::From(u"Secret").get()), S_OK);
  ASSERT_EQ(
      (*storage)->IniSave(UniqueBstr::From(text::Utf8ToUtf16(folders.secret)).get(), nullptr, -1),
      S_OK);
  const Result<std::string> saved_text = files::ReadWholeFile(folders.secret);
  ASSERT_TRUE(saved_text.ok()) << saved_text.message();
  ASSERT_TRUE(files::WriteWholeFileAtomically(folders.copy, *saved_text, 0644).ok());
  ASSERT_EQ(::chmod(folders.secret.c_str(), 0600), 0);
}

TEST(ServiceRunTest, ACallerOfNoRightsSavesAndLoadsOnlyWhatItCouldItself) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a caller as nobody";
  bus_test::PrivateBus bus;
  ASSERT_TRUE(bus.Start(CTXMGR_QXCTXSVC, {"--run", "--bus"}));
  const StateFileFolders folders;
  const std::string& secret = folders.secret;
  {
    std::shared_ptr<bus::BusClient> client;
    ASSERT_EQ(bus::BusClient::Connect(bus.address().c_str(), Types(), &client), S_OK);
    ComPtr<IQXKVOPropStorage> storage;
    SaveSecretStateFile(*client, folders, &storage);
    if (HasFatalFailure()) return;
  }
  const std::vector<HRESULT> results = StateFileCallsAsNobody(
      bus.address(), folders.closed.path(), folders.open.path(), secret, folders.copy);
  ASSERT_EQ(results.size(), 6u);
  EXPECT_TRUE(FAILED(results[0])) << std::hex << results[0];
  EXPECT_FALSE(files::PathExists(folders.closed.Path("state.ini")));
  EXPECT_EQ(results[1], S_OK);
  struct stat saved {};
  ASSERT_EQ(::stat(folders.open.Path("state.ini").c_str(), &saved), 0);
  EXPECT_EQ(saved.st_uid, 65534u);  // written as the caller
  // The file it may not read reads as no file: nothing of it is taken.
  EXPECT_EQ(results[3], 0) << std::hex << results[2];
  EXPECT_EQ(results[4], S_OK);
  EXPECT_EQ(results[5], 1);
  EXPECT_EQ(bus.StopServer(), 0);
}

// The manager's name after it loads `path` (empty when it took none), as the client's caller.
std::u16string NameAfterLoading(bus::BusClient& client, const std::string& path) {
  ComPtr<IQXKVOPropStorage> storage;
  ComPtr<IQXKVONamedObject> named;
  if (client.CreateInstance(u"QXKVO.CtxMgr", IQXKVOPropStorage::kIid,
                            reinterpret_cast<void**>(storage.GetAddressOf())) != S_OK ||
      storage.As(&named) != S_OK) {
    return u"(no manager)";
  }
  // A file the caller may not read reads as no file, so the result says less than the name.
  (void)storage->IniLoad(UniqueBstr::From(text::Utf8ToUtf16(path)).get(), nullptr, -1);
  UniqueBstr name;
  if (named->GetName(name.put()) != S_OK) return u"(no name)";
  return std::u16string(name.view());
}

// The identity a call runs with belongs to its connection: another user's connection that comes
// while root's is open is served as that user, root's stays root's, and a client whose record
// went (it released everything) is asked again when it comes back.
TEST(ServiceRunTest, EachConnectionIsServedAsItsOwnUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a caller as nobody";
  bus_test::PrivateBus bus;
  ASSERT_TRUE(bus.Start(CTXMGR_QXCTXSVC, {"--run", "--bus"}));
  const StateFileFolders folders;
  const std::string& secret = folders.secret;
  std::shared_ptr<bus::BusClient> root;
  ASSERT_EQ(bus::BusClient::Connect(bus.address().c_str(), Types(), &root), S_OK);
  {
    ComPtr<IQXKVOPropStorage> storage;
    SaveSecretStateFile(*root, folders, &storage);
    if (HasFatalFailure()) return;
    // Root's connection stays open and holds its manager while nobody calls.
    const std::vector<HRESULT> results = StateFileCallsAsNobody(
        bus.address(), folders.closed.path(), folders.open.path(), secret, folders.copy);
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[3], 0) << "nobody read root's file";
    EXPECT_EQ(results[5], 1);
    EXPECT_EQ(NameAfterLoading(*root, secret), u"Secret");
  }
  // Everything released: the next object makes a new record for the same connection.
  EXPECT_EQ(NameAfterLoading(*root, secret), u"Secret");
  EXPECT_EQ(NameAfterLoading(*root, secret), u"Secret");
  root.reset();
  EXPECT_EQ(bus.StopServer(), 0);
}

class ServiceStopTest : public registry::TemporaryStore {};

TEST_F(ServiceStopTest, AStopRequestEndsTheRunWithSuccess) {
  EXPECT_FALSE(RequestServiceStop());  // nothing runs yet
  // A bus of its own: the program is started only to know the bus is up, and then stopped.
  bus_test::PrivateBus bus;
  ASSERT_TRUE(bus.Start(CTXMGR_QXCTXSVC, {"--run", "--bus"}));
  ASSERT_EQ(bus.StopServer(), 0);
  ServiceOptions options;
  options.bus = bus.address();
  std::future<HRESULT> run = std::async(std::launch::async, [&] { return RunService(options); });
  // The run takes the name when it is ready; a client finds it then.
  bool served = false;
  for (int i = 0; i < 500 && !served; ++i) {
    std::shared_ptr<bus::BusClient> client;
    ComPtr<DIQXKVOCtxMgr> manager;
    served = bus::BusClient::Connect(bus.address().c_str(), Types(), &client) == S_OK &&
             client->CreateInstance(u"QXKVO.CtxMgr", DIQXKVOCtxMgr::kIid,
                                    reinterpret_cast<void**>(manager.GetAddressOf())) == S_OK;
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(served);
  EXPECT_TRUE(RequestServiceStop());
  ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.get(), S_OK);
  EXPECT_FALSE(RequestServiceStop());
}

class MessageRecorder : public WindowHandler {
 public:
  LRESULT HandleWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM) override {
    messages.emplace_back(message, wParam);
    const std::u16string* text = messaging::DispatchedMessageText();
    texts.push_back(text == nullptr ? u"(none)" : *text);
    return 0;
  }
  std::vector<std::pair<UINT, WPARAM>> messages;
  std::vector<std::u16string> texts;
};

TEST(BroadcastRelayTest, ABroadcastFromTheBusReachesTheWindowsAndIsNotSentBack) {
  MessageRecorder recorder;
  messaging::UniqueWindow window(CreateMessageWindow(&recorder));
  int hooked = 0;
  messaging::SetBroadcastHook([&](const messaging::Broadcast&) { ++hooked; });
  BroadcastRelay::PostToWindows({u"QX KVO Ctx Changed", u"#Mfg#Class", 1});
  BroadcastRelay::PostToWindows({u"", u"#Mfg", 0});  // no name: passed over
  messaging::DeliverPendingMessages();
  messaging::SetBroadcastHook({});
  const UINT changed = RegisterWindowMessageW(u"QX KVO Ctx Changed");
  ASSERT_EQ(recorder.messages.size(), 1u);
  EXPECT_EQ(recorder.messages[0], (std::pair<UINT, WPARAM>{changed, WPARAM{1} << 16}));
  EXPECT_EQ(recorder.texts[0], u"#Mfg#Class");
  EXPECT_EQ(hooked, 0);
}

TEST(BroadcastRelayTest, ABroadcastOfThisProcessGoesOutWithItsNameAndKind) {
  const bus::BroadcastMessage sent =
      BroadcastRelay::ToBus({0xC123, u"QX KVO Ctx Changed", (WPARAM{1} << 16) | 7, 0, u"#Mfg"});
  EXPECT_EQ(sent.message_name, u"QX KVO Ctx Changed");
  EXPECT_EQ(sent.context_id, u"#Mfg");
  EXPECT_EQ(sent.change_kind, 1u);
}

}  // namespace
}  // namespace ctxmgr::service
