#include "platform/registry/internal/store_state.h"

#include <sqlite3.h>

#include <atomic>
#include <new>
#include <thread>

namespace ctxmgr::registry {
namespace {

// The WAL index begins with two copies of a 48-byte header (the writer writes the second, then
// the first; a reader that finds them equal has a whole one). Its first word holds the format
// version; byte 12 is set once the index is initialised.
constexpr int kHeaderWords = 6;
constexpr std::uint32_t kWalIndexVersion = 3007000;
constexpr int kRegionBytes = 32768;  // the VFS maps the WAL index in regions of this size
constexpr int kReadAttempts = 4;

using Header = const volatile std::uint64_t*;

// The header one thread is reading now, if any. Slots are made once and never freed: a thread
// that ends gives its slot up for a later thread. They are found without a lock, so that a child
// made by fork never meets a lock that one of the parent's threads held. Each fills a cache line
// of its own: a reader's writes to its slot do not slow the others.
struct alignas(64) ReaderSlot {
  std::atomic<Header> reading{nullptr};
  std::atomic<bool> taken{false};
  ReaderSlot* next = nullptr;
};

std::atomic<ReaderSlot*> reader_slots{nullptr};

ReaderSlot* TakeSlot() noexcept {
  for (ReaderSlot* slot = reader_slots.load(std::memory_order_acquire); slot != nullptr;
       slot = slot->next) {
    bool free = false;
    if (slot->taken.compare_exchange_strong(free, true, std::memory_order_acquire)) return slot;
  }
  auto* slot = new (std::nothrow) ReaderSlot();
  if (slot == nullptr) return nullptr;
  slot->taken.store(true, std::memory_order_relaxed);
  ReaderSlot* head = reader_slots.load(std::memory_order_relaxed);
  do {
    slot->next = head;
  } while (!reader_slots.compare_exchange_weak(head, slot, std::memory_order_release,
                                               std::memory_order_relaxed));
  return slot;
}

// The thread's slot, given up when the thread ends. The pointer itself is trivially destroyed,
// so that a read made while the thread's other objects are destroyed still finds it.
thread_local ReaderSlot* slot_of_thread = nullptr;

struct SlotRelease {
  ~SlotRelease() {
    if (slot_of_thread == nullptr) return;
    slot_of_thread->reading.store(nullptr, std::memory_order_release);
    slot_of_thread->taken.store(false, std::memory_order_release);
    slot_of_thread = nullptr;
  }
};

ReaderSlot* SlotOfThread() noexcept {
  if (slot_of_thread != nullptr) return slot_of_thread;
  slot_of_thread = TakeSlot();
  if (slot_of_thread != nullptr) {
    thread_local SlotRelease release;
    (void)release;
  }
  return slot_of_thread;
}

// Clears the thread's slot when the read is done, however it ends.
class Reading {
 public:
  explicit Reading(ReaderSlot& slot) : slot_(slot) {}
  ~Reading() { slot_.reading.store(nullptr, std::memory_order_release); }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;

 private:
  ReaderSlot& slot_;
};

}  // namespace

void StoreWatch::AttachTo(const volatile std::uint64_t* header) {
  Detach();
  header_.store(header, std::memory_order_seq_cst);
}

void StoreWatch::Detach() {
  const Header old = header_.exchange(nullptr, std::memory_order_seq_cst);
  if (old == nullptr) return;
  // A reader that announced `old` before the exchange is waited for; one that announces it
  // after sees the null pointer when it looks again, and reads nothing.
  for (ReaderSlot* slot = reader_slots.load(std::memory_order_acquire); slot != nullptr;
       slot = slot->next) {
    while (slot->reading.load(std::memory_order_seq_cst) == old) std::this_thread::yield();
  }
}

bool StoreWatch::Attach(sqlite3* connection) {
  Detach();
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr || file->pMethods->iVersion < 2 ||
      file->pMethods->xShmMap == nullptr) {
    return false;
  }
  volatile void* region = nullptr;
  const int code = file->pMethods->xShmMap(file, 0, kRegionBytes, 0, &region);
  // A reader that may not write the -shm file gets it mapped read-only, which is all this needs.
  if ((code != SQLITE_OK && code != SQLITE_READONLY) || region == nullptr) return false;
  AttachTo(static_cast<const volatile std::uint64_t*>(region));
  if (!Now().known) {
    Detach();
    return false;
  }
  return true;
}

StoreState StoreWatch::Now() const {
  StoreState state;
  Header header = header_.load(std::memory_order_acquire);
  if (header == nullptr) return state;
  ReaderSlot* slot = SlotOfThread();
  if (slot == nullptr) return state;
  // Announced first, then checked to be still the one watched: Detach() cannot have let it go
  // without seeing the announcement.
  for (;;) {
    slot->reading.store(header, std::memory_order_seq_cst);
    const Header now = header_.load(std::memory_order_seq_cst);
    if (now == header) break;
    if (now == nullptr) {
      slot->reading.store(nullptr, std::memory_order_release);
      return state;
    }
    header = now;
  }
  const Reading reading(*slot);
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    std::array<std::uint64_t, kHeaderWords> second{};
    for (int i = 0; i < kHeaderWords; ++i) state.words[i] = header[i];
    std::atomic_thread_fence(std::memory_order_acquire);
    for (int i = 0; i < kHeaderWords; ++i) second[i] = header[kHeaderWords + i];
    std::atomic_thread_fence(std::memory_order_acquire);
    const auto version = static_cast<std::uint32_t>(state.words[0]);
    const bool initialised = ((state.words[1] >> 32) & 0xFF) != 0;
    if (state.words == second && version == kWalIndexVersion && initialised) {
      state.known = true;
      return state;
    }
  }
  return StoreState{};
}

}  // namespace ctxmgr::registry
