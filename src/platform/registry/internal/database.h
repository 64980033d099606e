// One registry database file and this process's connection to it.
//
// Lifetime of the connection (checked on every Lock()):
//
//   (none) --Lock--> refused         the store's directories or files fail the ownership check
//                                    (store_trust.h: ACCESS_DENIED) or its files are damaged
//                                    (store_damage.h: BADDB); nothing is opened or changed
//          \-------> connected RW    file writable: WAL, schema current, statements cached; the
//                                    write lock is taken only when the schema must be migrated
//          \-------> connected RO    file not writable: reads only, writes give ACCESS_DENIED
//          \-------> standing in     file missing: an empty in-memory store, reads find nothing
//                                    and create nothing; the file is looked for again on the next
//                                    Lock(), and a write transaction creates it (PrepareToWrite)
//                                    or, where this process may not, gives ACCESS_DENIED
//   any --fork--> (none)             a child never uses its parent's connection; the old one is
//                                    abandoned, not closed, as SQLite requires
//
// A file that cannot be looked at (a directory on the way that the caller may not search) gives
// ACCESS_DENIED: it is not taken for a missing store.
//
// All use of the connection happens under the database's mutex, held by the Lock() guard. The
// mutex is recursive: a read snapshot (read_snapshot.h) keeps it between the calls it spans.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/registry/connection_mutex.h"
#include "platform/registry/internal/statement.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ctxmgr::registry {

// Hashes a string and its views alike, so that maps keyed by strings are searched without a copy.
template <typename Char>
struct ViewHash {
  using is_transparent = void;
  std::size_t operator()(std::basic_string_view<Char> text) const noexcept {
    return std::hash<std::basic_string_view<Char>>{}(text);
  }
};

class Database : public std::enable_shared_from_this<Database> {
 public:
  // The process's Database for `path`, created on first use. A new file gets exactly `fileMode`
  // (its -wal and -shm files take the same), the directories made for it `directoryMode`,
  // whatever the umask.
  static std::shared_ptr<Database> ForPath(const std::string& path, unsigned fileMode,
                                           unsigned directoryMode);
  // Lets go of the process's Database for `path`: the connection closes once the last handle
  // into it is closed, and the next use opens the file afresh.
  static void Forget(const std::string& path);

  Database(std::string path, unsigned fileMode, unsigned directoryMode)
      : path_(std::move(path)), fileMode_(fileMode), directoryMode_(directoryMode) {}
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Closes this process's connection unless a call is using it (at exit): the last connection
  // to close checkpoints the log into the database file.
  void CloseIfIdle();

  // Holds the mutex and makes sure a usable connection is there (throws StoreError if not). Each
  // Lock() starts a call: its waits for other connections count against kStoreWaitLimit afresh.
  [[nodiscard]] std::unique_lock<ConnectionMutex> Lock();
  // One more hold of the mutex for a thread that holds it already, without Lock()'s connection
  // checks: the connection in use stays the one the holder is using.
  [[nodiscard]] std::unique_lock<ConnectionMutex> Relock() { return std::unique_lock(mutex_); }

  // A cached prepared statement for `sql` (a string literal: cached by its address).
  Statement Prepare(const char* sql);
  void Execute(const char* sql);
  // Runs a statement without rows and parameters (a string literal, cached as Prepare does) once,
  // and gives SQLite's code: for transaction control, which is run on every call and costs as much
  // to compile as to run.
  int RunCached(const char* sql) noexcept;
  // Throws the status for an SQLite failure of this connection; a damaged file is noted as the
  // thread's store problem, naming this database.
  [[noreturn]] void FailWith(int sqliteCode);

  // Before a write transaction (the database locked, outside any transaction): a store that is
  // missing is created now, so that only a write ever makes the file.
  void PrepareToWrite();
  // One pause while another connection holds the store; false once the call has waited
  // kStoreWaitLimit in all. The wait notice is given here.
  bool WaitForStore();

  bool writable() const { return writable_; }
  // No database file: the connection is the empty stand-in.
  bool standingIn() const { return standingIn_; }
  const std::string& path() const { return path_; }
  sqlite3* connection() const { return connection_; }

  // The id of the top key row named `rootName` (HKEY_LOCAL_MACHINE, ...).
  std::int64_t RootId(std::u16string_view rootName);

  // Child lookups remembered while the store is unchanged. The cache is usable only inside a
  // read transaction, after StartReadCache() compared the store's data version with the one the
  // entries were taken at (any commit by another connection changes it); a write transaction of
  // this connection ends with DropCache(), since its own commits leave the version as it was.
  //
  //   unusable --StartReadCache (version same)--> usable, entries kept
  //   unusable --StartReadCache (version moved)--> usable, entries dropped
  //   usable --EndReadCache--> unusable;  any --DropCache--> unusable, entries dropped
  //
  // The cache holds at most kMaxCachedChildren entries (some MiB); one more starts it afresh.
  static constexpr std::size_t kMaxCachedChildren = 65536;
  void StartReadCache();
  void EndReadCache() { cacheUsable_ = false; }
  void DropCache();
  const std::int64_t* CachedChild(std::string_view lookup) const;
  void RememberChild(std::string_view lookup, std::int64_t id);
  std::size_t CachedChildCount() const { return children_.size(); }

 private:
  void Connect(bool forWrite);
  void OpenFile(const std::string& file, bool readOnly);
  bool InWalMode();
  void SetUpWritable();
  void OpenStandIn();
  void Abandon();
  void Close();

  const std::string path_;
  const unsigned fileMode_;
  const unsigned directoryMode_;
  ConnectionMutex mutex_;
  sqlite3* connection_ = nullptr;
  pid_t owner_ = 0;
  bool writable_ = false;
  bool standingIn_ = false;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
  std::unordered_map<std::u16string, std::int64_t, ViewHash<char16_t>, std::equal_to<>> roots_;
  std::unordered_map<std::string, std::int64_t, ViewHash<char>, std::equal_to<>> children_;
  std::int64_t cacheVersion_ = -1;
  bool cacheUsable_ = false;
  std::chrono::steady_clock::duration waited_{};  // by the call under way
  bool noticed_ = false;
};

}  // namespace ctxmgr::registry
