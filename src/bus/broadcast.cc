/*
 * Carries a broadcast out as a bus signal and back into a callback: the texts are UTF-16 in the
 * process and UTF-8 on the bus, and the change kind passes as it is. A receiver gets nothing until
 * Start has stored its callback and added the match.
 */
#include "bus/broadcast.h"

#include <cstring>

#include "bus/bus_contract.h"
#include "platform/text/utf.h"

namespace ctxmgr::bus {

int PublishBroadcast(sd_bus* bus, const BroadcastMessage& message) {
  const std::string name = text::Utf16ToUtf8(message.message_name);
  const std::string context_id = text::Utf16ToUtf8(message.context_id);
  return sd_bus_emit_signal(bus, kRootPath, kBroadcastInterface, kBroadcastSignal, "ssu",
                            name.c_str(), context_id.c_str(), message.change_kind);
}

int BroadcastReceiver::Start(sd_bus* bus, Callback callback) {
  callback_ = std::move(callback);
  const std::string rule = std::string("type='signal',path='") + kRootPath + "',interface='" +
                           kBroadcastInterface + "',member='" + kBroadcastSignal + "'";
  sd_bus_slot* slot = nullptr;
  // sd-bus keeps this as a bare pointer, so the receiver must stay at its address for as long as
  // slot_ holds the match.
  const int r = sd_bus_add_match(bus, &slot, rule.c_str(), &BroadcastReceiver::OnSignal, this);
  if (r < 0) return r;
  slot_.reset(slot);
  return 0;
}

int BroadcastReceiver::OnSignal(sd_bus_message* signal, void* userdata, sd_bus_error*) {
  auto* self = static_cast<BroadcastReceiver*>(userdata);
  const char* sender = sd_bus_message_get_sender(signal);
  const char* own = nullptr;
  if (sender != nullptr && sd_bus_get_unique_name(sd_bus_message_get_bus(signal), &own) >= 0 &&
      std::strcmp(sender, own) == 0) {
    return 0;
  }
  const char* name = nullptr;
  const char* context_id = nullptr;
  std::uint32_t kind = 0;
  // A signal whose arguments don't read as ssu is dropped; 0 lets other handlers on the connection
  // see it.
  if (sd_bus_message_read(signal, "ssu", &name, &context_id, &kind) < 0) return 0;
  self->callback_({text::Utf8ToUtf16(name), text::Utf8ToUtf16(context_id), kind});
  return 0;
}

}  // namespace ctxmgr::bus
