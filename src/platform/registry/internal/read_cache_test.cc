// The read cache's own rules on a header in memory laid out as the WAL index's: answers belong
// to one state, memory stays within its bound, the least recently used go first, and a commit of
// this process keeps what it did not change only when nothing else committed.
#include "platform/registry/internal/read_cache.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace ctxmgr::registry {
namespace {

class ReadCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetChanges(1);
    watch_.AttachTo(header_.data());
  }

  // Both header copies with change counter `changes` (and the format version, initialised).
  void SetChanges(std::uint32_t changes) {
    for (int copy = 0; copy < 2; ++copy) {
      header_[copy * 6 + 0] = 3007000;
      header_[copy * 6 + 1] = changes | (std::uint64_t{1} << 32);
      header_[copy * 6 + 2] = changes * 7;  // the frame count moves too
    }
  }

  static CachedAnswer Value(std::string_view data) { return {ERROR_SUCCESS, REG_SZ, 0, data}; }

  std::string Get(std::string_view key) {
    std::string found = "(none)";
    cache_.Find(key, watch_.Now(), [&](const CachedAnswer& answer) { found = answer.data; });
    return found;
  }

  alignas(64) std::array<std::uint64_t, 12> header_{};
  StoreWatch watch_;
  ReadCache cache_;
};

TEST_F(ReadCacheTest, AnAnswerBelongsToTheStateItWasReadAt) {
  const StoreState first = watch_.Now();
  ASSERT_TRUE(first.known);
  cache_.Remember("a", first, watch_, Value("one"));
  EXPECT_EQ(Get("a"), "one");
  SetChanges(2);  // another connection committed
  EXPECT_EQ(Get("a"), "(none)");
  // An answer read before that commit is not kept at the new state.
  cache_.Remember("b", first, watch_, Value("old"));
  EXPECT_EQ(Get("b"), "(none)");
  // A torn header (a writer between its two copies) is no state at all.
  header_[6 + 1] = 3 | (std::uint64_t{1} << 32);
  EXPECT_FALSE(watch_.Now().known);
  cache_.Remember("c", watch_.Now(), watch_, Value("x"));
  SetChanges(2);
  EXPECT_EQ(Get("c"), "(none)");
}

TEST_F(ReadCacheTest, MemoryStaysWithinTheBoundAndTheLeastRecentlyUsedGoFirst) {
  const StoreState state = watch_.Now();
  const std::string data(200, 'd');
  cache_.Remember("kept", state, watch_, Value("still here"));
  // Four times what fits, each entry's key distinct; "kept" is used all along.
  const std::size_t entries = 4 * ReadCache::kMaxBytes / (data.size() + ReadCache::kEntryOverhead);
  std::size_t largest = 0;
  for (std::size_t i = 0; i < entries; ++i) {
    cache_.Remember("key " + std::to_string(i), state, watch_, Value(data));
    if (i % 1024 == 0) {
      ASSERT_EQ(Get("kept"), "still here") << i;
      largest = std::max(largest, cache_.ByteCount());
    }
  }
  EXPECT_LE(largest, ReadCache::kMaxBytes);
  EXPECT_LE(cache_.ByteCount(), ReadCache::kMaxBytes);
  EXPECT_GT(cache_.ByteCount(), ReadCache::kMaxBytes / 2);  // and it is used
  EXPECT_EQ(Get("key 0"), "(none)");
  EXPECT_EQ(Get("key " + std::to_string(entries - 1)), data);
}

TEST_F(ReadCacheTest, ACommitKeepsWhatItDidNotChangeOnlyWhenItWasTheOnlyOne) {
  struct Case {
    const char* what;
    std::uint32_t moved;  // how far the change counter moved with the commit
    bool changed_all;
    const char* untouched;  // what an entry the commit did not name reads afterwards
  };
  const Case cases[] = {
      {"the only commit", 1, false, "u"},
      {"another commit came in between", 2, false, "(none)"},
      {"a commit that names no entry", 1, true, "(none)"},
  };
  std::uint32_t changes = 10;  // a store's states never come back
  for (const Case& c : cases) {
    SetChanges(changes += 10);
    const StoreState before = watch_.Now();
    cache_.Remember("changed", before, watch_, Value("c"));
    cache_.Remember("untouched", before, watch_, Value("u"));
    SetChanges(changes + c.moved);
    const StoreState after = watch_.Now();
    cache_.AfterCommit(before, after, {"changed"}, c.changed_all);
    EXPECT_EQ(Get("changed"), "(none)") << c.what;
    EXPECT_EQ(Get("untouched"), c.untouched) << c.what;
  }
}

}  // namespace
}  // namespace ctxmgr::registry
