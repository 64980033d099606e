// The process-wide table behind HKEY values. An opened key's HKEY encodes a slot and that
// slot's generation, so a closed (or never issued) handle is recognised as invalid instead of
// reaching whatever key took its slot. Values stay far below the predefined roots (0x80000000).
//
// Opening and closing take the table's mutex; looking a handle up takes no lock at all (each
// slot carries a sequence number that a lookup reads before and after the slot's fields), so
// readers on many threads never wait for one another here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/registry/registry.h"

namespace ctxmgr::registry {

class Database;

struct OpenedKey {
  std::shared_ptr<Database> database;
  std::int64_t key_id = 0;
  REGSAM access = 0;
};

// A handle's fields without a counted reference: the database stays alive while the handle is
// open, so this is for a call that uses it while its caller keeps the handle open.
struct OpenedKeyView {
  Database* database = nullptr;
  std::int64_t key_id = 0;
  REGSAM access = 0;
};

// Throws StoreError(ERROR_NOT_ENOUGH_MEMORY) when every slot is taken.
HKEY InsertHandle(OpenedKey key);
std::optional<OpenedKey> FindHandle(HKEY handle);
bool PeekHandle(HKEY handle, OpenedKeyView& view);
// False when the handle was not open.
bool EraseHandle(HKEY handle);

}  // namespace ctxmgr::registry
