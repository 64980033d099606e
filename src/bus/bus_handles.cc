/*
 * Connects to the system bus, the user's session bus or an explicit address, and gives the caller
 * ownership of the connection only on success.
 */
#include "bus/bus_handles.h"

#include <cstring>

namespace ctxmgr::bus {

int OpenBus(const char* where, BusHandle* bus) {
  sd_bus* raw = nullptr;
  int r = 0;
  if (std::strcmp(where, "system") == 0) {
    r = sd_bus_open_system(&raw);
  } else if (std::strcmp(where, "session") == 0) {
    r = sd_bus_open_user(&raw);
  } else {
    if ((r = sd_bus_new(&raw)) < 0) return r;
    // Takes ownership at once, so a failed setup step below releases the bus.
    BusHandle opened(raw);
    if ((r = sd_bus_set_address(raw, where)) < 0) return r;
    if ((r = sd_bus_set_bus_client(raw, 1)) < 0) return r;
    if ((r = sd_bus_start(raw)) < 0) return r;
    *bus = std::move(opened);
    return 0;
  }
  if (r < 0) return r;
  bus->reset(raw);
  return 0;
}

}  // namespace ctxmgr::bus
