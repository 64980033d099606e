// The entry of libctxmgr for a program that embeds the system: it creates a context manager in
// the calling process, which works on the store of this process (CTXMGR_STATE_DIR, else the
// machine's in /var/lib/ctxmgr). Everything else is reached through the interfaces of
// resources/ctxmgr_interfaces.h, with strings made by SysAllocString and freed by SysFreeString.
//
//   DIQXKVOCtxMgr* manager = nullptr;
//   if (SUCCEEDED(ctxmgr::CreateContextManager(&manager))) { ...; manager->Release(); }
#pragma once

#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

// A new manager with every context of its manufacturer loaded; the caller owns one reference.
// E_POINTER for a null `manager`; the failure of the construction otherwise.
HRESULT CreateContextManager(DIQXKVOCtxMgr** manager);

// The library's version, "0.1.0".
const char* LibraryVersion();

}  // namespace ctxmgr
