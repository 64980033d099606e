// The thread's state-file progress: the outermost collection reports through the caller's
// callback, nested ones stay silent, and nothing reports without a callback.
#include "persistence/state_file_progress.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace ctxmgr::persistence {
namespace {

using Calls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

TEST(StateFileProgressTest, TheOutermostCollectionReportsAndNestedOnesStaySilent) {
  Calls calls;
  {
    const ScopedStateFileProgress scope(
        [&](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); });
    const CollectionProgress outer(2);
    for (std::uint64_t i = 0; i < 2; ++i) {
      outer.Done(i);
      const CollectionProgress inner(5);
      inner.Done(3);
    }
    outer.Done(2);
  }
  EXPECT_EQ(calls, (Calls{{0, 2}, {0, 2}, {1, 2}, {2, 2}}));
  // A second walk reports again: the first one's claim ended with it.
  calls.clear();
  {
    const ScopedStateFileProgress scope(
        [&](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); });
    const CollectionProgress again(1);
    again.Done(1);
  }
  EXPECT_EQ(calls, (Calls{{0, 1}, {1, 1}}));
}

TEST(StateFileProgressTest, WithoutACallbackOrOnAnotherThreadNothingReports) {
  Calls calls;
  {
    const CollectionProgress before(3);
    before.Done(1);
  }
  const ScopedStateFileProgress scope(
      [&](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); });
  std::thread([] {
    const CollectionProgress elsewhere(4);
    elsewhere.Done(2);
  }).join();
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace ctxmgr::persistence
