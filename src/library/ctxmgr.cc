/*
 * Creates the context manager for an embedding program, clearing the caller's pointer first so
 * that a failed construction leaves null, and reports the library version.
 */
#include "library/ctxmgr.h"

#include "context/manager/ctx_mgr.h"
#include "platform/object/com_object.h"

namespace ctxmgr {

HRESULT CreateContextManager(DIQXKVOCtxMgr** manager) {
  if (manager == nullptr) return E_POINTER;
  *manager = nullptr;
  return object::CreateInstance<CQXKVOCtxMgr>(nullptr, DIQXKVOCtxMgr::kIid,
                                              reinterpret_cast<void**>(manager));
}

const char* LibraryVersion() { return CTXMGR_VERSION; }

}  // namespace ctxmgr
