// The interface map of a served class: the table of interfaces it answers, tried in order. The
// order is part of a class's contract (the first entry is also its IUnknown identity), so each
// class lists its entries exactly as it answers them:
//
//   static std::span<const InterfaceEntry> InterfaceMap() {
//     static constexpr InterfaceEntry kMap[] = {
//         InterfaceOf<CQXKVOCtxString, DIQXKVOCtxString>(),
//         InterfaceOf<CQXKVOCtxString, IDispatch, DIQXKVOCtxString>(),  // IDispatch via the dual
//         InterfaceOf<CQXKVOCtxString, ISupportErrorInfo>(),
//     };
//     return kMap;
//   }
//
// A delegating entry (DelegateTo) answers any interface not matched before it, for a class that
// hands unknown requests on to another object; it never comes first. When no entry answers, the
// query fails with the last delegate's result (E_NOINTERFACE without one).
#pragma once

#include <span>

#include "platform/base/hresult.h"
#include "platform/object/guid.h"
#include "platform/object/unknown.h"

namespace ctxmgr::object {

struct InterfaceEntry {
  // Null for a delegating entry.
  const IID* iid;
  // The interface of `self` (the class's own pointer) as the caller is to receive it, and as an
  // IUnknown through which it is counted.
  IUnknown* (*cast)(void* self, void** as_interface);
  // Delegating entries only: answers (or refuses) the query itself, counting what it returns.
  HRESULT (*delegate)(void* self, REFIID iid, void** object);
};

template <class T, class I, class Via = I>
constexpr InterfaceEntry InterfaceOf() {
  return {&I::kIid,
          [](void* self, void** as_interface) -> IUnknown* {
            I* target = static_cast<Via*>(static_cast<T*>(self));
            *as_interface = target;
            return target;
          },
          nullptr};
}

// `Method` is a member of T: HRESULT (T::*)(REFIID, void**).
template <class T, auto Method>
constexpr InterfaceEntry DelegateTo() {
  return {nullptr, nullptr, [](void* self, REFIID iid, void** object) -> HRESULT {
            return (static_cast<T*>(self)->*Method)(iid, object);
          }};
}

// Runs a query against `map` for the object `self`. IUnknown answers with the first entry.
[[nodiscard]] HRESULT QueryInterfaceMap(void* self, std::span<const InterfaceEntry> map, REFIID iid,
                                        void** object);

}  // namespace ctxmgr::object
