// The bus side of a serving process's loop: one sd-event loop holding the bus connection with
// the bridge on it, the broadcast receiver, the descriptors the process watches (its apartment's
// queue) and the signals it handles. The service (src/service/) runs its apartment on it without
// knowing the bus: it hands over callbacks and asks for the loop's end.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/broadcast.h"
#include "bus/bus_handles.h"
#include "bus/service_bridge.h"
#include "bus/type_registry.h"

namespace ctxmgr::bus {

class ServiceHost {
 public:
  using Callback = std::function<void()>;

  explicit ServiceHost(const TypeRegistry& types);
  ServiceHost(const ServiceHost&) = delete;
  ServiceHost& operator=(const ServiceHost&) = delete;
  ~ServiceHost();

  // Makes the loop. Negative errno on failure.
  int Create();
  // Calls `callback` on the loop whenever `fd` is readable (level-triggered).
  int WatchDescriptor(int fd, Callback callback);
  // Blocks `signal` for the process and calls `callback` on the loop when it arrives.
  int HandleSignal(int signal, Callback callback);
  // Connects to `where` ("system", "session" or an address), serves the bridge, listens for the
  // broadcasts of other processes (`on_broadcast`) and takes the well-known name.
  int Serve(const std::string& where, BroadcastReceiver::Callback on_broadcast);
  // Publishes a broadcast of this process; negative errno when there is no connection.
  int Publish(const BroadcastMessage& message);

  // Runs until Exit; answers the code given to Exit, or a negative errno.
  int Run();
  void Exit(int code);

  std::size_t exported_object_count() const;

 private:
  static int OnDescriptor(sd_event_source* source, int fd, uint32_t events, void* userdata);
  static int OnSignal(sd_event_source* source, const struct signalfd_siginfo* info, void* userdata);

  struct Source;
  const TypeRegistry& types_;
  EventHandle event_;
  std::vector<std::unique_ptr<Source>> sources_;
  BusHandle bus_;
  std::unique_ptr<ServiceBridge> bridge_;
  BroadcastReceiver receiver_;
};

}  // namespace ctxmgr::bus
