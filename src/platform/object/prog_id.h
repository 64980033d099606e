// Programmatic identifiers (ProgIDs) to class IDs and back, read from the registration entries
// in HKEY_CLASSES_ROOT that the service writes when it registers: CLSID\{clsid}\ProgID and
// <ProgID>\CLSID, each the key's default value. A class without those entries has no ProgID.
#pragma once

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/object/guid.h"

namespace ctxmgr {

// The ProgID in task memory (free it with CoTaskMemFree). REGDB_E_CLASSNOTREG when the class has
// none; E_INVALIDARG for a null output.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* prog_id);
// CO_E_CLASSSTRING when the ProgID is not registered, is not a single key name (empty, longer
// than 39 characters, or holding a "\"), or its CLSID entry is not a braced class ID.
HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid);

}  // namespace ctxmgr
