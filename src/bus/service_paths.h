// Objects in the arguments and replies of one call to the service, for the caller `sender`: an
// object in a reply is handed out to the caller (exported, counted for it); a path in the
// arguments is one of the caller's objects of the service, or an object of the caller itself
// (anything outside /QXKVO/Object), which becomes a sink proxy.
#pragma once

#include "bus/bus_values.h"
#include "bus/service_bridge.h"

namespace ctxmgr::bus {

class ServicePaths final : public ObjectPaths {
 public:
  ServicePaths(ServiceBridge& bridge, const char* sender) : bridge_(bridge), sender_(sender) {}

  HRESULT PathOf(IUnknown* object, std::string* path) override;
  // E_INVALIDARG for a service path that the caller does not hold.
  HRESULT ObjectAt(const char* path, IUnknown** object) override;

 private:
  ServiceBridge& bridge_;
  const char* sender_;
};

}  // namespace ctxmgr::bus
