#include "broadcast_publisher.h"

#include <cstdint>

#include "bus/broadcast.h"

namespace ctxmgr::cli {

BroadcastPublisher::BroadcastPublisher() {
  messaging::SetBroadcastHook([this](const messaging::Broadcast& sent) { Publish(sent); });
}

BroadcastPublisher::~BroadcastPublisher() { messaging::SetBroadcastHook({}); }

void BroadcastPublisher::Publish(const messaging::Broadcast& sent) {
  // Only a registered message has a name another process can know it by.
  if (sent.message_name.empty()) return;
  if (!opened_) {
    opened_ = true;
    if (bus::OpenBus("system", &bus_) < 0) bus_.reset();
  }
  if (!bus_) return;
  // As the service relays it: the change kind is the high word of wParam, the ID the text.
  const auto change_kind = static_cast<std::uint32_t>((sent.wParam >> 16) & 0xFFFFu);
  if (bus::PublishBroadcast(bus_.get(), {sent.message_name, sent.text, change_kind}) < 0) {
    bus_.reset();
  }
}

}  // namespace ctxmgr::cli
