// Objects in a client's calls: a path of the service becomes (or finds) its proxy; an object
// passed to the service is its proxy's path, or, for an object of the client's own, an export
// at /QXKVO/Client/<n> counted once per hand-out.
#include <cstring>
#include <new>

#include "bus/bus_client.h"
#include "bus/bus_contract.h"
#include "bus/remote_object.h"

namespace ctxmgr::bus {

HRESULT BusClient::ProxyFor(const char* path, IUnknown** object) {
  *object = nullptr;
  const std::size_t prefix = std::strlen(kObjectPathPrefix);
  if (std::strncmp(path, kObjectPathPrefix, prefix) != 0 || path[prefix] != '/') {
    return E_INVALIDARG;
  }
  RemoteObject* remote = nullptr;
  const auto known = remotes_.find(path);
  if (known != remotes_.end()) {
    remote = known->second;
  } else {
    remote = new (std::nothrow) RemoteObject(shared_from_this(), path);
    if (remote == nullptr) return E_OUTOFMEMORY;
    remotes_.emplace(path, remote);
    remote_paths_.emplace(static_cast<IUnknown*>(remote), path);
  }
  remote->AddHold();
  *object = static_cast<IUnknown*>(remote);
  remote->AddRef();
  return S_OK;
}

HRESULT BusClient::PathOf(IUnknown* object, std::string* path) {
  ComPtr<IUnknown> identity;
  if (FAILED(object->QueryInterface(IID_IUnknown,
                                    reinterpret_cast<void**>(identity.GetAddressOf())))) {
    return E_NOINTERFACE;
  }
  if (const auto remote = remote_paths_.find(identity.Get()); remote != remote_paths_.end()) {
    *path = remote->second;
    return S_OK;
  }
  auto local = local_paths_.find(identity.Get());
  if (local == local_paths_.end()) {
    const std::string made = std::string(kClientPathPrefix) + "/" + std::to_string(next_local_++);
    locals_.emplace(made, LocalObject{identity, 0});
    local = local_paths_.emplace(identity.Get(), made).first;
  }
  ++locals_.at(local->second).handed_out;
  *path = local->second;
  return S_OK;
}

void BusClient::Forget(RemoteObject* remote, const std::string& path, std::uint32_t holds) {
  remote_paths_.erase(static_cast<IUnknown*>(remote));
  remotes_.erase(path);
  if (holds == 0) return;
  // Nothing waits for the answer: the service handles the release before the next call.
  RootCall(kClassFactoryInterface, "Release", "ou", nullptr, path.c_str(), holds);
}

}  // namespace ctxmgr::bus
