/*
 * Keeps and finds a key's values as rows matched by the key's id and the name's folded form, so
 * spellings that differ only in case reach one row. None of these functions begins a transaction:
 * the caller's, if there is one, decides what a read sees and whether a change lasts. The writing
 * functions learn their outcome from sqlite3_changes, which tells of the connection's latest
 * change, so it is asked right after each statement.
 */
#include "platform/registry/internal/value_store.h"

#include <sqlite3.h>

#include "platform/registry/internal/name_fold.h"
#include "platform/registry/internal/schema.h"
#include "platform/registry/internal/store_error.h"

namespace ctxmgr::registry {
namespace {

// Expects the columns in the order name, type, data, as the queries of ValueAt and ValuesOf select
// them.
ValueRow RowFrom(const Statement& row) {
  return {row.Utf16(0), static_cast<DWORD>(row.Int(1)), row.Blob(2)};
}

}  // namespace

bool FindValue(Database& database, std::int64_t key, std::u16string_view name, ValueRow& row) {
  Statement find = database.Prepare("SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
  // On a miss `row` keeps what it held; ReadValue passes a fresh one and so remembers a miss with
  // REG_NONE and no data.
  if (!find.Bind(1, key).BindBlob(2, FoldedKey(name)).Step()) return false;
  row.type = static_cast<DWORD>(find.Int(0));
  row.data = find.Blob(1);
  return true;
}

bool PutValue(Database& database, std::int64_t key, std::u16string_view name, DWORD type,
              std::string_view data) {
  return PutValue(database, key, name, FoldedKey(name), type, data);
}

bool PutValue(Database& database, std::int64_t key, std::u16string_view name,
              std::string_view folded, DWORD type, std::string_view data) {
  // Checked before either statement, so an oversized write leaves the old value as it was; exactly
  // kMaxValueBytes passes.
  if (data.size() > kMaxValueBytes) Fail(ERROR_INVALID_PARAMETER);
  const std::int64_t now = FileTimeNow();
  // Overwriting, the common case, is one statement that changes the value's row alone; a value
  // row of the key shows that the key is there (a key's values go with it). Only a new value
  // asks for the key's row, and adds a row (and moves the table's sequence on).
  Statement update = database.Prepare(
      "UPDATE vals SET type = ?3, data = ?4, written = ?5 WHERE key = ?1 AND folded = ?2");
  update.Bind(1, key).BindBorrowedBlob(2, folded).Bind(3, type).BindBorrowedBlob(4, data);
  update.Bind(5, now).Run();
  // SQLite counts the rows the UPDATE matched, even if the new data equals the old, so rewriting
  // the same value also ends here.
  if (sqlite3_changes(database.connection()) > 0) return true;
  Statement insert = database.Prepare(
      "INSERT INTO vals(key, name, folded, type, data, written) "
      "SELECT ?1, ?2, ?3, ?4, ?5, ?6 WHERE EXISTS (SELECT 1 FROM keys WHERE id = ?1)");
  insert.Bind(1, key).BindBorrowedUtf16(2, name).BindBorrowedBlob(3, folded).Bind(4, type);
  insert.BindBorrowedBlob(5, data).Bind(6, now).Run();
  // With the key's row gone, the SELECT yields nothing, no row is added and the count is 0.
  return sqlite3_changes(database.connection()) > 0;
}

bool EraseValue(Database& database, std::int64_t key, std::u16string_view name) {
  Statement erase = database.Prepare("DELETE FROM vals WHERE key = ?1 AND folded = ?2");
  erase.Bind(1, key).BindBlob(2, FoldedKey(name)).Run();
  return sqlite3_changes(database.connection()) > 0;
}

std::optional<ValueRow> ValueAt(Database& database, std::int64_t key, std::uint32_t index) {
  // Positions are counted afresh on each call: once the value at index 0 is erased, the one that
  // was at 1 answers at 0.
  Statement find = database.Prepare(
      "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY seq LIMIT 1 OFFSET ?2");
  if (!find.Bind(1, key).Bind(2, index).Step()) return std::nullopt;
  return RowFrom(find);
}

std::vector<ValueRow> ValuesOf(Database& database, std::int64_t key) {
  Statement list =
      database.Prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY seq");
  list.Bind(1, key);
  std::vector<ValueRow> rows;
  while (list.Step()) rows.push_back(RowFrom(list));
  return rows;
}

}  // namespace ctxmgr::registry
