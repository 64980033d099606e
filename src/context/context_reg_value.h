// Reading and writing one string value in the registry key of a context, under
// HKEY_LOCAL_MACHINE\Software\...: every registry-backed property of a context goes through
// these two. Platform errors never escape: every failure is E_FAIL.
#pragma once

#include "platform/base/hresult.h"
#include "platform/object/bstr.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

// The longest value that can be read, in characters (its terminator makes 2048 bytes).
inline constexpr DWORD kMaxContextValueChars = 1023;

// `append` is added to the context's key path unchanged (null, or a subkey beginning with a
// backslash). On success `text` gets a new BSTR with the value's text up to its first NUL;
// otherwise it is left untouched. S_OK, E_FAIL, E_OUTOFMEMORY (E_POINTER for a null `text`).
[[nodiscard]] HRESULT GetContextRegValue(BSTR context_id, QXKVO_RegPathEnum kind,
                                         const OLECHAR* append, const OLECHAR* value_name,
                                         BSTR* text);

// Creates the key with any missing parents and writes `text` as REG_SZ. A null `text` leaves the
// created key and gives E_FAIL; an empty one is written as an empty string. S_OK or E_FAIL.
[[nodiscard]] HRESULT SetContextRegValue(BSTR context_id, QXKVO_RegPathEnum kind,
                                         const OLECHAR* append, const OLECHAR* value_name,
                                         BSTR text);

}  // namespace ctxmgr
