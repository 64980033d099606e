/*
 * Maps SQLite result codes to the registry statuses that StoreError carries.
 */
#include "platform/registry/internal/store_error.h"

#include <sqlite3.h>

namespace ctxmgr::registry {

LSTATUS StatusFromSqlite(int sqlite_code) {
  // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT (517) becomes 5, SQLITE_BUSY, so
  // extended codes need no cases of their own.
  switch (sqlite_code & 0xFF) {
    case SQLITE_OK:
      return ERROR_SUCCESS;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
      return ERROR_ACCESS_DENIED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR:
      return ERROR_BADDB;
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
    case SQLITE_MISMATCH:
      return ERROR_INVALID_PARAMETER;
    // SQLITE_FULL, SQLITE_IOERR and SQLITE_CONSTRAINT, among others, end here.
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

}  // namespace ctxmgr::registry
