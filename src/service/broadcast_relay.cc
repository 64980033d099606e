/*
 * Converts change broadcasts between the messaging layer's form and the bus's: outgoing ones pass
 * through the hook, received ones are posted to windows.
 */
#include "service/broadcast_relay.h"

namespace ctxmgr::service {

BroadcastRelay::BroadcastRelay(bus::ServiceHost* host) {
  // The hook keeps the bare host pointer, so the host must outlive the relay.
  messaging::SetBroadcastHook(
      [host](const messaging::Broadcast& sent) { host->Publish(ToBus(sent)); });
}

BroadcastRelay::~BroadcastRelay() { messaging::SetBroadcastHook({}); }

bus::BroadcastMessage BroadcastRelay::ToBus(const messaging::Broadcast& sent) {
  // Only the high word travels: a wParam of 0x00020005 gives change kind 2.
  return {sent.message_name, sent.text, static_cast<std::uint32_t>((sent.wParam >> 16) & 0xFFFFu)};
}

void BroadcastRelay::PostToWindows(const bus::BroadcastMessage& received) {
  if (received.message_name.empty()) return;
  const UINT message = RegisterWindowMessageW(received.message_name.c_str());
  if (message == 0) return;
  // No atom of this process names the context: the ID travels as the message's text.
  messaging::PostToProcessWindows(message, static_cast<WPARAM>(received.change_kind) << 16, 0,
                                  received.context_id);
}

}  // namespace ctxmgr::service
