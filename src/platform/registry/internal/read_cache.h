// What has been read from one database, kept for the process and shared by its threads: value
// rows, child and path lookups, key existence. Every entry belongs to one state of the store
// (store_state.h): a shard answers only for the state it was filled at, and takes a new entry
// only when the state it was read at is still the store's state. So an answer from here is the
// store as it is at the moment of the lookup.
//
// Bounded: at most kMaxBytes in all (names, data and a fixed charge per entry), split between
// kShards shards, each dropping its least recently used entries to make room. A shard that
// moves to a new state starts empty. Each reading thread also keeps copies of its recent answers
// (thread_cache.h, bounded on its own).
//
// Entry keys are byte strings whose first byte says what they are (value, child, path, key).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry/internal/store_state.h"
#include "platform/registry/registry.h"

namespace ctxmgr::registry {

// The answer kept for one lookup: a status (success, not found, key deleted), and for a value
// its type and data, for a key lookup the key's id.
struct CachedAnswer {
  LSTATUS status = ERROR_SUCCESS;
  DWORD type = REG_NONE;
  std::int64_t id = 0;
  std::string_view data;
};

class ReadCache {
 public:
  static constexpr std::size_t kMaxBytes = 32u << 20;
  static constexpr std::size_t kShards = 16;
  // What an entry costs beyond its key and data: the map node, the list links, the strings.
  static constexpr std::size_t kEntryOverhead = 160;

  // Finds `key` at `state`, first in the thread's own copies (thread_cache.h), then in the
  // shard. `use` is called with the answer (its data view is valid only during the call); false
  // when nothing is kept for `key` at `state`.
  template <typename Use>
  bool Find(std::string_view key, const StoreState& state, Use&& use) {
    const std::uint64_t serial = serial_.load(std::memory_order_acquire);
    CachedAnswer answer;
    if (FindOnThread(serial, key, state, answer)) {
      use(answer);
      return true;
    }
    Shard& shard = ShardFor(key);
    std::lock_guard lock(shard.mutex);
    Entry* entry = shard.Lookup(key, state);
    if (entry == nullptr) return false;
    answer = entry->Answer();
    KeepOnThread(serial, key, state, answer);
    use(answer);
    return true;
  }

  // Which cache this is since it last started afresh: never the same for two.
  std::uint64_t serial() const { return serial_.load(std::memory_order_acquire); }

  // Keeps `answer` for `key`, read at `state`, when `state` is still the store's state (read
  // from `watch` with the shard held, so that a shard never goes back to an older state).
  void Remember(std::string_view key, const StoreState& state, const StoreWatch& watch,
                const CachedAnswer& answer) noexcept;

  // After a commit of this process: `before` is the store's state just before it, `after` just
  // after. When nothing else committed in between, entries other than `changed` stay and now
  // belong to `after`; otherwise (or with `changed_all`) every shard starts afresh.
  void AfterCommit(const StoreState& before, const StoreState& after,
                   const std::vector<std::string>& changed, bool changed_all);

  void Clear();
  std::size_t EntryCount();
  std::size_t ByteCount();

 private:
  struct Entry {
    LSTATUS status = ERROR_SUCCESS;
    DWORD type = REG_NONE;
    std::int64_t id = 0;
    std::string data;
    const std::string* key = nullptr;
    Entry* newer = nullptr;
    Entry* older = nullptr;
    CachedAnswer Answer() const { return {status, type, id, data}; }
  };
  // Not noexcept on purpose: the standard library then keeps each entry's hash with it, so that
  // walking a bucket compares kept hashes instead of hashing every key it passes.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };
  // Each shard, and the serial, in cache lines of their own: a lock taken on one shard does not
  // slow the readers of another.
  struct alignas(64) Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>> entries;
    Entry* newest = nullptr;
    Entry* oldest = nullptr;
    std::size_t bytes = 0;
    StoreState state;

    Entry* Lookup(std::string_view key, const StoreState& at);
    void Unlink(Entry& entry);
    void PushNewest(Entry& entry);
    void Erase(std::string_view key);
    void Clear();
  };

  static bool FindOnThread(std::uint64_t serial, std::string_view key, const StoreState& state,
                           CachedAnswer& answer) noexcept;
  static void KeepOnThread(std::uint64_t serial, std::string_view key, const StoreState& state,
                           const CachedAnswer& answer) noexcept;
  static std::uint64_t NewSerial();

  static std::size_t ShardIndex(std::string_view key) {
    return std::hash<std::string_view>{}(key) % kShards;
  }
  Shard& ShardFor(std::string_view key) { return shards_[ShardIndex(key)]; }
  static std::size_t Cost(std::string_view key, std::size_t data_bytes) {
    return key.size() + data_bytes + kEntryOverhead;
  }

  alignas(64) std::atomic<std::uint64_t> serial_{NewSerial()};
  std::array<Shard, kShards> shards_;
};

}  // namespace ctxmgr::registry
