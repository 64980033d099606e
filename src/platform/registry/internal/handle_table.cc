#include "platform/registry/internal/handle_table.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/registry/internal/store_error.h"

namespace ctxmgr::registry {
namespace {

// value = (generation << kSlotBits | slot) << 2, kept below 2^30.
constexpr unsigned kSlotBits = 20;
constexpr std::uint32_t kMaxSlots = 1u << kSlotBits;
constexpr std::uint32_t kGenerationMask = 0xFF;
// Slots live in blocks that are made when first needed and never move or go away, so a lookup
// may read a slot while another thread opens or closes a handle.
constexpr unsigned kBlockBits = 12;
constexpr std::uint32_t kBlockSlots = 1u << kBlockBits;
constexpr std::uint32_t kBlocks = kMaxSlots / kBlockSlots;

// `sequence` is even while the slot is stable and odd while the table changes it; bits 1..8 of
// a stable live slot hold its generation, bit 9 says it is live.
struct Slot {
  std::atomic<std::uint32_t> sequence{0};
  std::atomic<Database*> database{nullptr};
  std::atomic<std::int64_t> key_id{0};
  std::atomic<REGSAM> access{0};
  std::shared_ptr<Database> owner;  // only under the table's mutex
  std::uint32_t generation = 1;     // only under the table's mutex
};

constexpr std::uint32_t kLive = 1u << 9;
std::uint32_t StableSequence(std::uint32_t generation, bool live) {
  return (generation << 1) | (live ? kLive : 0);
}

struct Table {
  std::mutex mutex;
  std::array<std::atomic<Slot*>, kBlocks> blocks{};
  std::uint32_t used = 0;
  std::vector<std::uint32_t> free;
};

Table& TheTable() {
  static auto* table = new Table();
  return *table;
}

Slot* SlotAt(const Table& table, std::uint32_t slot) {
  Slot* block = table.blocks[slot >> kBlockBits].load(std::memory_order_acquire);
  return block == nullptr ? nullptr : &block[slot & (kBlockSlots - 1)];
}

HKEY Encode(std::uint32_t slot, std::uint32_t generation) {
  const std::uintptr_t value = ((std::uintptr_t{generation} << kSlotBits) | slot) << 2;
  return reinterpret_cast<HKEY>(value);
}

struct Decoded {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
};

std::optional<Decoded> Decode(HKEY handle) {
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if (value == 0 || (value & 3) != 0 || value >= (std::uintptr_t{1} << 30)) return std::nullopt;
  return Decoded{static_cast<std::uint32_t>((value >> 2) & (kMaxSlots - 1)),
                 static_cast<std::uint32_t>(value >> (kSlotBits + 2))};
}

// Under the table's mutex: the slot of a live handle.
Slot* LiveSlot(const Table& table, HKEY handle) {
  const auto decoded = Decode(handle);
  if (!decoded || decoded->slot >= table.used) return nullptr;
  Slot* slot = SlotAt(table, decoded->slot);
  if (slot == nullptr || !slot->owner || slot->generation != decoded->generation) return nullptr;
  return slot;
}

}  // namespace

HKEY InsertHandle(OpenedKey key) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  std::uint32_t index = 0;
  if (!table.free.empty()) {
    index = table.free.back();
    table.free.pop_back();
  } else {
    if (table.used >= kMaxSlots) Fail(ERROR_NOT_ENOUGH_MEMORY);
    index = table.used;
    auto& block = table.blocks[index >> kBlockBits];
    if (block.load(std::memory_order_relaxed) == nullptr) {
      block.store(new Slot[kBlockSlots], std::memory_order_release);
    }
    ++table.used;
  }
  Slot* at = SlotAt(table, index);
  if (at == nullptr) Fail(ERROR_NOT_ENOUGH_MEMORY);
  Slot& slot = *at;
  slot.sequence.fetch_add(1, std::memory_order_acq_rel);  // odd: changing
  slot.database.store(key.database.get(), std::memory_order_relaxed);
  slot.key_id.store(key.key_id, std::memory_order_relaxed);
  slot.access.store(key.access, std::memory_order_relaxed);
  slot.owner = std::move(key.database);
  slot.sequence.store(StableSequence(slot.generation, true), std::memory_order_release);
  return Encode(index, slot.generation);
}

std::optional<OpenedKey> FindHandle(HKEY handle) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  const Slot* slot = LiveSlot(table, handle);
  if (slot == nullptr) return std::nullopt;
  return OpenedKey{slot->owner, slot->key_id.load(std::memory_order_relaxed),
                   slot->access.load(std::memory_order_relaxed)};
}

bool PeekHandle(HKEY handle, OpenedKeyView& view) {
  const auto decoded = Decode(handle);
  if (!decoded) return false;
  const Slot* slot = SlotAt(TheTable(), decoded->slot);
  if (slot == nullptr) return false;
  const std::uint32_t expected = StableSequence(decoded->generation, true);
  if (slot->sequence.load(std::memory_order_acquire) != expected) return false;
  view.database = slot->database.load(std::memory_order_relaxed);
  view.key_id = slot->key_id.load(std::memory_order_relaxed);
  view.access = slot->access.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  return slot->sequence.load(std::memory_order_relaxed) == expected;
}

bool EraseHandle(HKEY handle) {
  Table& table = TheTable();
  std::shared_ptr<Database> last;  // let go of outside the table's mutex
  {
    std::lock_guard lock(table.mutex);
    Slot* slot = LiveSlot(table, handle);
    if (slot == nullptr) return false;
    const auto index = static_cast<std::uint32_t>((reinterpret_cast<std::uintptr_t>(handle) >> 2) &
                                                  (kMaxSlots - 1));
    slot->sequence.fetch_add(1, std::memory_order_acq_rel);
    last = std::move(slot->owner);
    slot->database.store(nullptr, std::memory_order_relaxed);
    // Generation 0 is never issued, so a zero handle never decodes.
    slot->generation = (slot->generation % kGenerationMask) + 1;
    slot->sequence.store(StableSequence(slot->generation, false), std::memory_order_release);
    table.free.push_back(index);
  }
  return true;
}

}  // namespace ctxmgr::registry
