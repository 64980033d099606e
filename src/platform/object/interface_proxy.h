// Interface proxies: objects that implement an interface of a type library by handing every call
// to a channel, as a table member and its arguments, instead of doing the work. The type-library
// generator writes one proxy class per interface (<stem>_proxies.h); what carries the call (the
// bus client) implements ProxyChannel, so a caller holds the same C++ interface whether the
// object lives in its process or elsewhere.
//
// A proxy is a tear-off of its channel: its IUnknown methods are the channel's, so all the
// interfaces of one remote object share one identity and one count, and the channel owns and
// deletes its proxies.
//
// Arguments travel as VARIANTs in the member's parameter order (not reversed): an in argument is
// borrowed (VT_BSTR, VT_I4, VT_BOOL, VT_DISPATCH or VT_UNKNOWN holding the caller's value, or
// VT_BYREF | VT_VARIANT pointing at it), an out argument is VT_BYREF | its type, pointing at the
// caller's slot, which the channel fills when the call succeeds.
#pragma once

#include <cstddef>
#include <span>

#include "platform/object/dispatch_impl.h"

namespace ctxmgr::object {

class ProxyChannel {
 public:
  virtual HRESULT ProxyQueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG ProxyAddRef() = 0;
  virtual ULONG ProxyRelease() = 0;
  // Carries one call of table.members[member]; `arguments` has one entry per parameter.
  virtual HRESULT ProxyCall(const DispatchTable& table, std::size_t member, VARIANT* arguments) = 0;

 protected:
  ~ProxyChannel() = default;
};

class InterfaceProxy {
 public:
  virtual ~InterfaceProxy() = default;
  // The proxy as a pointer to its interface, as QueryInterface hands it out.
  virtual void* Interface() = 0;
};

struct ProxyFactory {
  const DispatchTable* table;
  InterfaceProxy* (*create)(ProxyChannel* channel);  // null when there is no memory
};

// The argument forms of a proxy call (see above).
inline VARIANT ProxyIn(BSTR value) {
  VARIANT v{};
  v.vt = VT_BSTR;
  v.bstrVal = value;
  return v;
}
inline VARIANT ProxyIn(LONG value) {
  VARIANT v{};
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}
inline VARIANT ProxyIn(VARIANT_BOOL value) {
  VARIANT v{};
  v.vt = VT_BOOL;
  v.boolVal = value;
  return v;
}
inline VARIANT ProxyIn(IDispatch* value) {
  VARIANT v{};
  v.vt = VT_DISPATCH;
  v.pdispVal = value;
  return v;
}
inline VARIANT ProxyIn(IUnknown* value) {
  VARIANT v{};
  v.vt = VT_UNKNOWN;
  v.punkVal = value;
  return v;
}
inline VARIANT ProxyIn(const VARIANT& value) {
  VARIANT v{};
  v.vt = VT_BYREF | VT_VARIANT;
  v.pvarVal = const_cast<VARIANT*>(&value);
  return v;
}
template <typename T>
VARIANT ProxyOut(T* slot, VARTYPE type) {
  VARIANT v{};
  v.vt = static_cast<VARTYPE>(VT_BYREF | type);
  v.byref = slot;
  return v;
}

}  // namespace ctxmgr::object
