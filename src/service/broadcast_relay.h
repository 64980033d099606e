// The change broadcast between processes, for as long as a relay lives: every broadcast of this
// process goes out on the bus (the messaging layer's hook), and every one another process sent
// is posted to this process's windows, so that managers in different processes hear each other.
// A broadcast from the bus is posted without the hook, so it is never sent back out.
#pragma once

#include "bus/broadcast.h"
#include "bus/service_host.h"
#include "platform/messaging/messaging.h"

namespace ctxmgr::service {

class BroadcastRelay {
 public:
  explicit BroadcastRelay(bus::ServiceHost* host);
  ~BroadcastRelay();
  BroadcastRelay(const BroadcastRelay&) = delete;
  BroadcastRelay& operator=(const BroadcastRelay&) = delete;

  // The message of this process registered under the broadcast's name, with the change kind in
  // the high word of wParam and the context ID as its text; one without a name is passed over.
  static void PostToWindows(const bus::BroadcastMessage& received);

  // What goes on the bus for a broadcast of this process.
  static bus::BroadcastMessage ToBus(const messaging::Broadcast& sent);
};

}  // namespace ctxmgr::service
