// How a reader learns, without a system call, which committed state the store is in: the header
// of SQLite's WAL index, the shared memory through which every connection of every process finds
// the last commit. A commit in WAL mode becomes visible to other connections exactly when the
// committing connection writes this header (inside its COMMIT, before COMMIT returns), and every
// such write increments the header's change counter; a checkpoint leaves it alone. So two equal
// readings of the header mean that no transaction committed in between, by any connection of any
// process, and a reading taken after a commit was reported differs from every reading before it.
// docs/registry.md ("Cached reads") has the whole argument.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

struct sqlite3;

namespace ctxmgr::registry {

// One reading of the header (both of its copies agreed). A default StoreState is "unknown" and
// never equals another.
struct StoreState {
  std::array<std::uint64_t, 6> words{};
  bool known = false;

  friend bool operator==(const StoreState& a, const StoreState& b) {
    return a.known && b.known && a.words == b.words;
  }
  // The header's change counter: +1 for each commit (a log restart counts one more).
  std::uint32_t Changes() const { return static_cast<std::uint32_t>(words[1]); }
};

// Readers take no lock, so the header they read may be unmapped (the connection closed) only
// once none of them is still reading it: each thread announces the header it is reading in a
// slot of its own, and Detach() waits until no slot names the header it let go.
class StoreWatch {
 public:
  // Watches the WAL index of `connection`'s main database, which must be in WAL mode and have
  // read once (its WAL index is then open). The mapping stays valid while the connection is
  // open. False (and unknown states from then on) when the index cannot be reached.
  bool Attach(sqlite3* connection);
  // Watches a header in memory laid out as the WAL index's (the tests' own).
  void AttachTo(const volatile std::uint64_t* header);
  // Stops watching; on return no thread reads the header any more, so its memory may go.
  void Detach();
  // Stops watching in a child made by fork, without waiting: the parent's threads that were
  // reading do not exist here (their slots would never clear), and the parent's mapping is never
  // unmapped in the child.
  void DetachInChild() { header_.store(nullptr, std::memory_order_seq_cst); }
  bool attached() const { return header_.load(std::memory_order_acquire) != nullptr; }
  // Whether both watch the same mapping of one WAL index (SQLite maps one per file and process).
  bool SameIndexAs(const StoreWatch& other) const {
    const volatile std::uint64_t* header = header_.load(std::memory_order_acquire);
    return header != nullptr && header == other.header_.load(std::memory_order_acquire);
  }

  // The header as it is now; unknown when not attached or while a writer is rewriting it.
  StoreState Now() const;

 private:
  // Set under the database's lock, read by readers on any thread without it.
  std::atomic<const volatile std::uint64_t*> header_{nullptr};
};

}  // namespace ctxmgr::registry
