// The value rows of the store: lookup by folded name, upsert that keeps a value's place and
// spelling, removal, and listing in creation order. The database must be locked by the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/internal/database.h"
#include "platform/registry/registry.h"

namespace ctxmgr::registry {

struct ValueRow {
  std::u16string name;
  DWORD type = REG_NONE;
  std::string data;
};

// Reads type and data into `row` (name left alone); false when there is no such value.
bool FindValue(Database& database, std::int64_t key, std::u16string_view name, ValueRow& row);
// Inserts or overwrites the value; false (and nothing written) when key `key` does not exist.
bool PutValue(Database& database, std::int64_t key, std::u16string_view name, DWORD type,
              std::string_view data);
// The same with the name's folded form (FoldedKey(name)) at hand.
bool PutValue(Database& database, std::int64_t key, std::u16string_view name,
              std::string_view folded, DWORD type, std::string_view data);
// False when there was no such value.
bool EraseValue(Database& database, std::int64_t key, std::u16string_view name);
std::optional<ValueRow> ValueAt(Database& database, std::int64_t key, std::uint32_t index);
std::vector<ValueRow> ValuesOf(Database& database, std::int64_t key);

}  // namespace ctxmgr::registry
