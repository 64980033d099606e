#include "bus/service_probe.h"

#include <cstdint>
#include <cstring>

#include "bus/bus_contract.h"
#include "bus/bus_handles.h"

namespace ctxmgr::bus {
namespace {

constexpr std::uint64_t kProbeTimeoutMicroseconds = 3'000'000;

}  // namespace

ServiceProbe ProbeService(const char* where) {
  ServiceProbe probe;
  BusHandle bus;
  if (const int opened = OpenBus(where, &bus); opened < 0) {
    probe.detail = std::strerror(-opened);
    return probe;
  }
  // A diagnosis does not wait the bus's default 25 s for a service that hangs.
  sd_bus_set_method_call_timeout(bus.get(), kProbeTimeoutMicroseconds);
  BusError error;
  sd_bus_message* raw = nullptr;
  int called = sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner", error.get(), &raw, "s",
                                  kServiceName);
  MessageHandle reply(raw);
  int owned = 0;
  if (called < 0 || sd_bus_message_read(reply.get(), "b", &owned) < 0) {
    probe.detail = error.message() != nullptr ? error.message() : std::strerror(-called);
    return probe;
  }
  if (owned == 0) {
    probe.state = ServiceProbe::State::kNoService;
    return probe;
  }
  BusError ping_error;
  raw = nullptr;
  called = sd_bus_call_method(bus.get(), kServiceName, kRootPath, "org.freedesktop.DBus.Peer",
                              "Ping", ping_error.get(), &raw, "");
  MessageHandle pong(raw);
  if (called < 0) {
    probe.state = ServiceProbe::State::kNoAnswer;
    probe.detail = ping_error.message() != nullptr ? ping_error.message() : std::strerror(-called);
    return probe;
  }
  probe.state = ServiceProbe::State::kAnswers;
  return probe;
}

}  // namespace ctxmgr::bus
