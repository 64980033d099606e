// IEnumVARIANT, the enumerator of a collection's entries (what a collection's _NewEnum hands
// out), and the list of entries it walks.
#pragma once

#include <vector>

#include "platform/base/hresult.h"
#include "platform/object/guid.h"
#include "platform/object/unknown.h"
#include "platform/object/variant.h"

namespace ctxmgr {

struct IEnumVARIANT : IUnknown {
  static constexpr GUID kIid = {
      0x00020404, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

  // Copies up to `count` entries into `items` (which need not be initialised): S_OK when all
  // were there, S_FALSE when fewer. `fetched` may be null only when `count` is 1.
  virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
  // S_FALSE when the end came first.
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  // A new enumerator at the same position.
  virtual HRESULT Clone(IEnumVARIANT** clone) = 0;
};

inline constexpr IID IID_IEnumVARIANT = IEnumVARIANT::kIid;

}  // namespace ctxmgr

namespace ctxmgr::object {

// The entries of a collection, in order, each owning its value.
using VariantList = std::vector<UniqueVariant>;

// An enumerator over the live `list`, which `owner` keeps: the enumerator holds a reference to
// `owner` for its lifetime, so the list outlives it. It reads the list afresh at every step, so
// entries added or removed meanwhile are seen and no stale storage is read.
[[nodiscard]] HRESULT CreateVariantEnumerator(IUnknown* owner, const VariantList* list,
                                              IEnumVARIANT** enumerator);

}  // namespace ctxmgr::object
