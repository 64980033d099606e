#include "platform/registry/internal/handle_table.h"

#include <mutex>
#include <vector>

#include "platform/registry/internal/store_error.h"

namespace ctxmgr::registry {
namespace {

// value = (generation << kSlotBits | slot) << 2, kept below 2^30.
constexpr unsigned kSlotBits = 20;
constexpr std::uint32_t kMaxSlots = 1u << kSlotBits;
constexpr std::uint32_t kGenerationMask = 0xFF;

struct Slot {
  std::optional<OpenedKey> key;
  std::uint32_t generation = 1;
};

struct Table {
  std::mutex mutex;
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free;
};

Table& TheTable() {
  static auto* table = new Table();
  return *table;
}

HKEY Encode(std::uint32_t slot, std::uint32_t generation) {
  const std::uintptr_t value = ((std::uintptr_t{generation} << kSlotBits) | slot) << 2;
  return reinterpret_cast<HKEY>(value);
}

// Returns the slot index when `handle` names a live slot of `table`.
std::optional<std::uint32_t> Decode(const Table& table, HKEY handle) {
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if (value == 0 || (value & 3) != 0 || value >= (std::uintptr_t{1} << 30)) return std::nullopt;
  const auto slot = static_cast<std::uint32_t>((value >> 2) & (kMaxSlots - 1));
  const auto generation = static_cast<std::uint32_t>(value >> (kSlotBits + 2));
  if (slot >= table.slots.size()) return std::nullopt;
  const Slot& entry = table.slots[slot];
  if (!entry.key || entry.generation != generation) return std::nullopt;
  return slot;
}

}  // namespace

HKEY InsertHandle(OpenedKey key) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  std::uint32_t slot = 0;
  if (!table.free.empty()) {
    slot = table.free.back();
    table.free.pop_back();
  } else {
    if (table.slots.size() >= kMaxSlots) Fail(ERROR_NOT_ENOUGH_MEMORY);
    slot = static_cast<std::uint32_t>(table.slots.size());
    table.slots.emplace_back();
  }
  Slot& entry = table.slots[slot];
  entry.key = std::move(key);
  return Encode(slot, entry.generation);
}

std::optional<OpenedKey> FindHandle(HKEY handle) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  const auto slot = Decode(table, handle);
  if (!slot) return std::nullopt;
  return table.slots[*slot].key;
}

bool EraseHandle(HKEY handle) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  const auto slot = Decode(table, handle);
  if (!slot) return false;
  Slot& entry = table.slots[*slot];
  entry.key.reset();
  // Generation 0 is never issued, so a zero handle never decodes.
  entry.generation = (entry.generation % kGenerationMask) + 1;
  table.free.push_back(*slot);
  return true;
}

}  // namespace ctxmgr::registry
