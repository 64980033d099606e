#include "platform/registry/transaction.h"

#include <sqlite3.h>

#include <cassert>
#include <chrono>
#include <thread>

#include "platform/registry/store_error.h"

namespace ctxmgr::registry {
namespace {

// Each attempt already waits up to the connection's busy timeout.
constexpr int kBeginAttempts = 6;

}  // namespace

Transaction::Transaction(Database& database, Kind kind) : database_(database), kind_(kind) {
  // Transactions do not nest: each call of the layer is one unit, begun and ended here.
  assert(sqlite3_get_autocommit(database.connection()) != 0);
  if (kind == Kind::kWrite && !database.writable()) Fail(ERROR_ACCESS_DENIED);
  const char* begin = kind == Kind::kWrite ? "BEGIN IMMEDIATE" : "BEGIN";
  for (int attempt = 1;; ++attempt) {
    const int code = sqlite3_exec(database.connection(), begin, nullptr, nullptr, nullptr);
    if (code == SQLITE_OK) break;
    if ((code & 0xFF) != SQLITE_BUSY || attempt == kBeginAttempts) Fail(StatusFromSqlite(code));
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
  }
  open_ = true;
  if (kind == Kind::kWrite) {
    database.DropCache();
    return;
  }
  try {
    database.StartReadCache();
  } catch (...) {
    // No destructor runs for a constructor that throws: end the transaction here.
    sqlite3_exec(database.connection(), "ROLLBACK", nullptr, nullptr, nullptr);
    database.EndReadCache();
    throw;
  }
}

Transaction::~Transaction() {
  if (open_) sqlite3_exec(database_.connection(), "ROLLBACK", nullptr, nullptr, nullptr);
  End();
}

void Transaction::Commit() {
  const int code = sqlite3_exec(database_.connection(), "COMMIT", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) Fail(StatusFromSqlite(code));
  open_ = false;
  End();
}

void Transaction::End() {
  if (kind_ == Kind::kRead) {
    database_.EndReadCache();
  } else {
    database_.DropCache();
  }
}

}  // namespace ctxmgr::registry
