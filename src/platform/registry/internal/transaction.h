// The unit of atomicity: every registry write is one write transaction, begun with BEGIN
// IMMEDIATE so that two writers never both hold a read snapshot and then deadlock upgrading it.
// Reads that take several statements use a read transaction for one consistent snapshot.
//
//   begun --Commit()--> committed
//     \----destructor--> rolled back (an exception left the operation: nothing of it remains)
//
// Inside a ReadSnapshot (read_snapshot.h) on the same database, a read joins the snapshot's
// read transaction instead of beginning its own, and a write first ends that read transaction.
#pragma once

#include "platform/registry/internal/database.h"

namespace ctxmgr::registry {

class Transaction {
 public:
  enum class Kind { kRead, kWrite };

  // The database must be locked. kWrite creates a store that is missing, and on a store this
  // process may not write throws ERROR_ACCESS_DENIED; a busy store is waited for within the
  // call's limit (store_wait.h), then ERROR_BUSY.
  Transaction(Database& database, Kind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void Commit();

 private:
  void End();

  Database& database_;
  const Kind kind_;
  bool open_ = false;
  bool joined_ = false;  // a read inside a snapshot: the snapshot ends the transaction
};

// A read transaction of its own, with the lookup cache usable inside it (the database must be
// locked and outside any transaction), and its end: a read wrote nothing, so it rolls back.
void BeginReadTransaction(Database& database);
void EndReadTransaction(Database& database) noexcept;

}  // namespace ctxmgr::registry
