// QXKVO.Service at /QXKVO: what the serving program is. Version answers the version of the build
// the bridge belongs to, so that a client (ctxmgr doctor) can tell a service left running from
// before an upgrade.
#include "bus/bus_contract.h"
#include "bus/service_bridge.h"

namespace ctxmgr::bus {
namespace {

int VersionCall(sd_bus_message* call, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(call, "is", static_cast<int32_t>(S_OK), CTXMGR_VERSION);
}

constexpr sd_bus_vtable kServiceVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD_WITH_NAMES(kVersionMethod, "", "", "is", SD_BUS_PARAM(hr) SD_BUS_PARAM(version),
                             &VersionCall, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

int AddServiceObject(ServiceBridge* bridge, std::vector<SlotHandle>* slots) {
  sd_bus_slot* raw = nullptr;
  const int r = sd_bus_add_object_vtable(bridge->bus(), &raw, kRootPath, kServiceInterface,
                                         kServiceVtable, nullptr);
  if (r < 0) return r;
  slots->emplace_back(raw);
  return 0;
}

}  // namespace ctxmgr::bus
