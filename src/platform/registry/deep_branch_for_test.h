// Test helper: a branch deeper than the registry calls would make, written straight into a store
// file with SQLite, as a damaged store or one written before the depth limit can hold it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ctxmgr::registry {

// The store's folded form of an ASCII name (docs/registry.md): lower case, as big-endian UTF-16.
inline std::string AsciiFoldedKey(std::u16string_view name) {
  std::string bytes;
  for (const char16_t unit : name) {
    if (unit > 0x7F) throw std::invalid_argument("AsciiFoldedKey takes ASCII names only");
    bytes.push_back('\0');
    bytes.push_back(static_cast<char>(unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit));
  }
  return bytes;
}

// Below the existing key HKEY_LOCAL_MACHINE\<parent_names...> of the store file `database`, a
// chain of `depth` keys each named `name`, in one transaction. Names are ASCII.
inline void AddDeepBranch(const std::string& database,
                          std::initializer_list<std::u16string_view> parent_names,
                          std::u16string_view name, std::int64_t depth) {
  sqlite3* db = nullptr;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) throw std::runtime_error("open");
  const auto check = [db](int code) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
      throw std::runtime_error(sqlite3_errmsg(db));
    }
  };
  const auto blob = [](sqlite3_stmt* statement, int index, const void* data, std::size_t bytes) {
    sqlite3_bind_blob(statement, index, data, static_cast<int>(bytes), SQLITE_TRANSIENT);
  };
  sqlite3_stmt* find = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2", -1, &find,
                           nullptr));
  std::int64_t id = 0;
  std::vector<std::u16string_view> path{u"HKEY_LOCAL_MACHINE"};
  path.insert(path.end(), parent_names.begin(), parent_names.end());
  for (const auto key : path) {
    const std::string folded = AsciiFoldedKey(key);
    sqlite3_bind_int64(find, 1, id);
    blob(find, 2, folded.data(), folded.size());
    if (sqlite3_step(find) != SQLITE_ROW) throw std::runtime_error("no such parent key");
    id = sqlite3_column_int64(find, 0);
    sqlite3_reset(find);
  }
  sqlite3_finalize(find);
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(
      db, "INSERT INTO keys(parent, name, folded, class, last_write) VALUES(?1, ?2, ?3, NULL, 0)",
      -1, &insert, nullptr));
  const std::string folded = AsciiFoldedKey(name);
  for (std::int64_t level = 0; level < depth; ++level) {
    sqlite3_bind_int64(insert, 1, id);
    blob(insert, 2, name.data(), name.size() * sizeof(char16_t));
    blob(insert, 3, folded.data(), folded.size());
    check(sqlite3_step(insert));
    sqlite3_reset(insert);
    id = sqlite3_last_insert_rowid(db);
  }
  sqlite3_finalize(insert);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
  sqlite3_close(db);
}

// The number of keys in the store file.
inline std::int64_t CountKeys(const std::string& database) {
  sqlite3* db = nullptr;
  std::int64_t keys = -1;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* total = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM keys", -1, &total, nullptr) == SQLITE_OK &&
        sqlite3_step(total) == SQLITE_ROW) {
      keys = sqlite3_column_int64(total, 0);
    }
    sqlite3_finalize(total);
  }
  sqlite3_close(db);
  return keys;
}

}  // namespace ctxmgr::registry
