// What a store's files say before SQLite is let near them, so that damage is never taken for a
// missing or new store: SQLite would start an empty database over a 0-byte file, cut a log that
// has no database, and switch another program's file to its log mode. Each such case is refused
// with ERROR_BADDB and the files are left as they are.
//
//   no database, no log, no index  missing: a writer may create the store
//   no database beside a -wal/-shm damaged (the data may live in the log)
//   0-byte database, no log data   new: created, not yet set up (by this or another process)
//   0-byte database beside a log   damaged
//   no SQLite header, a size that is no whole number of pages, fewer pages than the header
//   counts (with no log that could hold them), another program's application id
//                                  damaged
//
// The header is the file's own only while the log holds no pages: with a log, SQLite's view of
// the application id is checked after opening (CheckStoreIdentity).
#pragma once

#include <cstdint>
#include <string>

namespace ctxmgr::registry {

class Database;

// The store's own mark in the SQLite header (PRAGMA application_id): "CTXR".
inline constexpr std::int32_t kStoreApplicationId = 0x43545852;

enum class StoreFileState {
  kMissing,
  kNew,
  kPresent,  // a database whose header does not show the store's id (the log may hold it)
  kMarked,   // a database whose header carries the store's id
};

// Looks at the database at `path` (a checked, real path) and its -wal and -shm files. Throws
// StoreError(ERROR_BADDB), noting the problem with the file and what is wrong, for each damaged
// case above.
StoreFileState InspectStoreFiles(const std::string& path);

// Inside a transaction on a freshly opened database: its application id is this store's (true),
// or the database is empty or a store written before the id was set (false: the writer's
// migration sets it). Anything else throws StoreError(ERROR_BADDB).
bool CheckStoreIdentity(Database& database);

}  // namespace ctxmgr::registry
