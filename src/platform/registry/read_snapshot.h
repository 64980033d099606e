// One read transaction for a short run of registry reads. While a ReadSnapshot is alive on a
// thread, that thread's reads on one database share one read transaction: an open and the query
// that follows it see the same state of the store, and the transaction's cost (the file locks
// taken at its start and dropped at its end) is paid once instead of once per call.
//
//   ReadSnapshot snapshot;                 // idle: costs nothing until the first read
//   RegOpenKeyExW(HKEY_LOCAL_MACHINE, ...) // takes the machine database, begins the read
//   RegQueryValueExW(key, ...)             // same transaction, same state
//   }                                      // ends the read, lets the database go
//
// The states of the outermost snapshot of a thread:
//
//   idle --read on D--> holding(D), reading: D's connection mutex is kept, a read transaction
//          is open (a busy store waited for within the call's limit, store_wait.h)
//   holding(D), reading --write on D--> holding(D), between: the read transaction ends first,
//          then the write runs as usual (BEGIN IMMEDIATE), so a snapshot never makes it busy
//   holding(D), between --read on D--> holding(D), reading: a fresh read transaction
//   holding(D) --any call on another database E--> idle: D is let go before E is locked, then
//          the call runs as usual (a read on E then takes E). At most one database is held, and
//          a thread never waits for a database while it keeps another, so two snapshots cannot
//          deadlock.
//   holding(D) --destructor, on every path--> idle: the read transaction ends, the mutex is freed
//
// The snapshot reads on the thread's own reader of D (internal/database.h) when there is one, so
// that other threads' calls on D go on meanwhile; only while D has no readers (its file not yet
// open) does it hold D's own connection, and other threads' calls on D that memory cannot answer
// wait for it. "D" above is the store, whichever connection reads it. An inner snapshot on the
// same thread does nothing.
// A child made by fork never inherits one: in the child the parent's snapshot is ignored and its
// destructor touches neither the connection nor the mutex.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/registry/connection_mutex.h"

namespace ctxmgr::registry {

class Database;
struct StoreState;

class ReadSnapshot {
 public:
  ReadSnapshot();
  ~ReadSnapshot();
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  // Used by the layer's calls, which follow the states above through them.
  // Before a call locks `database`: lets go of any other database the thread's snapshot holds.
  static void BeforeCall(const Database& database);
  // At a read on `database`, locked by the call: true when the thread's snapshot takes the read
  // (its read transaction is then open); false when there is none and the read runs as usual.
  static bool JoinRead(Database& database);
  // Before a write transaction on `database`, locked by the call: ends the snapshot's read.
  static void BeforeWrite(Database& database);
  // At a read on `database` to be answered from the cache at store state `now`, without the
  // lock: true when there is no snapshot, or the snapshot's reads so far saw `now` (the first
  // read of a snapshot pins it to the state it saw). False sends the read to the store, in the
  // snapshot's read transaction.
  static bool AcceptCachedState(Database& database, const StoreState& now);
  // Whether the thread's snapshot holds `database`'s own connection (not a reader of it): a read
  // then goes on there.
  static bool Holds(const Database& database);

 private:
  static ReadSnapshot* Active();
  void LetGo() noexcept;

  ReadSnapshot* previous_ = nullptr;
  bool outermost_ = false;
  pid_t process_ = 0;
  std::shared_ptr<Database> database_;  // the connection read on: D's own, or a reader of D
  const Database* store_ = nullptr;     // D
  std::unique_lock<ConnectionMutex> hold_;
  bool reading_ = false;
  void Pin(const Database& database, const StoreState& state);
  bool IsPinnedTo(const StoreState& state) const;

  // The store (D) and its state the snapshot's reads have seen, by the cache or by its
  // transaction (a StoreState, kept here by its words).
  const Database* pinned_ = nullptr;
  std::array<std::uint64_t, 6> pin_words_{};
  bool pin_known_ = false;
};

}  // namespace ctxmgr::registry
