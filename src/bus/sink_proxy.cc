/*
 * Forwards Invoke calls on a local object as signals to one peer. CreateSinkProxy makes the proxy
 * unbound; the first QueryInterface for an event interface binds it, and from then on that
 * interface's table decides which names and DISPIDs resolve and how arguments are converted. The
 * final Release sends one last signal before the object is destroyed.
 */
#include "bus/sink_proxy.h"

#include <new>
#include <string>

#include "bus/bus_contract.h"
#include "bus/bus_handles.h"
#include "bus/bus_values.h"
#include "platform/object/dispatch.h"

namespace ctxmgr::bus {

namespace {

// Events carry no objects.
class NoObjects final : public ObjectPaths {
 public:
  HRESULT PathOf(IUnknown*, std::string*) override { return DISP_E_TYPEMISMATCH; }
  HRESULT ObjectAt(const char*, IUnknown**) override { return DISP_E_TYPEMISMATCH; }
};

class SinkProxy final : public IDispatch {
 public:
  // Takes its own reference on the bus, so the connection object outlives the caller's handle. The
  // registry is only referred to and must outlive the proxy.
  SinkProxy(sd_bus* bus, const TypeRegistry& types, std::string peer, std::string path)
      : bus_(sd_bus_ref(bus)), types_(types), peer_(std::move(peer)), path_(std::move(path)) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // IUnknown and IDispatch are answered without binding, so asking for them first does not use
    // up the one event interface. Asking again for the bound interface succeeds.
    if (iid != IID_IUnknown && iid != IID_IDispatch) {
      const BusInterface* type = types_.ByIid(iid);
      if (type == nullptr || !type->is_event || (bound_ != nullptr && bound_ != type)) {
        return E_NOINTERFACE;
      }
      bound_ = type;
    }
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  // The count is a plain integer, so references must be taken and dropped on one thread. The
  // signal needs the path, peer and bus, hence it goes out before the delete, and the result is
  // kept in a local because the member is gone afterwards.
  ULONG Release() override {
    const ULONG left = --count_;
    if (left == 0) {
      SendReleased();
      delete this;
    }
    return left;
  }

  HRESULT GetTypeInfoCount(UINT* count) override { return object::DispatchGetTypeInfoCount(count); }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    return object::DispatchGetTypeInfo(index, info);
  }
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* dispids) override {
    if (bound_ == nullptr) return DISP_E_UNKNOWNNAME;
    return object::DispatchGetIDsOfNames(*bound_->table, iid, names, count, dispids);
  }
  HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT*) override;

 private:
  ~SinkProxy() override = default;
  void SendReleased();

  BusReference bus_;
  const TypeRegistry& types_;
  std::string peer_;
  std::string path_;
  const BusInterface* bound_ = nullptr;
  ULONG count_ = 0;
};

HRESULT SinkProxy::Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*,
                          EXCEPINFO*, UINT*) {
  // Before binding there is no table to look a DISPID up in, so a call fails here. Property gets
  // and puts fail too unless the method flag is also set.
  if (bound_ == nullptr || (flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
  if (params == nullptr) return E_INVALIDARG;
  const BusMember* member = nullptr;
  for (const BusMember& candidate : bound_->members) {
    if (candidate.info->dispid == dispid) member = &candidate;
  }
  if (member == nullptr) return DISP_E_MEMBERNOTFOUND;
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  // The count must match exactly; optional arguments are not filled in.
  if (params->cArgs != member->info->params.size()) return DISP_E_BADPARAMCOUNT;
  sd_bus_message* raw = nullptr;
  if (sd_bus_message_new_signal(bus_.get(), &raw, path_.c_str(), bound_->name.c_str(),
                                member->name.c_str()) < 0) {
    return E_OUTOFMEMORY;
  }
  MessageHandle signal(raw);
  if (sd_bus_message_set_destination(signal.get(), peer_.c_str()) < 0) return E_FAIL;
  NoObjects no_objects;
  for (UINT i = 0; i < params->cArgs; ++i) {
    const object::ParamInfo& param = member->info->params[i];
    VARIANT value;
    VariantInit(&value);
    // DISPPARAMS stores arguments last to first, while the signal needs declaration order: with
    // three arguments, i = 0 reads rgvarg[2] and i = 2 reads rgvarg[0]. A VARIANT parameter keeps
    // the type the caller gave; the others are converted to the declared type.
    HRESULT hr =
        param.vt == VT_VARIANT
            ? VariantCopy(&value, &params->rgvarg[params->cArgs - 1 - i])
            : VariantChangeType(&value, &params->rgvarg[params->cArgs - 1 - i], 0, param.vt);
    if (SUCCEEDED(hr)) hr = AppendValue(signal.get(), param, value, no_objects);
    VariantClear(&value);
    // Returning here drops the half-built message, so the client never sees a signal with some
    // arguments missing.
    if (FAILED(hr)) return hr;
  }
  // S_OK means the connection accepted the signal, not that the client received it.
  return sd_bus_send(bus_.get(), signal.get(), nullptr) < 0 ? RPC_E_DISCONNECTED : S_OK;
}

// Failures are swallowed because Release has no way to report them.
void SinkProxy::SendReleased() {
  sd_bus_message* raw = nullptr;
  if (sd_bus_message_new_signal(bus_.get(), &raw, path_.c_str(), kClientObjectInterface,
                                kReleasedSignal) < 0) {
    return;
  }
  MessageHandle signal(raw);
  if (sd_bus_message_set_destination(signal.get(), peer_.c_str()) >= 0) {
    sd_bus_send(bus_.get(), signal.get(), nullptr);
  }
}

}  // namespace

HRESULT CreateSinkProxy(sd_bus* bus, const TypeRegistry& types, const char* peer, const char* path,
                        IUnknown** proxy) {
  *proxy = nullptr;
  if (!sd_bus_object_path_is_valid(path)) return E_INVALIDARG;
  auto* created = new (std::nothrow) SinkProxy(bus, types, peer, path);
  if (created == nullptr) return E_OUTOFMEMORY;
  // The count starts at 0, so this takes the caller's reference.
  created->AddRef();
  *proxy = created;
  return S_OK;
}

}  // namespace ctxmgr::bus
