// Owning handles for the sd-bus and sd-event objects the bridge holds: each releases its
// reference when it goes, so no path out of a function leaks a bus, message, slot or track.
#pragma once

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <memory>

namespace ctxmgr::bus {

template <typename T, T* (*Unref)(T*)>
struct SdUnref {
  void operator()(T* handle) const { Unref(handle); }
};

// The owner's handle: flushes and closes the connection when it goes.
using BusHandle = std::unique_ptr<sd_bus, SdUnref<sd_bus, sd_bus_flush_close_unref>>;
// One more reference on a connection that someone else owns.
using BusReference = std::unique_ptr<sd_bus, SdUnref<sd_bus, sd_bus_unref>>;
using MessageHandle =
    std::unique_ptr<sd_bus_message, SdUnref<sd_bus_message, sd_bus_message_unref>>;
using SlotHandle = std::unique_ptr<sd_bus_slot, SdUnref<sd_bus_slot, sd_bus_slot_unref>>;
using TrackHandle = std::unique_ptr<sd_bus_track, SdUnref<sd_bus_track, sd_bus_track_unref>>;
using EventHandle = std::unique_ptr<sd_event, SdUnref<sd_event, sd_event_unref>>;
using EventSourceHandle =
    std::unique_ptr<sd_event_source, SdUnref<sd_event_source, sd_event_source_unref>>;

// Frees an sd_bus_error's texts when it goes out of scope.
class BusError {
 public:
  BusError() = default;
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  ~BusError() { sd_bus_error_free(&error_); }
  sd_bus_error* get() { return &error_; }
  const char* name() const { return error_.name; }
  const char* message() const { return error_.message; }

 private:
  sd_bus_error error_{nullptr, nullptr, 0};
};

// Opens a bus: "system", "session", or a D-Bus address such as "unix:path=/run/x". Negative
// errno on failure.
int OpenBus(const char* where, BusHandle* bus);

}  // namespace ctxmgr::bus
