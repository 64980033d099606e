// IUnknown, the root of every interface of the object platform: interface query and counted
// references. Every interface struct in the system carries `static constexpr GUID kIid`, which
// the helpers (ComPtr::As, QueryInterface<T>) use to ask for it.
#pragma once

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/object/guid.h"

namespace ctxmgr {

struct IUnknown {
  static constexpr GUID kIid = {
      0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

  // Answers `iid` with a counted reference in *object, or E_NOINTERFACE and a null *object.
  // A null `object` gives E_POINTER.
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Objects go away through Release only. Declared after the three methods so that they keep
  // the first slots.
  virtual ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::kIid;

}  // namespace ctxmgr

namespace ctxmgr::object {

// Asks `from` for the interface T; E_POINTER for a null `from` or `out`.
template <class T>
HRESULT QueryInterface(IUnknown* from, T** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (from == nullptr) return E_POINTER;
  return from->QueryInterface(T::kIid, reinterpret_cast<void**>(out));
}

}  // namespace ctxmgr::object
