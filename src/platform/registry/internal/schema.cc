/*
 * Creates the store's tables, seeds them with the predefined keys and brings older databases up to
 * the current schema. MigrateSchema works inside one write transaction: it reads the version, runs
 * the steps the database has not had, then records the new version and the store's id, so tables
 * and version change together or not at all. The steps build on each other and must run in order;
 * a fresh database goes through both.
 */
#include "platform/registry/internal/schema.h"

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/internal/database.h"
#include "platform/registry/internal/name_fold.h"
#include "platform/registry/internal/store_damage.h"
#include "platform/registry/internal/store_error.h"
#include "platform/registry/internal/transaction.h"
#include "platform/registry/predefined_roots.h"
#include "platform/registry/store_problem.h"

namespace ctxmgr::registry {
namespace {

// This is the version 1 shape and must stay so: a fresh database runs MigrateToVersion2 next, and
// its ALTER TABLE would fail if `written` were already here.
constexpr const char* kCreateTables = R"sql(
CREATE TABLE keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name BLOB NOT NULL,
  folded BLOB NOT NULL,
  class BLOB,
  last_write INTEGER NOT NULL,
  UNIQUE(parent, folded));
CREATE TABLE vals(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  key INTEGER NOT NULL,
  name BLOB NOT NULL,
  folded BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(key, folded));
CREATE INDEX vals_in_order ON vals(key, seq);
)sql";

constexpr const char* kInsertKey =
    "INSERT INTO keys(parent, name, folded, class, last_write) VALUES(?1, ?2, ?3, NULL, ?4)";

std::int64_t InsertKey(Database& database, std::int64_t parent, std::u16string_view name) {
  Statement insert = database.Prepare(kInsertKey);
  insert.Bind(1, parent).BindUtf16(2, name).BindBlob(3, FoldedKey(name)).Bind(4, FileTimeNow());
  insert.Run();
  // Read straight after the insert, because the connection remembers only its latest row id.
  return sqlite3_last_insert_rowid(database.connection());
}

void MigrateToVersion1(Database& database) {
  database.Execute(kCreateTables);
  // Every database has every top key; a root that lives below one (HKEY_CLASSES_ROOT is
  // HKLM\Software\Classes) must be there to be opened.
  std::vector<std::pair<std::u16string_view, std::int64_t>> tops;
  // Top keys go in first, since the second pass needs their ids as parents.
  for (const PredefinedRoot& root : kPredefinedRoots) {
    if (root.below_top.empty())
      tops.emplace_back(root.top_key, InsertKey(database, 0, root.top_key));
  }
  for (const PredefinedRoot& root : kPredefinedRoots) {
    if (root.below_top.empty()) continue;
    std::int64_t id = 0;
    for (const auto& [name, top] : tops) {
      if (name == root.top_key) id = top;
    }
    // Each name becomes the parent of the next: for Software\Classes, Software goes under the top
    // key's id and Classes under Software's. No existing key is looked up, so two roots sharing a
    // first name below the same top would break UNIQUE(parent, folded) and fail.
    for (const std::u16string_view name : root.below_top) id = InsertKey(database, id, name);
  }
}

// Version 1 stores keep their values; each value counts as written at time 0, so every key's
// last-write time stays what it was.
void MigrateToVersion2(Database& database) {
  database.Execute("ALTER TABLE vals ADD COLUMN written INTEGER NOT NULL DEFAULT 0");
}

}  // namespace

std::int64_t FileTimeNow() {
  // 11644473600 s lie between 1601-01-01 and 1970-01-01.
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // One second after 1970-01-01 this is 10000000, and the result is 116444736010000000.
  const auto units =
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100;
  return units + 11644473600LL * 10000000LL;
}

int SchemaVersion(Database& database) {
  Statement version = database.Prepare("PRAGMA user_version");
  return version.Step() ? static_cast<int>(version.Int(0)) : 0;
}

void FailNewerSchema(const Database& database, int version) {
  NoteStoreProblem({StoreProblem::Kind::kNewerSchema, database.path(), version, kSchemaVersion});
  Fail(ERROR_ACCESS_DENIED);
}

bool CarriesStoreId(Database& database) {
  Statement id = database.Prepare("PRAGMA application_id");
  return id.Step() && id.Int(0) == kStoreApplicationId;
}

void MigrateSchema(Database& database) {
  Transaction transaction(database, Transaction::Kind::kWrite);
  const int version = SchemaVersion(database);
  if (version > kSchemaVersion) FailNewerSchema(database, version);
  // A store written before the id was set gets it with the next migration, or now.
  const bool marked = CarriesStoreId(database);
  if (version == kSchemaVersion && marked) return;
  // Version 0 takes both steps and version 1 only the second; a version 2 store without the id
  // takes neither and just gets marked.
  if (version < 1) MigrateToVersion1(database);
  if (version < 2) MigrateToVersion2(database);
  // The literal must rise together with kSchemaVersion, or a migrated store would not read back as
  // current.
  database.Execute("PRAGMA user_version = 2");
  if (!marked) {
    const std::string mark = "PRAGMA application_id = " + std::to_string(kStoreApplicationId);
    database.Execute(mark.c_str());
  }
  transaction.Commit();
}

}  // namespace ctxmgr::registry
