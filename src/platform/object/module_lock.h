// The module lock count: how many objects of this module are alive plus how many explicit
// locks (IClassFactory::LockServer) are held. The service may stop only when it is zero. It is
// the one count that other threads may touch, so it alone is atomic.
#pragma once

#include "platform/base/types.h"

namespace ctxmgr::object {

// Each returns the count after the change.
LONG ModuleLock();
LONG ModuleUnlock();
LONG ModuleLockCount();

}  // namespace ctxmgr::object
