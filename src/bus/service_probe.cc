#include "bus/service_probe.h"

#include <cstdint>
#include <cstring>

#include "bus/bus_contract.h"
#include "bus/bus_handles.h"

namespace ctxmgr::bus {
namespace {

constexpr std::uint64_t kProbeTimeoutMicroseconds = 3'000'000;

std::string Why(const BusError& error, int called) {
  return error.message() != nullptr ? error.message() : std::strerror(-called);
}

// True when the bus names the service among those it can start.
bool Activatable(sd_bus* bus) {
  sd_bus_message* raw = nullptr;
  BusError error;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "ListActivatableNames", error.get(), &raw,
                         "") < 0) {
    return false;
  }
  MessageHandle reply(raw);
  if (sd_bus_message_enter_container(reply.get(), 'a', "s") <= 0) return false;
  const char* name = nullptr;
  while (sd_bus_message_read_basic(reply.get(), 's', &name) > 0) {
    if (std::strcmp(name, kServiceName) == 0) return true;
  }
  return false;
}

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
    probe.detail = Why(error, called);
    return probe;
  }
  if (owned == 0) {
    probe.state = Activatable(bus.get()) ? ServiceProbe::State::kActivatable
                                         : ServiceProbe::State::kNoService;
    return probe;
  }
  BusError version_error;
  raw = nullptr;
  // Sent to the owner's unique name would be the same; the well-known name is what a client uses.
  called = sd_bus_call_method(bus.get(), kServiceName, kRootPath, kServiceInterface, kVersionMethod,
                              version_error.get(), &raw, "");
  MessageHandle answer(raw);
  if (called < 0) {
    // A service from before the version call answers that it does not know it: it answers.
    if (sd_bus_error_has_names(version_error.get(), SD_BUS_ERROR_UNKNOWN_METHOD,
                               SD_BUS_ERROR_UNKNOWN_INTERFACE, SD_BUS_ERROR_UNKNOWN_OBJECT)) {
      probe.state = ServiceProbe::State::kAnswers;
      return probe;
    }
    probe.state = ServiceProbe::State::kNoAnswer;
    probe.detail = Why(version_error, called);
    return probe;
  }
  int32_t hr = 0;
  const char* version = nullptr;
  if (sd_bus_message_read(answer.get(), "is", &hr, &version) < 0 || hr < 0) {
    probe.state = ServiceProbe::State::kNoAnswer;
    probe.detail = "its version call answered no version";
    return probe;
  }
  probe.state = ServiceProbe::State::kAnswers;
  probe.version = version;
  return probe;
}

}  // namespace ctxmgr::bus
