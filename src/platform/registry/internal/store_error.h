// How failures travel inside the registry layer: as a StoreError carrying the registry status,
// thrown where it is found and turned back into a status at the public boundary (RunGuarded), so
// no exception and no SQLite code ever reaches a caller.
#pragma once

#include <new>
#include <utility>

#include "platform/registry/registry.h"

namespace ctxmgr::registry {

struct StoreError {
  LSTATUS status;
};

[[noreturn]] inline void Fail(LSTATUS status) { throw StoreError{status}; }

// The SQLite result code → the registry status a caller of the platform would see.
[[nodiscard]] LSTATUS StatusFromSqlite(int sqlite_code);

template <typename Operation>
[[nodiscard]] LSTATUS RunGuarded(Operation&& operation) noexcept {
  try {
    return std::forward<Operation>(operation)();
  } catch (const StoreError& error) {
    return error.status;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_REGISTRY_IO_FAILED;
  }
}

}  // namespace ctxmgr::registry
