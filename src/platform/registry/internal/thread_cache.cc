#include "platform/registry/internal/thread_cache.h"

#include <cstring>
#include <functional>
#include <memory>
#include <new>

namespace ctxmgr::registry {
namespace {

struct alignas(64) Slot {
  std::uint32_t era = 0;  // 0: empty
  std::uint8_t key_bytes = 0;
  std::uint8_t data_bytes = 0;
  std::uint16_t status = 0;
  DWORD type = REG_NONE;
  std::int64_t id = 0;
  char key[ThreadCache::kMaxKeyBytes];
  char data[ThreadCache::kMaxDataBytes];
};

// The number of the (cache, state) a thread met last, for the few caches it reads from: a slot
// of era `era` holds an answer at exactly that cache and state. Eras only grow on a thread.
struct Era {
  std::uint64_t serial = 0;
  StoreState state;
  std::uint32_t number = 0;
};
constexpr std::size_t kEras = 4;

struct ThreadSlots {
  std::unique_ptr<Slot[]> slots;
  bool failed = false;
  Era eras[kEras];
  std::uint32_t last_era = 0;
  std::size_t next_era = 0;
  std::size_t next_way = 0;
};

ThreadSlots& Mine() noexcept {
  thread_local ThreadSlots mine;
  if (!mine.slots && !mine.failed) {
    mine.slots.reset(new (std::nothrow) Slot[ThreadCache::kSlots]);
    mine.failed = !mine.slots;
  }
  return mine;
}

// The era of (serial, state) on this thread; `make` gives an unseen pair a new one, else 0.
std::uint32_t EraOf(ThreadSlots& mine, std::uint64_t serial, const StoreState& state,
                    bool make) noexcept {
  for (Era& era : mine.eras) {
    if (era.serial != serial) continue;
    if (era.state == state) return era.number;
    if (!make) return 0;
    era.state = state;
    return era.number = ++mine.last_era;
  }
  if (!make) return 0;
  Era& era = mine.eras[mine.next_era++ % kEras];
  era = {serial, state, ++mine.last_era};
  return era.number;
}

// kWays slots per key: a key goes to one of its set's slots not holding an answer of the era,
// else to one of them in turn.
constexpr std::size_t kWays = 4;

Slot* SetFor(ThreadSlots& mine, std::uint64_t serial, std::string_view key) noexcept {
  const std::size_t hash = std::hash<std::string_view>{}(key) ^ (serial * 0x9E3779B97F4A7C15u);
  return &mine.slots[(hash % (ThreadCache::kSlots / kWays)) * kWays];
}

bool Holds(const Slot& slot, std::uint32_t era, std::string_view key) noexcept {
  return slot.era == era && slot.key_bytes == key.size() &&
         std::memcmp(slot.key, key.data(), key.size()) == 0;
}

static_assert(sizeof(Slot) == 128, "a slot is two cache lines");

}  // namespace

bool ThreadCache::Find(std::uint64_t serial, std::string_view key, const StoreState& state,
                       CachedAnswer& answer) noexcept {
  if (key.size() > kMaxKeyBytes || !state.known) return false;
  ThreadSlots& mine = Mine();
  if (!mine.slots) return false;
  const std::uint32_t era = EraOf(mine, serial, state, false);
  if (era == 0) return false;
  const Slot* set = SetFor(mine, serial, key);
  for (std::size_t i = 0; i < kWays; ++i) {
    const Slot& slot = set[i];
    if (!Holds(slot, era, key)) continue;
    answer = {static_cast<LSTATUS>(slot.status), slot.type, slot.id,
              std::string_view(slot.data, slot.data_bytes)};
    return true;
  }
  return false;
}

void ThreadCache::Keep(std::uint64_t serial, std::string_view key, const StoreState& state,
                       const CachedAnswer& answer) noexcept {
  if (key.size() > kMaxKeyBytes || answer.data.size() > kMaxDataBytes || !state.known ||
      answer.status > 0xFFFF) {
    return;
  }
  ThreadSlots& mine = Mine();
  if (!mine.slots) return;
  const std::uint32_t era = EraOf(mine, serial, state, true);
  Slot* set = SetFor(mine, serial, key);
  Slot* slot = nullptr;
  for (std::size_t i = 0; i < kWays && slot == nullptr; ++i) {
    if (set[i].era != era || Holds(set[i], era, key)) slot = &set[i];
  }
  if (slot == nullptr) slot = &set[mine.next_way++ % kWays];
  slot->era = era;
  slot->status = static_cast<std::uint16_t>(answer.status);
  slot->type = answer.type;
  slot->id = answer.id;
  slot->key_bytes = static_cast<std::uint8_t>(key.size());
  slot->data_bytes = static_cast<std::uint8_t>(answer.data.size());
  std::memcpy(slot->key, key.data(), key.size());
  if (!answer.data.empty()) std::memcpy(slot->data, answer.data.data(), answer.data.size());
}

}  // namespace ctxmgr::registry
