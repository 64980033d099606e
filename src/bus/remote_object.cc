/*
 * Stands in the client for one service object and passes the calls made on its interface proxies
 * to the bus client. The interface list is fetched at the first query that needs it and proxies
 * are made on demand; both are then kept, and the proxies share this object's single count.
 */
#include "bus/remote_object.h"

#include "bus/bus_contract.h"

namespace ctxmgr::bus {

ULONG RemoteObject::Release() {
  const ULONG left = --count_;
  if (left == 0) {
    // The service's references gathered in holds_ are reported in one go, while the path is still
    // there to name them.
    client_->Forget(this, path_, holds_);
    delete this;
  }
  return left;
}

HRESULT RemoteObject::LoadInterfaces() {
  if (loaded_) return S_OK;
  MessageHandle reply;
  HRESULT hr = client_->RootCall(kClassFactoryInterface, "Interfaces", "o", &reply, path_.c_str());
  if (FAILED(hr)) return hr;
  int32_t code = 0;
  if (sd_bus_message_read(reply.get(), "i", &code) < 0 ||
      sd_bus_message_enter_container(reply.get(), 'a', "s") < 0) {
    return E_FAIL;
  }
  const char* name = nullptr;
  while (sd_bus_message_read_basic(reply.get(), 's', &name) > 0) {
    // Interfaces this client does not know are of no use to it.
    if (const BusInterface* type = client_->types().ByName(name)) interfaces_.push_back(type);
  }
  // Set only once the list has been read, so a query after a failed attempt asks the service
  // again.
  loaded_ = true;
  return S_OK;
}

HRESULT RemoteObject::ProxyOf(const BusInterface* type, void** object) {
  for (auto& [known, proxy] : proxies_) {
    if (known == type) {
      *object = proxy->Interface();
      // The reference is counted here and not on the proxy, which lives until this object is
      // deleted.
      AddRef();
      return S_OK;
    }
  }
  if (type->proxy == nullptr) return E_NOINTERFACE;
  std::unique_ptr<object::InterfaceProxy> proxy(type->proxy->create(this));
  if (!proxy) return E_OUTOFMEMORY;
  *object = proxy->Interface();
  proxies_.emplace_back(type, std::move(proxy));
  AddRef();
  return S_OK;
}

HRESULT RemoteObject::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown) {
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT hr = LoadInterfaces();
  if (FAILED(hr)) return hr;
  for (const BusInterface* type : interfaces_) {
    const bool wanted = iid == IID_IDispatch ? type->table->has_dispatch : type->table->iid == iid;
    if (wanted) return ProxyOf(type, object);
  }
  return E_NOINTERFACE;
}

HRESULT RemoteObject::ProxyCall(const object::DispatchTable& table, std::size_t member,
                                VARIANT* arguments) {
  const BusInterface* type = client_->types().ByIid(table.iid);
  // The member number indexes the registry's list, so it is checked before the call uses it.
  if (type == nullptr || member >= type->members.size()) return E_UNEXPECTED;
  return client_->Call(path_, *type, member, arguments);
}

}  // namespace ctxmgr::bus
