// A small copy of recent cache answers for each thread, in front of the shared read cache
// (read_cache.h). The shared cache's shards are written on every lookup (their lock, their
// least-recently-used order), so threads reading at once would pass those cache lines between
// their cores on every read; an answer found here touches only the thread's own memory.
//
// An answer here is one the shared cache gave (or took) for a key at a state of the store, and
// is given again only for that key, that state and that cache (ReadCache::serial(), renewed
// whenever the cache starts afresh): exact on the same grounds as the shared cache's. Any commit
// changes the state, so after one each thread finds its answers here again in the shared cache.
//
// Bounded: kSlots slots of 128 bytes per thread (2 MiB), each one key of at most kMaxKeyBytes and
// data of at most kMaxDataBytes (longer answers are not kept here); made at the thread's first
// cached read. A slot records the state it belongs to by a number the thread gives each (cache,
// state) it meets, so that a slot fills two cache lines; a key has four slots to choose from, so
// that a thread's working set of a few thousand entries rarely pushes its own entries out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/registry/internal/read_cache.h"
#include "platform/registry/internal/store_state.h"

namespace ctxmgr::registry {

class ThreadCache {
 public:
  static constexpr std::size_t kSlots = 16384;
  static constexpr std::size_t kMaxKeyBytes = 48;
  static constexpr std::size_t kMaxDataBytes = 56;

  // The answer kept for `key` of cache `serial` at `state`; its data views the thread's slot
  // (valid until the thread's next Keep).
  static bool Find(std::uint64_t serial, std::string_view key, const StoreState& state,
                   CachedAnswer& answer) noexcept;
  static void Keep(std::uint64_t serial, std::string_view key, const StoreState& state,
                   const CachedAnswer& answer) noexcept;
};

}  // namespace ctxmgr::registry
