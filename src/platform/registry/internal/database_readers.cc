// Each thread's readers (database.h): found by the primary's serial in a short list of the
// thread's own, so that a read finds its connection without a lock shared with other threads.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/registry/internal/current_process.h"
#include "platform/registry/internal/database.h"

namespace ctxmgr::registry {

// The readers one thread has opened, closed when the thread ends (for the process's main thread:
// at exit, before the primaries close).
class ReadersOfThread {
 public:
  ReadersOfThread() = default;
  ReadersOfThread(const ReadersOfThread&) = delete;
  ReadersOfThread& operator=(const ReadersOfThread&) = delete;
  ~ReadersOfThread() {
    for (Entry& entry : entries_) LetGo(entry);
  }

  Database* Find(Database& primary) {
    for (const Entry& entry : entries_) {
      if (entry.primary_serial == primary.serial_) return entry.reader.get();
    }
    // A primary that is gone never comes back (serials are not reused): its reader goes.
    const auto gone = std::remove_if(entries_.begin(), entries_.end(), [](Entry& entry) {
      if (!entry.primary.expired()) return false;
      LetGo(entry);
      return true;
    });
    entries_.erase(gone, entries_.end());
    auto reader = std::make_shared<Database>(&primary);
    entries_.reserve(entries_.size() + 1);
    {
      std::lock_guard lock(primary.readers_mutex_);
      primary.readers_.push_back(reader);
    }
    entries_.push_back({primary.serial_, primary.weak_from_this(), reader});
    return reader.get();
  }

 private:
  struct Entry {
    std::uint64_t primary_serial = 0;
    std::weak_ptr<Database> primary;
    std::shared_ptr<Database> reader;
  };

  static void LetGo(Entry& entry) {
    if (const std::shared_ptr<Database> primary = entry.primary.lock()) {
      primary->ForgetReader(*entry.reader);
    }
    // In a child made by fork, the parent's connection is abandoned, never closed.
    entry.reader->CloseIfIdle();
    entry.reader.reset();
  }

  std::vector<Entry> entries_;
};

Database* Database::ReaderOnThread() {
  if (primary_ != nullptr || !readers_may_open_.load(std::memory_order_acquire) || !OwnedHere()) {
    return nullptr;
  }
  thread_local ReadersOfThread readers;
  return readers.Find(*this);
}

std::size_t Database::ReaderCount() {
  std::lock_guard lock(readers_mutex_);
  return readers_.size();
}

void Database::ForgetReader(const Database& reader) {
  std::lock_guard lock(readers_mutex_);
  const auto found =
      std::find_if(readers_.begin(), readers_.end(),
                   [&](const std::shared_ptr<Database>& kept) { return kept.get() == &reader; });
  if (found != readers_.end()) readers_.erase(found);
}

void Database::CloseReaders() {
  std::vector<std::shared_ptr<Database>> readers;
  {
    std::lock_guard lock(readers_mutex_);
    readers = readers_;
  }
  // A reader that a call (or a read snapshot) is using keeps its connection.
  for (const auto& reader : readers) reader->CloseIfIdle();
}

}  // namespace ctxmgr::registry
