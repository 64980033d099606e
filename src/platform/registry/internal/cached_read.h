// The first step of a read that may be answered from the read cache (read_cache.h) without the
// database's lock: the handle (or HKEY_LOCAL_MACHINE) resolved without a lock, and the store's
// state the answer is to belong to. When this step cannot be taken (another predefined root, a
// child made by fork before its first locked call, a store without a WAL index, a read snapshot
// pinned to an older state), the call takes its locked path as before.
#pragma once

#include <cstdint>

#include "platform/registry/internal/database.h"
#include "platform/registry/internal/store_state.h"
#include "platform/registry/registry.h"

namespace ctxmgr::registry {

struct CachedRead {
  Database* database = nullptr;
  std::int64_t id = 0;
  REGSAM access = 0;
  bool predefined = false;
  StoreState state;
};

bool StartCachedRead(HKEY key, CachedRead& read);

}  // namespace ctxmgr::registry
