// The change broadcasts of a command that runs in this process, published on the system bus too
// (QXKVO.Broadcast.Message, docs/bus.md) for as long as the publisher lives: the service, whose
// managers share the machine store, reloads and tells its clients, and `watch --bus` prints the
// change. DBUS_SYSTEM_BUS_ADDRESS moves the system bus, as for every D-Bus program. The bus is
// opened at the first broadcast, so a command that changes no context never touches it; a bus
// that cannot be reached is passed over: the change stands, and no other process hears of it,
// as when no service runs.
#pragma once

#include "bus/bus_handles.h"
#include "platform/messaging/messaging.h"

namespace ctxmgr::cli {

class BroadcastPublisher {
 public:
  BroadcastPublisher();
  // Sends what is still queued before the connection closes.
  ~BroadcastPublisher();
  BroadcastPublisher(const BroadcastPublisher&) = delete;
  BroadcastPublisher& operator=(const BroadcastPublisher&) = delete;

 private:
  void Publish(const messaging::Broadcast& sent);

  bus::BusHandle bus_;
  bool opened_ = false;  // tried already; bus_ is null when it failed
};

}  // namespace ctxmgr::cli
