/*
 * Resolves handles to a locked database and a key id, and runs the SQL that finds, adds, lists and
 * removes keys. Keys are rows linked by parent id, with 0 above a top key, and names are matched
 * and sorted by their folded form. Access chooses the database and locks it, and the KeyAccess it
 * returns carries that lock, so a caller keeps it for as long as it uses the connection.
 * FindChild, FindPath and KeyExists go through CachedId, which asks the cache before the table.
 * The functions that change rows open no transaction; the caller does that and commits.
 */
#include "platform/registry/internal/key_store.h"

#include <sqlite3.h>

#include "platform/registry/internal/cache_keys.h"
#include "platform/registry/internal/name_fold.h"
#include "platform/registry/internal/schema.h"
#include "platform/registry/internal/store_error.h"
#include "platform/registry/predefined_roots.h"
#include "platform/registry/read_snapshot.h"
#include "platform/registry/store_location.h"
#include "platform/registry/store_problem.h"

namespace ctxmgr::registry {
namespace {

// The size is checked before narrowing, or a 64-bit value such as 0x180000000 would be cut down to
// 0x80000000 and taken for a root.
const PredefinedRoot* FindRoot(HKEY handle) {
  const auto number = reinterpret_cast<std::uintptr_t>(handle);
  return number <= 0xFFFFFFFFu ? FindPredefinedRoot(static_cast<std::uint32_t>(number)) : nullptr;
}

// Relies on the column order id, name, class, last write, which each select passed to it must
// keep. A NULL class stays unset, distinct from an empty one.
KeyRow RowFrom(const Statement& row) {
  KeyRow key;
  key.id = row.Int(0);
  key.name = row.Utf16(1);
  if (!row.IsNull(2)) key.key_class = row.Utf16(2);
  key.last_write = row.Int(3);
  return key;
}

}  // namespace

std::shared_ptr<Database> MachineStore() { return Database::Machine().shared_from_this(); }

namespace {

// Locks the database the call works on: for a read, the thread's reader when there is one and it
// can open the store's file, else (and for every write) the key's database itself.
void LockStore(KeyAccess& access, bool read_only) {
  Database& database = *access.key.database;
  ReadSnapshot::BeforeCall(database);
  // A snapshot that holds the database's own connection goes on reading there: its reads keep
  // seeing one state.
  Database* reader =
      read_only && !ReadSnapshot::Holds(database) ? database.ReaderOnThread() : nullptr;
  if (reader != nullptr) {
    // Saved before the reader is tried, so that a failure there can be undone in the record and
    // does not pass for the outcome of this call.
    const StoreProblem problem = LastStoreProblem();
    try {
      access.lock = reader->Lock();
      if (reader->connected()) {
        access.store = reader;
        return;
      }
    } catch (const StoreError&) {
      // What the reader could not open, the database's own connection answers for, and its
      // answer is the call's, problem included.
      NoteStoreProblem(problem);
    }
    // Reached when the reader threw or has no connection. Its lock is released before the
    // database's own is taken, so this call does not hold both.
    if (access.lock.owns_lock()) access.lock.unlock();
    access.lock = {};
  }
  access.lock = database.Lock();
  access.store = &database;
}

// For a predefined root, needed and verify play no part: the root grants KEY_ALL_ACCESS and its
// key is looked up each time. Other handles must be open, hold each needed right and, if verify is
// set, still have their key.
KeyAccess Access(HKEY handle, REGSAM needed, bool verify, bool read_only) {
  KeyAccess access;
  if (const PredefinedRoot* root = FindRoot(handle)) {
    access.key.database = root->user
                              ? Database::ForPath(UserDatabasePath(), Database::kStoreFileMode,
                                                  Database::kUserDirectoryMode)
                              : MachineStore();
    access.key.access = KEY_ALL_ACCESS;
    // The lock comes first because the lookups below use the chosen store's connection.
    LockStore(access, read_only);
    access.id = access.store->RootId(root->top_key);
    // Some roots stand for a key further down inside a top key, so the remaining names are walked
    // from there.
    if (!root->below_top.empty()) {
      const auto inside =
          FindPath(*access.store, access.id, {root->below_top.begin(), root->below_top.end()});
      if (!inside) Fail(ERROR_FILE_NOT_FOUND);
      access.id = *inside;
    }
    return access;
  }
  auto opened = FindHandle(handle);
  if (!opened) Fail(ERROR_INVALID_HANDLE);
  // Each needed bit must be present: needed 0x9 against access 0x1 leaves 0x1 and is denied, while
  // needed 0 passes with any handle.
  if ((opened->access & needed) != needed) Fail(ERROR_ACCESS_DENIED);
  // This holds a counted reference, so the database outlives the call even if another thread
  // closes the handle meanwhile.
  access.key = std::move(*opened);
  access.id = access.key.key_id;
  LockStore(access, read_only);
  if (verify && !KeyExists(*access.store, access.id)) Fail(ERROR_KEY_DELETED);
  return access;
}

}  // namespace

KeyAccess AccessKey(HKEY handle, REGSAM needed, bool verify) {
  return Access(handle, needed, verify, false);
}

KeyAccess AccessKeyToRead(HKEY handle, REGSAM needed, bool verify) {
  return Access(handle, needed, verify, true);
}

namespace {

// A lookup answered by the cache at the read transaction's state, or read and then remembered.
template <typename Read>
std::optional<std::int64_t> CachedId(Database& database, std::string_view key, Read&& read) {
  CachedAnswer answer;
  if (database.CachedLookup(key, answer)) {
    if (answer.status != ERROR_SUCCESS) return std::nullopt;
    return answer.id;
  }
  // The key is a view used again after this read, so read must not overwrite the buffer behind it.
  const std::optional<std::int64_t> id = read();
  // A miss is remembered as well, with id 0, so asking again for an absent key at the same state
  // needs no query.
  answer = {id ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND, REG_NONE, id.value_or(0), {}};
  database.RememberLookup(key, answer);
  return id;
}

}  // namespace

std::optional<std::int64_t> FindChild(Database& database, std::int64_t parent,
                                      std::u16string_view name) {
  thread_local std::string buffer;
  const std::string_view key = ChildCacheKey(parent, name, buffer);
  return CachedId(database, key, [&]() -> std::optional<std::int64_t> {
    // The cache key already holds the folded name after one byte and the 8-byte parent id, so it
    // starts at offset 9. Taking it from there saves folding twice, but ties this line to the
    // layout ChildCacheKey builds.
    const std::string_view folded = key.substr(1 + sizeof parent);
    Statement find = database.Prepare("SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
    find.Bind(1, parent).BindBlob(2, folded);
    if (!find.Step()) return std::nullopt;
    return find.Int(0);
  });
}

// A path of several names is remembered whole as well: one lookup instead of one per name.
std::optional<std::int64_t> FindPath(Database& database, std::int64_t from,
                                     const std::vector<std::u16string_view>& names) {
  // The starting id is returned unchecked; a caller that must know the key still exists asks
  // KeyExists.
  if (names.empty()) return from;
  if (names.size() == 1) return FindChild(database, from, names.front());
  // FindChild keeps a buffer of its own: this one still holds the path's key after the walk.
  thread_local std::string buffer;
  // Each step goes through FindChild, so a first walk of a\b\c remembers three single answers
  // besides the whole path. A missing name ends the walk and the whole path is remembered as
  // absent.
  return CachedId(database, PathCacheKey(from, names, buffer),
                  [&]() -> std::optional<std::int64_t> {
                    std::int64_t id = from;
                    for (const auto name : names) {
                      const auto child = FindChild(database, id, name);
                      if (!child) return std::nullopt;
                      id = *child;
                    }
                    return id;
                  });
}

// Does not look for an existing child of that name; CreatePath does so first. The folded form
// written here must match the one FindChild searches by, or the new key could not be found.
std::int64_t AddChild(Database& database, std::int64_t parent, std::u16string_view name,
                      const std::optional<std::u16string>& key_class) {
  Statement insert = database.Prepare(
      "INSERT INTO keys(parent, name, folded, class, last_write) VALUES(?1, ?2, ?3, ?4, ?5)");
  insert.Bind(1, parent).BindUtf16(2, name).BindBlob(3, FoldedKey(name)).Bind(5, FileTimeNow());
  if (key_class) {
    insert.BindUtf16(4, *key_class);
  } else {
    insert.BindNull(4);
  }
  insert.Run();
  // SQLite keeps this id per connection, so it must be read before another insert runs there.
  return sqlite3_last_insert_rowid(database.connection());
}

// Follows the names that exist and adds the rest. If only a exists on the path a\b\c, a gets a new
// last-write time, b and c are added, c alone receives last_class, and the result is c's id with
// created true. If all exist, nothing is written and last_class is ignored.
CreatedPath CreatePath(Database& database, std::int64_t from,
                       const std::vector<std::u16string_view>& names,
                       std::optional<std::u16string_view> last_class) {
  CreatedPath path{from, false};
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (const auto child = FindChild(database, path.id, names[i])) {
      path.id = *child;
      continue;
    }
    // Only the lowest existing key is touched; the keys added below it get their time from
    // AddChild.
    if (!path.created) TouchKey(database, path.id);
    const bool last = i + 1 == names.size();
    std::optional<std::u16string> own_class;
    if (last && last_class) own_class = std::u16string(*last_class);
    path.id = AddChild(database, path.id, names[i], own_class);
    path.created = true;
  }
  return path;
}

// The id serves only as a "yes" in the cache; callers learn whether there is an answer, not what
// it is.
bool KeyExists(Database& database, std::int64_t id) {
  std::string buffer;
  return CachedId(database, KeyCacheKey(id, buffer),
                  [&]() -> std::optional<std::int64_t> {
                    Statement find = database.Prepare("SELECT 1 FROM keys WHERE id = ?1");
                    if (!find.Bind(1, id).Step()) return std::nullopt;
                    return id;
                  })
      .has_value();
}

bool HasSubkeys(Database& database, std::int64_t id) {
  Statement find = database.Prepare("SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
  return find.Bind(1, id).Step();
}

// Gives 0 for a top key and fails with ERROR_KEY_DELETED when the row is gone, so 0 cannot be
// mistaken for a missing key.
std::int64_t ParentOf(Database& database, std::int64_t id) {
  Statement find = database.Prepare("SELECT parent FROM keys WHERE id = ?1");
  if (!find.Bind(1, id).Step()) Fail(ERROR_KEY_DELETED);
  return find.Int(0);
}

// A top key has depth 0. Counting stops at limit + 1, so with limit 3 the result is at most 4:
// enough to show the limit is passed, and a cycle of parent links cannot keep the loop running.
std::uint32_t DepthOf(Database& database, std::int64_t id, std::uint32_t limit) {
  std::uint32_t depth = 0;
  for (std::int64_t at = ParentOf(database, id); at != 0 && depth <= limit;
       at = ParentOf(database, at)) {
    ++depth;
  }
  return depth;
}

// A key's last-write time: its own, or the last set of one of its values when that is later
// (version 2 keeps that time in the value's row, so a value write touches one row).
#define CTXMGR_KEY_COLUMNS                                                           \
  "SELECT id, name, class, max(last_write, coalesce((SELECT max(written) FROM vals " \
  "WHERE vals.key = keys.id), 0)) FROM keys "
#define CTXMGR_KEY_COLUMNS_V1 "SELECT id, name, class, last_write FROM keys "

// The store's version picks the select, since version 1 has no time on its values. In version 2 a
// key written at 100 with values written at 90 and 120 reports 120; without values the coalesce
// gives 0 and the key's own 100 stands.
KeyRow ReadKeyRow(Database& database, std::int64_t id) {
  Statement find =
      database.Prepare(database.schemaVersion() >= 2 ? CTXMGR_KEY_COLUMNS "WHERE id = ?1"
                                                     : CTXMGR_KEY_COLUMNS_V1 "WHERE id = ?1");
  if (!find.Bind(1, id).Step()) Fail(ERROR_KEY_DELETED);
  return RowFrom(find);
}

// The index counts from 0 in the same folded order Subkeys uses. An index past the end and a
// parent without a row both give nullopt, so the caller has to tell them apart.
std::optional<KeyRow> SubkeyAt(Database& database, std::int64_t parent, std::uint32_t index) {
  Statement find = database.Prepare(database.schemaVersion() >= 2 ? CTXMGR_KEY_COLUMNS
                                        "WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2"
                                                                  : CTXMGR_KEY_COLUMNS_V1
                                        "WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2");
  if (!find.Bind(1, parent).Bind(2, index).Step()) return std::nullopt;
  return RowFrom(find);
}

std::vector<KeyRow> Subkeys(Database& database, std::int64_t parent) {
  Statement list = database.Prepare(
      database.schemaVersion() >= 2 ? CTXMGR_KEY_COLUMNS "WHERE parent = ?1 ORDER BY folded"
                                    : CTXMGR_KEY_COLUMNS_V1 "WHERE parent = ?1 ORDER BY folded");
  list.Bind(1, parent);
  std::vector<KeyRow> rows;
  while (list.Step()) rows.push_back(RowFrom(list));
  return rows;
}

// The keys below ?1, found by following parent links down. UNION, not UNION ALL, and never an
// ancestor of ?1: a damaged store whose links form a cycle must neither loop nor take the keys
// above with it.
#define CTXMGR_SUBTREE                                                                        \
  "WITH RECURSIVE above(id) AS (SELECT parent FROM keys WHERE id = ?1 UNION "                 \
  "SELECT keys.parent FROM keys JOIN above ON keys.id = above.id), "                          \
  "tree(id) AS (SELECT ?1 UNION SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id " \
  "WHERE keys.id NOT IN above) "

// Values go first because the tree is found through the key rows; with those gone, the values of
// deeper keys could no longer be reached. For key 5 with 6 and 7 below it, keep_top removes the
// values of all three but only rows 6 and 7.
void RemoveSubtree(Database& database, std::int64_t id, bool keep_top) {
  Statement values = database.Prepare(CTXMGR_SUBTREE "DELETE FROM vals WHERE key IN tree");
  values.Bind(1, id).Run();
  Statement keys =
      database.Prepare(CTXMGR_SUBTREE "DELETE FROM keys WHERE id IN tree AND (?2 = 0 OR id <> ?1)");
  keys.Bind(1, id).Bind(2, keep_top ? 1 : 0).Run();
}

#undef CTXMGR_SUBTREE
#undef CTXMGR_KEY_COLUMNS
#undef CTXMGR_KEY_COLUMNS_V1

// Returns false when no such key exists. The change count belongs to the connection's latest
// finished statement, so it is read straight after the update.
bool TouchKey(Database& database, std::int64_t id) {
  Statement touch = database.Prepare("UPDATE keys SET last_write = ?2 WHERE id = ?1");
  touch.Bind(1, id).Bind(2, FileTimeNow()).Run();
  return sqlite3_changes(database.connection()) > 0;
}

}  // namespace ctxmgr::registry
