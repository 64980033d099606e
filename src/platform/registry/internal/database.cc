#include "platform/registry/internal/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/registry/internal/current_process.h"
#include "platform/registry/internal/name_fold.h"
#include "platform/registry/internal/schema.h"
#include "platform/registry/internal/sqlite_mutexes.h"
#include "platform/registry/internal/store_creation.h"
#include "platform/registry/internal/store_damage.h"
#include "platform/registry/internal/store_error.h"
#include "platform/registry/internal/store_trust.h"
#include "platform/registry/store_location.h"
#include "platform/registry/store_problem.h"
#include "platform/registry/store_wait.h"

namespace ctxmgr::registry {
namespace {

constexpr const char* kReadTuning = "PRAGMA mmap_size = 268435456; PRAGMA cache_size = -32768";
// A thread's reader maps the same file (the pages are shared) and keeps a small cache of its own:
// with mmap, what it caches is mostly pages read from the log.
constexpr const char* kReaderTuning = "PRAGMA mmap_size = 268435456; PRAGMA cache_size = -2048";
// The log is checkpointed (without waiting for anyone) by the commit that takes it past 1,000
// pages, and a log that grew past 4 MiB while a reader held it is cut back to that when it
// starts over; the last connection to close checkpoints it whole and removes it.
constexpr const char* kLogLimits =
    "PRAGMA wal_autocheckpoint = 1000; PRAGMA journal_size_limit = 4194304";

std::atomic<StoreWaitNotice>& WaitNotice() {
  static std::atomic<StoreWaitNotice> notice{nullptr};
  return notice;
}

// Connections inherited over fork: SQLite forbids using or closing them in the child, so they
// are kept here, reachable, for the life of the process.
std::vector<sqlite3*>& AbandonedConnections() {
  static auto* connections = new std::vector<sqlite3*>();
  return *connections;
}

// The read caches of those connections, kept reachable the same way: one of the parent's
// threads may have held a shard's lock at the fork, so the child never touches them.
std::vector<std::unique_ptr<ReadCache>>& AbandonedCaches() {
  static auto* caches = new std::vector<std::unique_ptr<ReadCache>>();
  return *caches;
}

// SQLite's busy handler: pauses within the call's limit, then lets SQLITE_BUSY through.
int OnBusy(void* database, int) { return static_cast<Database*>(database)->WaitForStore() ? 1 : 0; }

struct DatabaseMap {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<Database>> by_path;
};

DatabaseMap& Databases() {
  static auto* databases = new DatabaseMap();
  return *databases;
}

// At exit every connection of this process closes, so that its last close checkpoints the log
// into the database file: a store at rest is its database file alone.
void CloseAllAtExit() {
  DatabaseMap& databases = Databases();
  std::vector<std::shared_ptr<Database>> open;
  {
    std::lock_guard lock(databases.mutex);
    for (const auto& [path, database] : databases.by_path) open.push_back(database);
  }
  for (const auto& database : open) database->CloseIfIdle();
}

// Before SQLite's first use in the process (later it changes nothing): SQLite's count of the
// memory it holds takes one lock of the process for every allocation, on every connection, so
// that reads on several threads' connections would wait for each other there; nothing here uses
// the count.
bool ConfigureSqlite() {
  const bool mutexes = UseSpinningSqliteMutexes();
  return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK && mutexes;
}

std::atomic<std::uint64_t> location_generation{1};

std::uint64_t NewDatabaseSerial() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// What Machine() found last on this thread, and what it depended on.
struct MachineOnThread {
  std::uint64_t generation = 0;
  bool from_environment = false;
  std::string environment;
  // Not owned: the process's map of databases keeps it until Forget(), which moves the
  // generation on (so this is not used again) and must not race with calls on the same store.
  Database* database = nullptr;
};

bool SameEnvironment(const MachineOnThread& last, const char* now) {
  if (now == nullptr || *now == '\0') return !last.from_environment;
  return last.from_environment && last.environment == now;
}

}  // namespace

void SetStoreWaitNotice(StoreWaitNotice notice) { WaitNotice().store(notice); }

std::shared_ptr<Database> Database::ForPath(const std::string& path, unsigned file_mode,
                                            unsigned directory_mode) {
  static const bool closes_at_exit = std::atexit(&CloseAllAtExit) == 0;
  (void)closes_at_exit;
  static const bool configured = ConfigureSqlite();
  (void)configured;
  DatabaseMap& databases = Databases();
  std::lock_guard lock(databases.mutex);
  auto& database = databases.by_path[path];
  if (!database) database = std::make_shared<Database>(path, file_mode, directory_mode);
  return database;
}

void Database::Forget(const std::string& path) {
  std::shared_ptr<Database> last;
  {
    DatabaseMap& databases = Databases();
    std::lock_guard lock(databases.mutex);
    const auto found = databases.by_path.find(path);
    if (found == databases.by_path.end()) return;
    last = std::move(found->second);
    databases.by_path.erase(found);
  }
  LocationChanged();
}

Database& Database::Machine() {
  thread_local MachineOnThread last;
  // The location is the chosen directory, else the environment: both are looked at, the first
  // by its generation, the second by its text.
  const std::uint64_t generation = location_generation.load(std::memory_order_acquire);
  const char* environment = std::getenv("CTXMGR_STATE_DIR");
  if (last.database != nullptr && last.generation == generation &&
      SameEnvironment(last, environment)) {
    return *last.database;
  }
  last.database = ForPath(MachineDatabasePath(), kStoreFileMode, kMachineDirectoryMode).get();
  last.generation = generation;
  last.from_environment = environment != nullptr && *environment != '\0';
  last.environment = last.from_environment ? environment : "";
  return *last.database;
}

void Database::LocationChanged() { location_generation.fetch_add(1, std::memory_order_acq_rel); }

bool Database::OwnedHere() const {
  return owner_.load(std::memory_order_acquire) == CurrentProcess();
}

Database::Database(std::string path, unsigned file_mode, unsigned directory_mode)
    : path_(std::move(path)),
      file_mode_(file_mode),
      directory_mode_(directory_mode),
      serial_(NewDatabaseSerial()),
      cache_(std::make_unique<ReadCache>()) {}

Database::Database(Database* primary)
    : path_(primary->path_),
      file_mode_(primary->file_mode_),
      directory_mode_(primary->directory_mode_),
      primary_(primary),
      serial_(NewDatabaseSerial()) {}

Database::~Database() {
  CloseReaders();
  if (owner_ == CurrentProcess()) Close();
}

void Database::CloseIfIdle() {
  // The readers first: then this connection's close is the last, which checkpoints the log.
  CloseReaders();
  // A thread still inside a call at exit keeps its connection; the next use would reopen it.
  if (!mutex_.try_lock()) return;
  if (owner_ == CurrentProcess()) {
    // Cached reads take no lock: Close() lets go of the index only once no thread reads it.
    Close();
  } else if (connection_ != nullptr) {
    Abandon();  // the parent's: SQLite forbids closing it here
  }
  mutex_.unlock();
}

std::unique_lock<ConnectionMutex> Database::Lock() {
  std::unique_lock lock(mutex_);
  waited_ = {};
  noticed_ = false;
  Connect(false);
  if (standing_in_) NoteStoreProblem({StoreProblem::Kind::kMissing, path_});
  return lock;
}

void Database::PrepareToWrite() {
  if (connection_ == nullptr || !standing_in_) return;
  Close();
  Connect(true);
  // The store is there now: the read before that found it missing is no problem any more.
  if (!standing_in_ && LastStoreProblem() == StoreProblem{StoreProblem::Kind::kMissing, path_}) {
    ClearStoreProblem();
  }
}

void Database::Connect(bool for_write) {
  if (connection_ != nullptr && owner_ != CurrentProcess()) Abandon();
  if (primary_ != nullptr) {
    if (connection_ == nullptr) ConnectReader();
    return;
  }
  // The file may have appeared since: use it from now on.
  if (connection_ != nullptr && standing_in_ && ::access(path_.c_str(), F_OK) == 0) Close();
  if (connection_ != nullptr) return;
  owner_.store(CurrentProcess(), std::memory_order_release);
  if (path_.empty()) {  // no place for the store at all (a user without a home)
    OpenStandIn();
    return;
  }
  TrustedStore trusted = TrustStore(path_);
  StoreFileState state =
      trusted.directory_exists ? InspectStoreFiles(trusted.database) : StoreFileState::kMissing;
  if (state == StoreFileState::kMissing) {
    if (!for_write || !CreateStore(path_, file_mode_, directory_mode_)) {
      OpenStandIn();
      return;
    }
    // The directories just made are checked as any others, and the file is looked at afresh:
    // another process may have been first.
    trusted = TrustStore(path_);
    if (!trusted.directory_exists) Fail(ERROR_ACCESS_DENIED);
    state = InspectStoreFiles(trusted.database);
  }
  // Before SQLite opens the files: closing a descriptor of a file would drop the locks that this
  // process's connection holds on it.
  if (state == StoreFileState::kMarked) NarrowStoreModes(trusted.database);
  OpenFile(trusted.database, ::access(trusted.database.c_str(), W_OK) != 0);
}

// A reader opens only the file its primary has open, which passed the primary's checks: the
// directories and files trusted, the files not damaged. The damage checks are not run again: they
// open and close the database file, and closing any descriptor of a file drops every lock this
// process holds on it (POSIX record locks belong to the process). Without the primary's locks,
// another process closing its last connection would take itself for the last one and checkpoint
// and delete the log and its index, and this process would read on in the deleted ones while the
// next writer makes new files. A reader changes nothing (modes, schema, log).
void Database::ConnectReader() {
  owner_.store(CurrentProcess(), std::memory_order_release);
  const TrustedStore trusted = TrustStore(path_);
  if (!trusted.directory_exists) return;
  struct stat named {};
  if (::lstat(trusted.database.c_str(), &named) != 0 || !primary_->IsOpenFile(named)) return;
  OpenFile(trusted.database, true);
  // SQLite maps one WAL index per file and process: sharing the primary's, the reader has the
  // primary's file open, not one that replaced it since.
  if (connection_ != nullptr && !watch_.SameIndexAs(primary_->watch_)) Close();
}

bool Database::IsOpenFile(const struct ::stat& named) const {
  return readers_may_open_.load(std::memory_order_acquire) &&
         file_device_.load(std::memory_order_relaxed) == named.st_dev &&
         file_inode_.load(std::memory_order_relaxed) == named.st_ino;
}

void Database::AllowReaders(const std::string& file) {
  struct stat named {};
  if (::lstat(file.c_str(), &named) != 0) return;
  file_device_.store(named.st_dev, std::memory_order_relaxed);
  file_inode_.store(named.st_ino, std::memory_order_relaxed);
  readers_may_open_.store(true, std::memory_order_release);
}

void Database::OpenFile(const std::string& file, bool read_only) {
  const int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  sqlite3* connection = nullptr;
  const int code = sqlite3_open_v2(file.c_str(), &connection, flags, nullptr);
  if (code != SQLITE_OK) {
    sqlite3_close_v2(connection);
    Fail(StatusFromSqlite(code));
  }
  connection_ = connection;
  writable_ = !read_only;
  standing_in_ = false;
  sqlite3_busy_handler(connection_, &OnBusy, this);
  // A store file is outside input: no SQL of ours may be turned into a schema change by it.
  sqlite3_db_config(connection_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  try {
    // Reads are the common case and the store is small: map it and cache it, so that a lookup
    // costs no system call once the pages are in.
    Execute(primary_ != nullptr ? kReaderTuning : kReadTuning);
    // Before anything is written: another program's database is refused as it is.
    const bool marked = CheckStoreIdentity(*this);
    // The schema is checked in a read transaction of its own: opening a current store never
    // waits for a writer.
    const int version = SchemaVersion(*this);
    if (version > kSchemaVersion) FailNewerSchema(*this, version);
    if (read_only) {
      if (version == 0) {  // created but not yet set up by its writer: nothing to read yet
        Close();
        if (primary_ == nullptr) OpenStandIn();
        return;
      }
      schema_version_ = version;
      WatchStore();
      if (primary_ == nullptr) AllowReaders(file);
      return;
    }
    // Durable against a crash of the process; a power loss may take the last commits back.
    Execute("PRAGMA synchronous = NORMAL");
    Execute(kLogLimits);
    if (version < kSchemaVersion || !marked || !InWalMode()) SetUpWritable();
    schema_version_ = kSchemaVersion;
    WatchStore();
    AllowReaders(file);
  } catch (...) {
    Close();
    throw;
  }
}

bool Database::InWalMode() {
  Statement mode = Prepare("PRAGMA journal_mode");
  return mode.Step() && mode.Blob(0) == "wal";
}

// Two processes may meet on a new store: switching it to WAL needs the file to itself, and
// SQLite reports that as busy without waiting, so the setup is tried again within the call's
// limit. Migrating takes the write lock (and waits for it as any write does).
void Database::SetUpWritable() {
  for (;;) {
    try {
      Execute("PRAGMA journal_mode = WAL");
      MigrateSchema(*this);
      return;
    } catch (const StoreError& error) {
      if (error.status != ERROR_BUSY || !WaitForStore()) throw;
    }
  }
}

bool Database::WaitForStore() {
  using std::chrono::milliseconds;
  if (waited_ >= kStoreWaitLimit) return false;
  // Short pauses first, so that a lock held for a moment costs a moment.
  const auto pause = std::min<std::chrono::steady_clock::duration>(
      std::clamp<std::chrono::steady_clock::duration>(waited_ / 8, milliseconds(1),
                                                      milliseconds(50)),
      kStoreWaitLimit - waited_);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(pause);
  waited_ += std::chrono::steady_clock::now() - start;
  if (!noticed_ && waited_ >= kStoreWaitNoticeDelay) {
    noticed_ = true;
    if (const StoreWaitNotice notice = WaitNotice().load()) notice(path_);
  }
  return true;
}

// The WAL index is open once the connection has read (the schema check did): from now on the
// cache may answer. A store not in WAL mode (a file another program switched back) has no
// index, and is read without the cache.
void Database::WatchStore() {
  if (cache_) cache_->Clear();
  if (InWalMode()) watch_.Attach(connection_);
}

void Database::OpenStandIn() {
  sqlite3* connection = nullptr;
  const int code = sqlite3_open_v2(":memory:", &connection,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    sqlite3_close_v2(connection);
    Fail(StatusFromSqlite(code));
  }
  connection_ = connection;
  writable_ = true;
  MigrateSchema(*this);
  schema_version_ = kSchemaVersion;
  writable_ = false;
  standing_in_ = true;
}

void Database::Abandon() {
  AbandonedConnections().push_back(connection_);
  connection_ = nullptr;
  standing_in_ = false;
  statements_.clear();
  roots_.clear();
  local_machine_id_.store(0, std::memory_order_release);
  watch_.DetachInChild();
  readers_may_open_.store(false, std::memory_order_release);
  // Another thread of the parent may have held a shard's mutex at the fork: the child starts a
  // cache of its own and leaves the parent's untouched.
  if (cache_) {
    AbandonedCaches().push_back(std::move(cache_));
    cache_ = std::make_unique<ReadCache>();
  }
  read_state_ = {};
}

void Database::Close() {
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  statements_.clear();
  roots_.clear();
  local_machine_id_.store(0, std::memory_order_release);
  readers_may_open_.store(false, std::memory_order_release);
  watch_.Detach();
  if (cache_) cache_->Clear();
  read_state_ = {};
  if (connection_ != nullptr) sqlite3_close_v2(connection_);
  connection_ = nullptr;
  standing_in_ = false;
}

void Database::FailWith(int sqlite_code) {
  const LSTATUS status = StatusFromSqlite(sqlite_code);
  if (status == ERROR_BADDB) NoteStoreProblem({StoreProblem::Kind::kDamaged, path_});
  Fail(status);
}

Statement Database::Prepare(const char* sql) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    sqlite3_stmt* statement = nullptr;
    const int code =
        sqlite3_prepare_v3(connection_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) FailWith(code);
    try {
      found = statements_.emplace(sql, statement).first;
    } catch (...) {
      // Not finalized, it would keep the connection from ever closing.
      sqlite3_finalize(statement);
      throw;
    }
  }
  return Statement(found->second);
}

int Database::RunCached(const char* sql) noexcept {
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    sqlite3_stmt* statement = nullptr;
    const int code =
        sqlite3_prepare_v3(connection_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) return code;
    try {
      found = statements_.emplace(sql, statement).first;
    } catch (...) {
      sqlite3_finalize(statement);
      return SQLITE_NOMEM;
    }
  }
  const int code = sqlite3_step(found->second);
  sqlite3_reset(found->second);
  return code == SQLITE_DONE ? SQLITE_OK : code;
}

void Database::Execute(const char* sql) {
  const int code = sqlite3_exec(connection_, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) FailWith(code);
}

std::int64_t Database::RootId(std::u16string_view root_name) {
  if (const auto found = roots_.find(root_name); found != roots_.end()) return found->second;
  Statement find = Prepare("SELECT id FROM keys WHERE parent = 0 AND folded = ?1");
  find.BindBlob(1, FoldedKey(root_name));
  if (!find.Step()) FailWith(SQLITE_CORRUPT);  // every store has every top key
  const std::int64_t id = find.Int(0);
  roots_.emplace(root_name, id);
  // The cached reads look it up on the primary; a reader reads the same file.
  if (root_name == u"HKEY_LOCAL_MACHINE") {
    Primary().local_machine_id_.store(id, std::memory_order_release);
  }
  return id;
}

void Database::StartReadCache() {
  // A deferred BEGIN takes its snapshot at the first statement: this one. When the store's state
  // is the same before and after it, the snapshot is that state.
  const StoreState before = watch_.Now();
  Statement version = Prepare("PRAGMA data_version");
  version.Step();
  const StoreState after = watch_.Now();
  read_state_ = before == after ? before : StoreState{};
}

bool Database::CachedLookup(std::string_view key, CachedAnswer& answer) {
  if (!read_state_.known) return false;
  return cache().Find(key, read_state_, [&](const CachedAnswer& found) {
    answer = found;
    answer.data = {};
  });
}

void Database::RememberLookup(std::string_view key, const CachedAnswer& answer) {
  cache().Remember(key, read_state_, watch_, answer);
}

void Database::StartWrite() {
  read_state_ = {};
  changes_.clear();
}

void Database::NoteChange(std::string_view key) { changes_.emplace_back(key); }

int Database::CommitWrite() noexcept {
  const StoreState before = watch_.Now();
  const int code = RunCached("COMMIT");
  if (code != SQLITE_OK) {
    cache_->Clear();
    return code;
  }
  const StoreState after = watch_.Now();
  try {
    cache_->AfterCommit(before, after, changes_, changes_.empty());
  } catch (...) {
    cache_->Clear();
  }
  changes_.clear();
  return code;
}

}  // namespace ctxmgr::registry
