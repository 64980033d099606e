/*
 * Runs a message bus daemon and a server as child processes, out of one temporary directory. Start
 * writes the configuration, forks both and polls until the server owns its bus name, so that a
 * true answer means the server is on the bus. StopServer and the destructor end the children with
 * SIGTERM and wait for them. A process id of -1 marks a child that is not running, and whichever
 * step reaps a child has to set it.
 */
#include "bus/private_bus_for_test.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace ctxmgr::bus_test {

namespace {

constexpr char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@DIR@/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// The check guards more than a wasted call: kill with 0 would signal the whole process group, and
// with -1 every process it may reach.
void Stop(pid_t* pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  waitpid(*pid, nullptr, 0);
  *pid = -1;
}

// Asks over a short-lived connection of its own. A step that fails, such as connecting before the
// daemon listens, counts as not owned, so the caller can simply try again.
bool NameIsOwned(const std::string& address) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return false;
  bool owned = sd_bus_set_address(bus, address.c_str()) >= 0 &&
               sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0;
  if (owned) {
    sd_bus_message* reply = nullptr;
    int has = 0;
    owned = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s",
                               "QXKVO.CtxSvc") >= 0 &&
            sd_bus_message_read(reply, "b", &has) >= 0 && has != 0;
    sd_bus_message_unref(reply);
  }
  sd_bus_flush_close_unref(bus);
  return owned;
}

}  // namespace

PrivateBus::~PrivateBus() {
  // The server goes first, while its bus is still up, and the directory last, when both have
  // ended.
  Stop(&server_);
  Stop(&daemon_);
  if (!directory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

int PrivateBus::StopServer() {
  if (server_ <= 0) return -1;
  kill(server_, SIGTERM);
  int status = 0;
  const pid_t waited = waitpid(server_, &status, 0);
  server_ = -1;
  // A server killed by the signal gives -1; one that handles SIGTERM and exits gives its own
  // status.
  return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PrivateBus::Start(const std::string& server, const std::vector<std::string>& arguments) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ctxmgr-bus-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return false;
  directory_ = pattern;
  // Other users may reach the socket: the tests of callers without rights connect as them.
  std::filesystem::permissions(directory_, std::filesystem::perms::owner_all |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_exec);
  std::string config = kConfig;
  // 5 is the length of @DIR@.
  config.replace(config.find("@DIR@"), 5, directory_);
  for (const std::string& policy : policies_) {
    // Each include goes right before the closing tag, so it follows the built-in policy and the
    // includes added before it.
    config.insert(config.rfind("</busconfig>"), "  <include>" + policy + "</include>\n");
  }
  std::ofstream(directory_ + "/bus.conf") << config;
  std::filesystem::create_directories(directory_ + "/state");
  std::filesystem::create_directories(directory_ + "/home");
  address_ = "unix:path=" + directory_ + "/bus";

  daemon_ = fork();
  if (daemon_ == 0) {
    // Neither child outlives a test that is stopped.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const std::string option = "--config-file=" + directory_ + "/bus.conf";
    execlp("dbus-daemon", "dbus-daemon", option.c_str(), "--nofork", "--nopidfile",
           static_cast<char*>(nullptr));
    // Reached only when exec failed; _exit ends the child without running the exit handlers it
    // inherited from the test.
    _exit(127);
  }
  server_ = fork();
  if (server_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    setenv("CTXMGR_STATE_DIR", (directory_ + "/state").c_str(), 1);
    setenv("HOME", (directory_ + "/home").c_str(), 1);
    // The daemon may still be starting: wait for its socket.
    for (int i = 0; i < 500 && !std::filesystem::exists(directory_ + "/bus"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(server.c_str()));
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    // With arguments {a, b} the server is run with a, b and then the address.
    argv.push_back(address_.data());
    argv.push_back(nullptr);
    execv(server.c_str(), argv.data());
    _exit(127);
  }
  // 1000 rounds with a 10 ms pause allow at least 10 seconds, longer than the child's own wait for
  // the socket.
  for (int i = 0; i < 1000; ++i) {
    if (std::filesystem::exists(directory_ + "/bus") && NameIsOwned(address_)) return true;
    if (waitpid(server_, nullptr, WNOHANG) == server_) {
      // The server ended early and waitpid has reaped it, so the destructor must not signal a
      // number that may be in use again.
      server_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::fprintf(stderr, "the test server did not come up on %s\n", address_.c_str());
  return false;
}

}  // namespace ctxmgr::bus_test
