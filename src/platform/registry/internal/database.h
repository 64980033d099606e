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
// What has been read is kept in the database's ReadCache (read_cache.h), shared by the process's
// threads and checked against the store's state (store_state.h) without the mutex.
//
// Reads that memory cannot answer need not wait for each other: once this connection is open on
// the store's file, each thread that reads gets a reader of its own (ReaderOnThread), a Database
// for the same file with a read-only connection, opened after the same ownership, trust and
// damage checks, closed when the thread ends and before this connection closes. A reader shares
// this database's cache; it never writes, creates or migrates anything, and never stands in for a
// missing file (then the reads go to this connection). Writes take this connection only.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry/connection_mutex.h"
#include "platform/registry/internal/read_cache.h"
#include "platform/registry/internal/statement.h"
#include "platform/registry/internal/store_state.h"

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
  // The process's Database for `path`, created on first use. A new file gets exactly `file_mode`
  // (its -wal and -shm files take the same), the directories made for it `directory_mode`,
  // whatever the umask.
  static std::shared_ptr<Database> ForPath(const std::string& path, unsigned file_mode,
                                           unsigned directory_mode);
  // Lets go of the process's Database for `path`: the connection closes once the last handle
  // into it is closed, and the next use opens the file afresh.
  static void Forget(const std::string& path);
  // The store's files are their owner's alone: any process that can open an SQLite file can lock
  // it and stall its writers. The machine store's directory may be looked into; a user's is
  // private.
  static constexpr unsigned kStoreFileMode = 0600;
  static constexpr unsigned kMachineDirectoryMode = 0755;
  static constexpr unsigned kUserDirectoryMode = 0700;
  // The machine database as the store location gives it now, found without building its path
  // while the location is unchanged (each thread remembers the last one, without keeping it
  // open: Forget() still closes it).
  static Database& Machine();
  // Called when the store location changes: Machine() looks again.
  static void LocationChanged();

  Database(std::string path, unsigned file_mode, unsigned directory_mode);
  // A reader of `primary`'s store (see above).
  explicit Database(Database* primary);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Closes this process's connection unless a call is using it (at exit), and first the
  // threads' readers that no call is using: the last connection to close checkpoints the log
  // into the database file.
  void CloseIfIdle();

  // The calling thread's reader of this store, opened on its first use; null while reads are to
  // go to this connection (it is not open on the store's file, or this is a reader itself).
  // The reader is Lock()ed as any database; when it finds no file to open it stays unconnected
  // (connected() false) and the call reads here instead.
  Database* ReaderOnThread();
  // The database a reader reads for; the database itself otherwise.
  Database& Primary() { return primary_ != nullptr ? *primary_ : *this; }
  bool connected() const { return connection_ != nullptr; }
  // How many threads have a reader of this store (for the tests).
  std::size_t ReaderCount();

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
  [[noreturn]] void FailWith(int sqlite_code);

  // Before a write transaction (the database locked, outside any transaction): a store that is
  // missing is created now, so that only a write ever makes the file.
  void PrepareToWrite();
  // One pause while another connection holds the store; false once the call has waited
  // kStoreWaitLimit in all. The wait notice is given here.
  bool WaitForStore();

  bool writable() const { return writable_; }
  // No database file: the connection is the empty stand-in.
  bool standingIn() const { return standing_in_; }
  // The schema version of the open store (a reader may meet a store its writer has not yet
  // brought to kSchemaVersion).
  int schemaVersion() const { return schema_version_; }
  const std::string& path() const { return path_; }
  sqlite3* connection() const { return connection_; }

  // The id of the top key row named `root_name` (HKEY_LOCAL_MACHINE, ...).
  std::int64_t RootId(std::u16string_view root_name);
  // HKEY_LOCAL_MACHINE's top key id once RootId() has found it on this connection, else 0; read
  // without the lock by the cached reads.
  std::int64_t LocalMachineId() const { return local_machine_id_.load(std::memory_order_acquire); }

  // The store's state and what has been read at it. The watch and the cache may be used from any
  // thread without the mutex (read_cache.h says how entries are kept exact).
  const StoreWatch& watch() const { return watch_; }
  ReadCache& cache() { return primary_ != nullptr ? primary_->cache() : *cache_; }
  // False in a child made by fork until its first locked call has set up its own connection:
  // until then nothing of the parent's may be used without the lock.
  bool OwnedHere() const;

  // The state the connection's read transaction sees, known when it could be told exactly
  // (the store did not change while the transaction took its snapshot); unknown outside a read
  // transaction and in a write transaction, where the cache is not used.
  const StoreState& readState() const { return read_state_; }
  // Inside a read transaction just begun: takes its snapshot and records its state.
  void StartReadCache();
  void EndReadCache() { read_state_ = {}; }
  // A lookup (child, path, key) answered from the cache at the read transaction's state.
  bool CachedLookup(std::string_view key, CachedAnswer& answer);
  void RememberLookup(std::string_view key, const CachedAnswer& answer);

  // A write transaction's effect on the cache: a value write names the entry it changes; a write
  // that names none (keys created or deleted, imports, the schema) starts the cache afresh.
  void StartWrite();
  void NoteChange(std::string_view key);
  // COMMIT with the store's state read just before and just after it.
  int CommitWrite() noexcept;
  void DropCache() { cache().Clear(); }

 private:
  void Connect(bool for_write);
  void ConnectReader();
  // Whether `named` (the store's path looked at now) is the file this connection has open.
  bool IsOpenFile(const struct ::stat& named) const;
  void AllowReaders(const std::string& file);
  void CloseReaders();
  void ForgetReader(const Database& reader);
  friend class ReadersOfThread;
  void OpenFile(const std::string& file, bool read_only);
  bool InWalMode();
  void SetUpWritable();
  void OpenStandIn();
  void WatchStore();
  void Abandon();
  void Close();

  const std::string path_;
  const unsigned file_mode_;
  const unsigned directory_mode_;
  // Set for a reader; its primary outlives every call made on it (the call holds the primary).
  Database* const primary_ = nullptr;
  // Never the same for two databases of the process: a thread finds its reader by it.
  const std::uint64_t serial_;
  ConnectionMutex mutex_;
  sqlite3* connection_ = nullptr;
  std::atomic<pid_t> owner_{0};
  bool writable_ = false;
  bool standing_in_ = false;
  int schema_version_ = 0;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
  std::unordered_map<std::u16string, std::int64_t, ViewHash<char16_t>, std::equal_to<>> roots_;
  std::chrono::steady_clock::duration waited_{};  // by the call under way
  bool noticed_ = false;
  std::atomic<std::int64_t> local_machine_id_{0};
  StoreWatch watch_;
  std::unique_ptr<ReadCache> cache_;  // the primary's; a reader uses its primary's
  // Set while this (primary) connection is open on the store's file: threads may open readers.
  std::atomic<bool> readers_may_open_{false};
  // The file this connection has open, for its readers (set before readers_may_open_).
  std::atomic<dev_t> file_device_{0};
  std::atomic<ino_t> file_inode_{0};
  std::mutex readers_mutex_;
  std::vector<std::shared_ptr<Database>> readers_;
  StoreState read_state_;
  std::vector<std::string> changes_;
};

}  // namespace ctxmgr::registry
