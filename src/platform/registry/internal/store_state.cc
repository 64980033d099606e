#include "platform/registry/internal/store_state.h"

#include <sqlite3.h>

#include <atomic>

namespace ctxmgr::registry {
namespace {

// The WAL index begins with two copies of a 48-byte header (the writer writes the second, then
// the first; a reader that finds them equal has a whole one). Its first word holds the format
// version; byte 12 is set once the index is initialised.
constexpr int kHeaderWords = 6;
constexpr std::uint32_t kWalIndexVersion = 3007000;
constexpr int kRegionBytes = 32768;  // the VFS maps the WAL index in regions of this size
constexpr int kReadAttempts = 4;

}  // namespace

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
  const volatile std::uint64_t* header = header_.load(std::memory_order_acquire);
  if (header == nullptr) return state;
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
