/*
 * Keeps one atomic count that any thread may change; locking and unlocking return the value their
 * own step produced.
 */
#include "platform/object/module_lock.h"

#include <atomic>

namespace ctxmgr::object {
namespace {

std::atomic<LONG> lock_count{0};

}  // namespace

LONG ModuleLock() { return lock_count.fetch_add(1, std::memory_order_relaxed) + 1; }
// Release order makes the caller's earlier writes visible to a thread whose acquire load in
// ModuleLockCount sees the lowered count.
LONG ModuleUnlock() { return lock_count.fetch_sub(1, std::memory_order_acq_rel) - 1; }
LONG ModuleLockCount() { return lock_count.load(std::memory_order_acquire); }

}  // namespace ctxmgr::object
