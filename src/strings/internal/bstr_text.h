// The two conversions this folder makes between BSTRs and its own text: a view of a BSTR (null
// reads as empty) and a new BSTR copy handed out through an output.
#pragma once

#include <string_view>

#include "platform/base/hresult.h"
#include "platform/object/bstr.h"

namespace ctxmgr::strings {

inline std::u16string_view View(BSTR text) { return object::BstrView(text); }

// E_OUTOFMEMORY, and *out untouched, when the copy cannot be had.
[[nodiscard]] inline HRESULT CopyOut(std::u16string_view text, BSTR* out) {
  BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (copy == nullptr) return E_OUTOFMEMORY;
  *out = copy;
  return S_OK;
}

}  // namespace ctxmgr::strings
