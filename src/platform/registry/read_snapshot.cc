#include "platform/registry/read_snapshot.h"

#include <sqlite3.h>

#include "platform/registry/internal/current_process.h"
#include "platform/registry/internal/database.h"
#include "platform/registry/internal/store_error.h"
#include "platform/registry/internal/store_state.h"
#include "platform/registry/internal/transaction.h"

namespace ctxmgr::registry {
namespace {

thread_local ReadSnapshot* active_snapshot = nullptr;

bool InTransaction(const Database& database) {
  return sqlite3_get_autocommit(database.connection()) == 0;
}

}  // namespace

ReadSnapshot::ReadSnapshot() : process_(CurrentProcess()) {
  // A snapshot left over from before a fork belongs to the parent: this one replaces it here.
  if (Active() != nullptr) return;
  previous_ = active_snapshot;
  active_snapshot = this;
  outermost_ = true;
}

ReadSnapshot::~ReadSnapshot() {
  if (!outermost_) return;
  active_snapshot = previous_;
  if (process_ != CurrentProcess()) {
    // The parent's connection and lock: nothing of them may be used or freed in the child.
    hold_.release();
    return;
  }
  LetGo();
}

ReadSnapshot* ReadSnapshot::Active() {
  ReadSnapshot* snapshot = active_snapshot;
  if (snapshot == nullptr || snapshot->process_ != CurrentProcess()) return nullptr;
  return snapshot;
}

void ReadSnapshot::LetGo() noexcept {
  if (!database_) return;
  // The connection may have been replaced since the read began (a stand-in store whose file
  // appeared); a transaction is open on it only if it is still ours.
  if (reading_ && InTransaction(*database_)) EndReadTransaction(*database_);
  reading_ = false;
  pinned_ = nullptr;
  if (hold_.owns_lock()) hold_.unlock();
  hold_ = {};
  database_.reset();
  store_ = nullptr;
}

void ReadSnapshot::BeforeCall(const Database& database) {
  ReadSnapshot* snapshot = Active();
  if (snapshot != nullptr && snapshot->database_ && snapshot->store_ != &database) {
    snapshot->LetGo();
  }
}

bool ReadSnapshot::Holds(const Database& database) {
  ReadSnapshot* snapshot = Active();
  return snapshot != nullptr && snapshot->database_.get() == &database;
}

bool ReadSnapshot::JoinRead(Database& database) {
  ReadSnapshot* snapshot = Active();
  if (snapshot == nullptr) return false;
  if (!snapshot->database_) {
    snapshot->database_ = database.shared_from_this();
    snapshot->store_ = &database.Primary();
    snapshot->hold_ = database.Relock();
  } else if (snapshot->database_.get() != &database) {
    return false;  // not reached through a call's BeforeCall: run as usual
  }
  if (snapshot->reading_ && InTransaction(database)) return true;
  snapshot->reading_ = false;
  BeginReadTransaction(database);
  snapshot->reading_ = true;
  snapshot->Pin(database.Primary(), database.readState());
  return true;
}

bool ReadSnapshot::AcceptCachedState(Database& database, const StoreState& now) {
  ReadSnapshot* snapshot = Active();
  if (snapshot == nullptr) return true;
  if (snapshot->pinned_ != &database) {
    // A read on another database lets the held one go, as BeforeCall does.
    if (snapshot->database_ && snapshot->store_ != &database) snapshot->LetGo();
    if (snapshot->reading_) return false;  // its transaction's state is not known exactly
    snapshot->Pin(database, now);
    return true;
  }
  return snapshot->IsPinnedTo(now);
}

void ReadSnapshot::Pin(const Database& database, const StoreState& state) {
  pinned_ = &database;
  pin_words_ = state.words;
  pin_known_ = state.known;
}

bool ReadSnapshot::IsPinnedTo(const StoreState& state) const {
  return StoreState{pin_words_, pin_known_} == state;
}

void ReadSnapshot::BeforeWrite(Database& database) {
  ReadSnapshot* snapshot = Active();
  if (snapshot == nullptr || !snapshot->database_ || snapshot->store_ != &database) return;
  // The read transaction is on the connection the snapshot reads on, a reader's or this one.
  Database& reading = *snapshot->database_;
  if (snapshot->reading_ && InTransaction(reading)) EndReadTransaction(reading);
  snapshot->reading_ = false;
  snapshot->pinned_ = nullptr;
}

}  // namespace ctxmgr::registry
