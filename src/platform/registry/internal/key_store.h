// The key rows of the store: lookup by folded name, creation, existence, subtree removal and
// ordered listing. Every function needs the database locked by its caller.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/internal/database.h"
#include "platform/registry/internal/handle_table.h"

namespace ctxmgr::registry {

struct KeyRow {
  std::int64_t id = 0;
  std::u16string name;
  std::optional<std::u16string> key_class;
  std::int64_t last_write = 0;
};

// A handle resolved to its key with the key's database locked. `store` is the database to work
// on: the key's own, or for a read the thread's reader of it (database.h); handles are made for
// `key.database`.
struct KeyAccess {
  OpenedKey key;
  Database* store = nullptr;
  std::unique_lock<ConnectionMutex> lock;
  std::int64_t id = 0;
};

// Resolves `handle` and locks its database. A predefined root resolves to the current store
// (HKEY_CLASSES_ROOT to HKLM\Software\Classes). Throws ERROR_INVALID_HANDLE for an unknown
// handle, ERROR_ACCESS_DENIED when the handle lacks `needed`, and, when `verify`, ERROR_KEY_DELETED
// for a key that no longer exists.
KeyAccess AccessKey(HKEY handle, REGSAM needed, bool verify);
// The same for a call that only reads: on the thread's reader of the key's database when there
// is one, so that such calls on several threads do not wait for each other.
KeyAccess AccessKeyToRead(HKEY handle, REGSAM needed, bool verify);

// The machine database of the current location, not locked.
std::shared_ptr<Database> MachineStore();

std::optional<std::int64_t> FindChild(Database& database, std::int64_t parent,
                                      std::u16string_view name);
// Follows `names` from `from`; nullopt as soon as one is missing.
std::optional<std::int64_t> FindPath(Database& database, std::int64_t from,
                                     const std::vector<std::u16string_view>& names);
std::int64_t AddChild(Database& database, std::int64_t parent, std::u16string_view name,
                      const std::optional<std::u16string>& key_class);
// Creates each key of `names` below `from` that is missing, the last one with `last_class`, and
// sets the last-write time of the key that gains the first new subkey. Returns the last key's
// id and whether any key was created.
struct CreatedPath {
  std::int64_t id = 0;
  bool created = false;
};
CreatedPath CreatePath(Database& database, std::int64_t from,
                       const std::vector<std::u16string_view>& names,
                       std::optional<std::u16string_view> last_class);
bool KeyExists(Database& database, std::int64_t id);
bool HasSubkeys(Database& database, std::int64_t id);
std::int64_t ParentOf(Database& database, std::int64_t id);
// How many names below its hive's top key `id` lies (the top key: 0), counted up to `limit`
// at most: a deeper key, or one whose parent links loop in a damaged store, gives limit + 1.
std::uint32_t DepthOf(Database& database, std::int64_t id, std::uint32_t limit);
KeyRow ReadKeyRow(Database& database, std::int64_t id);
std::optional<KeyRow> SubkeyAt(Database& database, std::int64_t parent, std::uint32_t index);
std::vector<KeyRow> Subkeys(Database& database, std::int64_t parent);
// Removes every key and value below `id`, and `id` itself unless `keep_top`.
void RemoveSubtree(Database& database, std::int64_t id, bool keep_top);
// Sets the key's last-write time to now; false when the key no longer exists.
bool TouchKey(Database& database, std::int64_t id);

}  // namespace ctxmgr::registry
