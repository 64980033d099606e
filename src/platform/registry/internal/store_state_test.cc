// The watch of the store's state against its readers: a header that the watch lets go may be
// unmapped at once, while other threads keep reading without a lock.
#include "platform/registry/internal/store_state.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace ctxmgr::registry {
namespace {

// A page laid out as the WAL index's header, both copies agreeing, change counter `changes`.
void WriteHeader(void* page, std::uint32_t changes) {
  auto* words = static_cast<std::uint64_t*>(page);
  for (int copy = 0; copy < 2; ++copy) {
    words[copy * 6 + 0] = 3007000;
    words[copy * 6 + 1] = changes | (std::uint64_t{1} << 32);
  }
}

// Readers read the watched header all the time; the watch moves from one page to the other, and
// the page it let go is made unreadable at once, as closing a connection unmaps its index. A
// reader still inside that page would fault.
TEST(StoreWatchTest, AHeaderLetGoIsReadByNoOneAfterwards) {
  const auto page_bytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::array<void*, 2> pages{};
  for (void*& page : pages) {
    page = ::mmap(nullptr, page_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
  }
  StoreWatch watch;
  std::atomic<bool> done{false};
  std::atomic<std::uint64_t> known_readings{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      std::uint64_t known = 0;
      while (!done.load(std::memory_order_relaxed)) known += watch.Now().known ? 1 : 0;
      known_readings += known;
    });
  }
  constexpr int kRounds = 20000;
  for (int round = 0; round < kRounds; ++round) {
    void* next = pages[round % 2];
    void* last = pages[(round + 1) % 2];
    ASSERT_EQ(::mprotect(next, page_bytes, PROT_READ | PROT_WRITE), 0);
    WriteHeader(next, static_cast<std::uint32_t>(round + 1));
    watch.AttachTo(static_cast<const volatile std::uint64_t*>(next));
    ASSERT_EQ(::mprotect(last, page_bytes, PROT_NONE), 0);
  }
  watch.Detach();
  ASSERT_EQ(::mprotect(pages[(kRounds - 1) % 2], page_bytes, PROT_NONE), 0);
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_GT(known_readings.load(), 0u);
  EXPECT_FALSE(watch.Now().known);
  for (void* page : pages) ::munmap(page, page_bytes);
}

// A thread that ends gives up its slot, and leaves nothing that Detach() would wait on for ever.
TEST(StoreWatchTest, ReadersThatEndLeaveNothingToWaitFor) {
  alignas(64) std::array<std::uint64_t, 12> header{};
  WriteHeader(header.data(), 1);
  StoreWatch watch;
  watch.AttachTo(header.data());
  for (int i = 0; i < 200; ++i) {
    std::thread reader([&] { EXPECT_TRUE(watch.Now().known); });
    reader.join();
  }
  watch.Detach();
  EXPECT_FALSE(watch.attached());
}

}  // namespace
}  // namespace ctxmgr::registry
