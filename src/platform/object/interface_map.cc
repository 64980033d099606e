#include "platform/object/interface_map.h"

#include <cassert>

namespace ctxmgr::object {

HRESULT QueryInterfaceMap(void* self, std::span<const InterfaceEntry> map, REFIID iid,
                          void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (map.empty()) return E_NOINTERFACE;
  assert(map.front().iid != nullptr &&
         "the first entry is the identity: it must name an interface");
  // A delegate's refusal is the answer unless a later entry matches: it may say more than
  // E_NOINTERFACE (why the object it hands queries to could not be made).
  HRESULT refused = E_NOINTERFACE;
  for (const InterfaceEntry& entry : map) {
    if (entry.iid == nullptr) {
      if (iid == IUnknown::kIid) continue;  // identity never leaves the object
      const HRESULT hr = entry.delegate(self, iid, object);
      if (SUCCEEDED(hr)) return hr;
      *object = nullptr;
      refused = hr;
      continue;
    }
    if (*entry.iid == iid || (iid == IUnknown::kIid && &entry == &map.front())) {
      entry.cast(self, object)->AddRef();
      return S_OK;
    }
  }
  return refused;
}

}  // namespace ctxmgr::object
