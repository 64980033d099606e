#include "platform/registry/internal/read_cache.h"

#include "platform/registry/internal/thread_cache.h"

namespace ctxmgr::registry {

std::uint64_t ReadCache::NewSerial() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool ReadCache::FindOnThread(std::uint64_t serial, std::string_view key, const StoreState& state,
                             CachedAnswer& answer) noexcept {
  return ThreadCache::Find(serial, key, state, answer);
}

void ReadCache::KeepOnThread(std::uint64_t serial, std::string_view key, const StoreState& state,
                             const CachedAnswer& answer) noexcept {
  ThreadCache::Keep(serial, key, state, answer);
}

ReadCache::Entry* ReadCache::Shard::Lookup(std::string_view key, const StoreState& at) {
  if (!(state == at)) return nullptr;
  const auto found = entries.find(key);
  if (found == entries.end()) return nullptr;
  Entry& entry = found->second;
  if (newest != &entry) {
    Unlink(entry);
    PushNewest(entry);
  }
  return &entry;
}

void ReadCache::Shard::Unlink(Entry& entry) {
  (entry.newer != nullptr ? entry.newer->older : newest) = entry.older;
  (entry.older != nullptr ? entry.older->newer : oldest) = entry.newer;
  entry.newer = entry.older = nullptr;
}

void ReadCache::Shard::PushNewest(Entry& entry) {
  entry.older = newest;
  entry.newer = nullptr;
  if (newest != nullptr) newest->newer = &entry;
  newest = &entry;
  if (oldest == nullptr) oldest = &entry;
}

void ReadCache::Shard::Erase(std::string_view key) {
  if (entries.empty()) return;
  const auto found = entries.find(key);
  if (found == entries.end()) return;
  Unlink(found->second);
  bytes -= Cost(key, found->second.data.size());
  entries.erase(found);
}

void ReadCache::Shard::Clear() {
  // clear() walks every bucket even when there is nothing in them.
  if (!entries.empty()) entries.clear();
  newest = oldest = nullptr;
  bytes = 0;
}

void ReadCache::Remember(std::string_view key, const StoreState& state, const StoreWatch& watch,
                         const CachedAnswer& answer) noexcept {
  if (!state.known) return;
  const std::size_t cost = Cost(key, answer.data.size());
  constexpr std::size_t kShardBytes = kMaxBytes / kShards;
  if (cost > kShardBytes / 16) return;  // one large value does not push out many small ones
  Shard& shard = ShardFor(key);
  // Keeping an answer is never needed for the read itself: out of memory, it is not kept. The
  // entry is made whole before it goes in, so a failure leaves the shard as it was.
  try {
    std::string own_key(key);
    std::string data(answer.data);
    std::lock_guard lock(shard.mutex);
    if (!(watch.Now() == state)) return;
    if (!(shard.state == state)) {
      shard.Clear();
      shard.state = state;
    }
    shard.Erase(key);
    while (shard.oldest != nullptr && shard.bytes + cost > kShardBytes) {
      shard.Erase(*shard.oldest->key);
    }
    auto [at, inserted] = shard.entries.try_emplace(std::move(own_key));
    Entry& entry = at->second;
    entry.status = answer.status;
    entry.type = answer.type;
    entry.id = answer.id;
    entry.data = std::move(data);
    entry.key = &at->first;
    shard.PushNewest(entry);
    shard.bytes += cost;
  } catch (...) {
  }
}

void ReadCache::AfterCommit(const StoreState& before, const StoreState& after,
                            const std::vector<std::string>& changed, bool changed_all) {
  // Only this commit lies between the two readings when the counter moved by exactly one: the
  // write lock was held from `before` to the commit, and any later commit adds at least one more.
  const bool only_this = before.known && after.known && after.Changes() == before.Changes() + 1;
  // Which shard each changed entry is in, found once.
  std::array<bool, kShards> touched{};
  for (const std::string& key : changed) touched[ShardIndex(key)] = true;
  for (std::size_t index = 0; index < kShards; ++index) {
    Shard& shard = shards_[index];
    std::lock_guard lock(shard.mutex);
    if (changed_all || !only_this || !(shard.state == before)) {
      shard.Clear();
      shard.state = StoreState{};
      continue;
    }
    if (touched[index]) {
      for (const std::string& key : changed) {
        if (ShardIndex(key) == index) shard.Erase(key);
      }
    }
    shard.state = after;
  }
}

void ReadCache::Clear() {
  // The threads' copies of this cache's answers are given up with it.
  serial_.store(NewSerial(), std::memory_order_release);
  for (Shard& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    shard.Clear();
    shard.state = StoreState{};
  }
}

std::size_t ReadCache::EntryCount() {
  std::size_t count = 0;
  for (Shard& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    count += shard.entries.size();
  }
  return count;
}

std::size_t ReadCache::ByteCount() {
  std::size_t bytes = 0;
  for (Shard& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    bytes += shard.bytes;
  }
  return bytes;
}

}  // namespace ctxmgr::registry
