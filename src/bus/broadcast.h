// The change broadcast on the bus: a signal QXKVO.Broadcast.Message(s message_name,
// s context_id, u change_kind) on /QXKVO that any program may listen to. The messaging layer's
// broadcast hook publishes each broadcast with PublishBroadcast; every process that hosts
// managers runs a BroadcastReceiver, whose callback posts the message to its own windows. The
// receiver passes over the signals its own connection sent, since the sender's windows already
// got the broadcast in-process.
//
// The context ID travels as text, so a receiver never depends on another process's atoms;
// change_kind is the high word of the broadcast's wParam (0 added, 1 removed).
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <string>

#include "bus/bus_handles.h"
#include "platform/base/types.h"

namespace ctxmgr::bus {

struct BroadcastMessage {
  std::u16string message_name;  // e.g. "QX KVO Ctx Changed"
  std::u16string context_id;
  std::uint32_t change_kind;
};

// Sends the signal. Negative errno when it could not be sent.
int PublishBroadcast(sd_bus* bus, const BroadcastMessage& message);

class BroadcastReceiver {
 public:
  using Callback = std::function<void(const BroadcastMessage&)>;

  // Listens on `bus` (whose loop dispatches the signals) until destroyed. Negative errno when
  // the match could not be added.
  int Start(sd_bus* bus, Callback callback);

 private:
  static int OnSignal(sd_bus_message* signal, void* userdata, sd_bus_error* error);

  Callback callback_;
  SlotHandle slot_;
};

}  // namespace ctxmgr::bus
