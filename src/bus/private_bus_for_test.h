// A private message bus for the integration tests and the benchmark: a dbus-daemon with a
// session-like configuration written into a temporary directory, and a test server (a program
// given the bus address) on it with a store and home of its own there. Everything is stopped and
// removed when the object goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ctxmgr::bus_test {

class PrivateBus {
 public:
  PrivateBus() = default;
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  ~PrivateBus();

  // Starts the daemon and `server` (given `arguments`, then the bus address); false, with a
  // message on stderr, when either did not come up.
  bool Start(const std::string& server, const std::vector<std::string>& arguments = {});
  // Before Start: the daemon also reads the bus policy file `path`, after its own open policy,
  // as the system bus reads the policies of its services.
  void IncludePolicy(const std::string& path) { policies_.push_back(path); }
  const std::string& address() const { return address_; }
  // The temporary directory: the server's store is state/ and its home home/ in it.
  const std::string& directory() const { return directory_; }
  // Sends the server SIGTERM and answers its exit status (-1 when it did not exit normally).
  int StopServer();

 private:
  std::string directory_;
  std::string address_;
  std::vector<std::string> policies_;
  pid_t daemon_ = -1;
  pid_t server_ = -1;
};

}  // namespace ctxmgr::bus_test
