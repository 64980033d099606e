/*
 * Translates between objects and bus paths for one sender. Outgoing objects go through the
 * bridge's object table; incoming paths are looked up there or wrapped in a new sink proxy.
 */
#include "bus/service_paths.h"

#include <cstring>

#include "bus/bus_contract.h"
#include "bus/sink_proxy.h"

namespace ctxmgr::bus {

HRESULT ServicePaths::PathOf(IUnknown* object, std::string* path) {
  return bridge_.objects().HandOut(sender_, object, path);
}

HRESULT ServicePaths::ObjectAt(const char* path, IUnknown** object) {
  *object = nullptr;
  const std::size_t prefix = std::strlen(kObjectPathPrefix);
  // The character after the prefix must end it: /QXKVO/Object/7 is looked up in the table, while
  // /QXKVO/Objects belongs to the client.
  if (std::strncmp(path, kObjectPathPrefix, prefix) == 0 &&
      (path[prefix] == '/' || path[prefix] == '\0')) {
    ExportedObject* exported = bridge_.objects().HeldBy(sender_, path);
    if (exported == nullptr) return E_INVALIDARG;
    *object = exported->identity.Get();
    (*object)->AddRef();
    return S_OK;
  }
  return CreateSinkProxy(bridge_.bus(), bridge_.types(), sender_, path, object);
}

}  // namespace ctxmgr::bus
