#include "platform/registry/internal/transaction.h"

#include <sqlite3.h>

#include <cassert>

#include "platform/registry/internal/store_error.h"
#include "platform/registry/read_snapshot.h"

namespace ctxmgr::registry {
namespace {

constexpr const char* kBeginRead = "BEGIN";
constexpr const char* kBeginWrite = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";

// A busy store is waited for by the connection's busy handler, within the call's limit.
void Begin(Database& database, const char* begin) {
  // Transactions do not nest: each call of the layer is one unit, begun and ended here.
  assert(sqlite3_get_autocommit(database.connection()) != 0);
  const int code = database.RunCached(begin);
  if (code != SQLITE_OK) database.FailWith(code);
}

}  // namespace

void BeginReadTransaction(Database& database) {
  Begin(database, kBeginRead);
  try {
    database.StartReadCache();
  } catch (...) {
    EndReadTransaction(database);
    throw;
  }
}

void EndReadTransaction(Database& database) noexcept {
  database.RunCached(kRollback);
  database.EndReadCache();
}

Transaction::Transaction(Database& database, Kind kind) : database_(database), kind_(kind) {
  if (kind == Kind::kRead) {
    joined_ = ReadSnapshot::JoinRead(database);
    if (!joined_) {
      BeginReadTransaction(database);
      open_ = true;
    }
    return;
  }
  ReadSnapshot::BeforeWrite(database);
  database.PrepareToWrite();
  if (!database.writable()) Fail(ERROR_ACCESS_DENIED);
  Begin(database, kBeginWrite);
  open_ = true;
  database.StartWrite();
}

Transaction::~Transaction() {
  if (open_) database_.RunCached(kRollback);
  End();
}

void Transaction::Commit() {
  if (joined_) return;  // a joined read leaves the transaction to its snapshot
  const int code = kind_ == Kind::kWrite ? database_.CommitWrite() : database_.RunCached(kCommit);
  if (code != SQLITE_OK) database_.FailWith(code);
  open_ = false;
  End();
}

void Transaction::End() {
  if (joined_) return;
  // A write's effect on the cache is settled at its commit; one rolled back changed nothing.
  if (kind_ == Kind::kRead) database_.EndReadCache();
}

}  // namespace ctxmgr::registry
