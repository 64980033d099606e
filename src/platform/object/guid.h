// Globally unique identifiers as the object platform uses them for interface and class IDs, and
// their braced text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in both directions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace ctxmgr {

// Length of the braced text without its NUL.
inline constexpr int kGuidStringLength = 38;

// Writes the braced text (upper-case hex) and its NUL; returns the units written including the
// NUL, or 0 when `capacity` is below 39 or `buffer` is null.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity);

// Braced text → GUID. Null arguments give E_INVALIDARG; a text that is not exactly a braced GUID
// gives CO_E_CLASSSTRING and leaves *out as GUID_NULL. Hex digits may be of either case.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out);
HRESULT IIDFromString(LPCOLESTR text, IID* out);

// The braced text in task memory (free it with CoTaskMemFree); E_OUTOFMEMORY when there is none.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out);

}  // namespace ctxmgr

namespace ctxmgr::object {

std::u16string GuidToString(const GUID& guid);
std::optional<GUID> GuidFromString(std::u16string_view text);

struct GuidHash {
  std::size_t operator()(const GUID& guid) const noexcept;
};

}  // namespace ctxmgr::object
