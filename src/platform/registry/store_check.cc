/*
 * Diagnoses one store file by opening it read-only, reading its schema version and looking for the
 * keys table. The state moves to unopenable once the file is found and to opened only after the
 * last step, so each early return leaves the fitting state behind. Run passes rows to a callback,
 * and the owning pointers release statement and connection on every path.
 */
#include "platform/registry/store_check.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>

#include "platform/registry/internal/schema.h"

namespace ctxmgr::registry {
namespace {

struct CloseConnection {
  void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;
using Query = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Runs `sql` and hands each row's first column to `row`; false with `problem` set on failure.
template <typename Row>
bool Run(sqlite3* connection, const char* sql, std::string* problem, Row row) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(connection, sql, -1, &raw, nullptr) != SQLITE_OK) {
    *problem = sqlite3_errmsg(connection);
    return false;
  }
  const Query query(raw);
  for (;;) {
    const int step = sqlite3_step(query.get());
    if (step == SQLITE_DONE) return true;
    if (step != SQLITE_ROW) {
      *problem = sqlite3_errmsg(connection);
      return false;
    }
    row(query.get());
  }
}

}  // namespace

StoreFileCheck CheckStoreFile(const std::string& path) {
  StoreFileCheck check;
  check.supported_version = kSchemaVersion;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return check;
  check.state = StoreFileCheck::State::kUnopenable;
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // Takes ownership before the result is checked, because SQLite can hand back a connection even
  // when opening fails, and that one must be closed too.
  const Connection connection(raw);
  if (opened != SQLITE_OK) {
    // The handle is null when SQLite could not allocate it; the message then comes from the code
    // alone.
    check.problem = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(opened);
    return check;
  }
  sqlite3_busy_timeout(connection.get(), 2000);
  // Opening does not yet read the file, so one that is no database first fails here.
  if (!Run(connection.get(), "PRAGMA user_version", &check.problem,
           [&](sqlite3_stmt* row) { check.schema_version = sqlite3_column_int(row, 0); })) {
    return check;
  }
  // A file of another program opens as well; ours has the key table.
  bool has_keys = false;
  if (!Run(connection.get(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'keys'",
           &check.problem, [&](sqlite3_stmt*) { has_keys = true; })) {
    return check;
  }
  if (!has_keys) {
    check.problem = "the database holds no registry (no keys table)";
    return check;
  }
  check.state = StoreFileCheck::State::kOpened;
  return check;
}

}  // namespace ctxmgr::registry
