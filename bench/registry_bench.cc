// The registry layer's cost over plain SQLite on the same schema and the same store of 100,000
// device contexts (HKLM\Software\Mfg\Photoweave\Class<c>\DeviceInstances\Device<d>, 100 product
// classes of 1,000 devices, each with one REG_SZ value): a value read on an open key (answered
// from the layer's cache once read), a read that opens the key by its path first, and a value
// write, each beside the same work done with prepared statements by hand in its leanest form
// (the value name folded once, bound without a copy); the opening read again inside a read
// snapshot; GetContextRegValue, the system's own read of a context value; the first read after
// another process wrote the value; reads on 1, 2, 4 and 8 threads; a write followed by an open;
// and the cache's memory on a store of 1,000,000 keys each read once.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "context/context_reg_value.h"
#include "platform/object/bstr.h"
#include "platform/registry/internal/database.h"
#include "platform/registry/internal/name_fold.h"
#include "platform/registry/internal/read_cache.h"
#include "platform/registry/read_snapshot.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_location.h"
#include "platform/registry/unique_key.h"
#include "platform/test_support/temporary_directory.h"

// Every allocation through operator new in this program is counted, so that a benchmark can
// report how many one operation makes (SQLite allocates with malloc, and the cached paths do not
// call it).
namespace {

std::atomic<std::uint64_t> allocations{0};

void* Allocate(std::size_t bytes) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t bytes) { return Allocate(bytes); }
void* operator new[](std::size_t bytes) { return Allocate(bytes); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace ctxmgr::registry {
namespace {

// Reports the allocations per iteration made since `before`.
void ReportAllocations(benchmark::State& state, std::uint64_t before) {
  state.counters["allocations"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

constexpr int kClasses = 100;
constexpr int kDevicesPerClass = 1000;
constexpr int kSample = 4096;  // keys visited, in a fixed random order

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string ClassName(int c) { return "Class" + std::to_string(c); }
std::string DeviceName(int d) { return "Device" + std::to_string(d); }
std::u16string DevicePath(int c, int d) {
  return Widen("Software\\Mfg\\Photoweave\\" + ClassName(c) + "\\DeviceInstances\\" +
               DeviceName(d));
}
std::u16string ContextID(int c, int d) {
  return Widen("#Mfg#" + ClassName(c) + "#" + DeviceName(d));
}

void Check(int code, sqlite3* db) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  Check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db);
  return statement;
}

void BindUtf16(sqlite3_stmt* statement, int index, std::u16string_view text) {
  sqlite3_bind_blob(statement, index, text.data(), static_cast<int>(text.size() * 2),
                    SQLITE_TRANSIENT);
}

void BindBlob(sqlite3_stmt* statement, int index, const std::string& bytes) {
  sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()),
                    SQLITE_TRANSIENT);
}

struct Store {
  sqlite3* plain = nullptr;  // a second connection of its own, as a hand-written user would have
  std::vector<std::pair<int, int>> sample;
  std::vector<std::int64_t> sample_ids;
  std::vector<HKEY> sample_handles;
};

std::int64_t Insert(sqlite3_stmt* insert, sqlite3* db, std::int64_t parent,
                    const std::string& name) {
  const std::u16string wide = Widen(name);
  sqlite3_bind_int64(insert, 1, parent);
  BindUtf16(insert, 2, wide);
  BindBlob(insert, 3, FoldedKey(wide));
  Check(sqlite3_step(insert), db);
  sqlite3_reset(insert);
  return sqlite3_last_insert_rowid(db);
}

sqlite3* OpenPlain(const std::string& path) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
  sqlite3_busy_timeout(db, 5000);
  // The same durability and read settings as the layer's connections.
  Check(sqlite3_exec(db,
                     "PRAGMA synchronous = NORMAL; PRAGMA mmap_size = 268435456; "
                     "PRAGMA cache_size = -32768",
                     nullptr, nullptr, nullptr),
        db);
  return db;
}

// The layer creates the database (in the current state directory) and the key
// HKLM\Software\Mfg\Photoweave; `classes` × kDevicesPerClass device keys go in with plain SQL in
// one transaction, which takes a second instead of minutes. Returns the plain connection.
sqlite3* LoadDevices(int classes) {
  UniqueKey base;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Mfg\\Photoweave", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, base.put(), nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("create base key");
  }
  sqlite3* db = OpenPlain(MachineDatabasePath());
  Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
  sqlite3_stmt* find = Prepare(db,
                               "SELECT id FROM keys WHERE parent = (SELECT id FROM keys WHERE "
                               "parent = (SELECT id FROM keys WHERE parent = (SELECT id FROM "
                               "keys WHERE parent = 0 AND folded = ?1) AND folded = ?2) AND "
                               "folded = ?3) AND folded = ?4");
  BindBlob(find, 1, FoldedKey(u"HKEY_LOCAL_MACHINE"));
  BindBlob(find, 2, FoldedKey(u"Software"));
  BindBlob(find, 3, FoldedKey(u"Mfg"));
  BindBlob(find, 4, FoldedKey(u"Photoweave"));
  Check(sqlite3_step(find), db);
  const std::int64_t photoweave = sqlite3_column_int64(find, 0);
  sqlite3_finalize(find);
  sqlite3_stmt* insert_key = Prepare(
      db, "INSERT INTO keys(parent, name, folded, class, last_write) VALUES(?1, ?2, ?3, NULL, 0)");
  sqlite3_stmt* insert_value =
      Prepare(db, "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, 1, ?4)");
  const std::u16string value_name = u"OSDeviceString";
  for (int c = 0; c < classes; ++c) {
    const std::int64_t class_id = Insert(insert_key, db, photoweave, ClassName(c));
    const std::int64_t instances_id = Insert(insert_key, db, class_id, "DeviceInstances");
    for (int d = 0; d < kDevicesPerClass; ++d) {
      const std::int64_t device_id = Insert(insert_key, db, instances_id, DeviceName(d));
      const std::u16string text = Widen("usb:" + std::to_string(c) + ":" + std::to_string(d));
      sqlite3_bind_int64(insert_value, 1, device_id);
      BindUtf16(insert_value, 2, value_name);
      BindBlob(insert_value, 3, FoldedKey(value_name));
      BindUtf16(insert_value, 4, std::u16string_view(text.c_str(), text.size() + 1));
      Check(sqlite3_step(insert_value), db);
      sqlite3_reset(insert_value);
    }
  }
  sqlite3_finalize(insert_key);
  sqlite3_finalize(insert_value);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  // A store at rest: the bulk load moved from the log into the database file.
  Check(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db);
  return db;
}

const test_support::TemporaryDirectory& StoreDirectory() {
  // Removed when the run ends.
  static const test_support::TemporaryDirectory directory("ctxmgr-bench");
  return directory;
}

Store& TheStore() {
  static Store* store = [] {
    auto* s = new Store();
    UseStateDirectory(StoreDirectory().path());
    s->plain = LoadDevices(kClasses);
    sqlite3* db = s->plain;
    std::int64_t photoweave = 0;
    {
      sqlite3_stmt* find = Prepare(db, "SELECT id FROM keys WHERE folded = ?1");
      BindBlob(find, 1, FoldedKey(u"Photoweave"));
      Check(sqlite3_step(find), db);
      photoweave = sqlite3_column_int64(find, 0);
      sqlite3_finalize(find);
    }

    std::mt19937 random(20261222);
    for (int i = 0; i < kSample; ++i) {
      s->sample.emplace_back(static_cast<int>(random() % kClasses),
                             static_cast<int>(random() % kDevicesPerClass));
    }
    sqlite3_stmt* walk = Prepare(db, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
    for (const auto& [c, d] : s->sample) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DevicePath(c, d).c_str(), 0, KEY_ALL_ACCESS, &key) !=
          ERROR_SUCCESS) {
        throw std::runtime_error("open sample key");
      }
      s->sample_handles.push_back(key);
      std::int64_t id = photoweave;
      for (const std::string& name :
           {ClassName(c), std::string("DeviceInstances"), DeviceName(d)}) {
        sqlite3_bind_int64(walk, 1, id);
        BindBlob(walk, 2, FoldedKey(Widen(name)));
        Check(sqlite3_step(walk), db);
        id = sqlite3_column_int64(walk, 0);
        sqlite3_reset(walk);
      }
      s->sample_ids.push_back(id);
    }
    sqlite3_finalize(walk);
    return s;
  }();
  return *store;
}

void BM_LayerReadValue(benchmark::State& state) {
  Store& store = TheStore();
  std::size_t i = 0;
  char16_t buffer[64];
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    DWORD type = 0, bytes = sizeof buffer;
    const LSTATUS status =
        RegQueryValueExW(store.sample_handles[i++ % kSample], u"OSDeviceString", nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer), &bytes);
    if (status != ERROR_SUCCESS) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(buffer);
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_LayerReadValue);

// The same through the 8-bit form, which converts the name in and the text out.
void BM_LayerReadValueA(benchmark::State& state) {
  Store& store = TheStore();
  std::size_t i = 0;
  char buffer[64];
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    DWORD type = 0, bytes = sizeof buffer;
    const LSTATUS status =
        RegQueryValueExA(store.sample_handles[i++ % kSample], "OSDeviceString", nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer), &bytes);
    if (status != ERROR_SUCCESS) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(buffer);
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_LayerReadValueA);

// The value name as the plain form binds it: folded once, for the whole run.
const std::string& FoldedValueName() {
  static const std::string folded = FoldedKey(u"OSDeviceString");
  return folded;
}

// The plain form of a value query: the value row of key `id`, its data copied out.
void ReadInto(benchmark::State& state, sqlite3_stmt* read, std::int64_t id,
              char16_t (&buffer)[64]) {
  sqlite3_bind_int64(read, 1, id);
  const std::string& folded = FoldedValueName();
  sqlite3_bind_blob(read, 2, folded.data(), static_cast<int>(folded.size()), SQLITE_STATIC);
  if (sqlite3_step(read) != SQLITE_ROW) state.SkipWithError("read failed");
  const int bytes = sqlite3_column_bytes(read, 1);
  std::memcpy(buffer, sqlite3_column_blob(read, 1), static_cast<std::size_t>(bytes));
  sqlite3_reset(read);
  benchmark::DoNotOptimize(buffer);
}

void BM_PlainSqliteReadValue(benchmark::State& state) {
  Store& store = TheStore();
  sqlite3_stmt* read =
      Prepare(store.plain, "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
  std::size_t i = 0;
  char16_t buffer[64];
  for (auto _ : state) {
    ReadInto(state, read, store.sample_ids[i++ % kSample], buffer);
  }
  sqlite3_finalize(read);
}
BENCHMARK(BM_PlainSqliteReadValue);

// Opens device key (c, d) by its path, reads its value and closes it.
bool OpenRead(int c, int d, char16_t (&buffer)[64]) {
  UniqueKey key;
  DWORD bytes = sizeof buffer;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, DevicePath(c, d).c_str(), 0, KEY_READ, key.put()) ==
             ERROR_SUCCESS &&
         RegQueryValueExW(key.get(), u"OSDeviceString", nullptr, nullptr,
                          reinterpret_cast<BYTE*>(buffer), &bytes) == ERROR_SUCCESS;
}

// The same for sample key `i`.
void OpenReadClose(benchmark::State& state, const Store& store, std::size_t i,
                   char16_t (&buffer)[64]) {
  const auto& [c, d] = store.sample[i % kSample];
  if (!OpenRead(c, d, buffer)) state.SkipWithError("read failed");
  benchmark::DoNotOptimize(buffer);
}

void BM_LayerOpenReadClose(benchmark::State& state) {
  Store& store = TheStore();
  std::size_t i = 0;
  char16_t buffer[64];
  for (auto _ : state) OpenReadClose(state, store, i++, buffer);
}
BENCHMARK(BM_LayerOpenReadClose);

// The same inside a read snapshot: the open and the query share one read transaction.
void BM_LayerOpenReadCloseInSnapshot(benchmark::State& state) {
  Store& store = TheStore();
  std::size_t i = 0;
  char16_t buffer[64];
  for (auto _ : state) {
    const ReadSnapshot snapshot;
    OpenReadClose(state, store, i++, buffer);
  }
}
BENCHMARK(BM_LayerOpenReadCloseInSnapshot);

void BM_PlainSqliteWalkRead(benchmark::State& state) {
  Store& store = TheStore();
  sqlite3_stmt* root = Prepare(store.plain, "SELECT id FROM keys WHERE parent = 0 AND folded = ?1");
  sqlite3_stmt* walk =
      Prepare(store.plain, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
  sqlite3_stmt* read =
      Prepare(store.plain, "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
  std::size_t i = 0;
  char16_t buffer[64];
  for (auto _ : state) {
    const auto& [c, d] = store.sample[i++ % kSample];
    BindBlob(root, 1, FoldedKey(u"HKEY_LOCAL_MACHINE"));
    sqlite3_step(root);
    std::int64_t id = sqlite3_column_int64(root, 0);
    sqlite3_reset(root);
    for (const std::u16string& name :
         {std::u16string(u"Software"), std::u16string(u"Mfg"), std::u16string(u"Photoweave"),
          Widen(ClassName(c)), std::u16string(u"DeviceInstances"), Widen(DeviceName(d))}) {
      sqlite3_bind_int64(walk, 1, id);
      BindBlob(walk, 2, FoldedKey(name));
      if (sqlite3_step(walk) != SQLITE_ROW) state.SkipWithError("walk failed");
      id = sqlite3_column_int64(walk, 0);
      sqlite3_reset(walk);
    }
    ReadInto(state, read, id, buffer);
  }
  sqlite3_finalize(root);
  sqlite3_finalize(walk);
  sqlite3_finalize(read);
}
BENCHMARK(BM_PlainSqliteWalkRead);

// The system's read of one context value: compose the path, open, query, close, copy to a BSTR.
void BM_GetContextRegValue(benchmark::State& state) {
  Store& store = TheStore();
  std::vector<object::UniqueBstr> ids;
  for (const auto& [c, d] : store.sample) ids.push_back(object::UniqueBstr::From(ContextID(c, d)));
  std::size_t i = 0;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    BSTR text = nullptr;
    if (GetContextRegValue(ids[i++ % kSample].get(), QXKVO_RegPathInstanceID, nullptr,
                           u"OSDeviceString", &text) != S_OK) {
      state.SkipWithError("GetContextRegValue failed");
    }
    SysFreeString(text);
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_GetContextRegValue);

// The writes overwrite values that are there already (each is written once before the timing),
// the layer's and the plain form's alike: a first write also adds index entries. Each write
// stores other text than the value holds, as a real one does: SQLite leaves a page that an
// update would give the same bytes unwritten.
void BM_LayerWriteValue(benchmark::State& state) {
  Store& store = TheStore();
  char16_t text[] = u"usb:written";
  const auto write = [&](std::size_t i) {
    text[10] = static_cast<char16_t>(u'a' + i % 26);
    return RegSetValueExW(store.sample_handles[i % kSample], u"SerialNumber", 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text), sizeof text) == ERROR_SUCCESS;
  };
  for (std::size_t i = 0; i < kSample; ++i) write(i);
  std::size_t i = 0;
  for (auto _ : state) {
    if (!write(i++)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_LayerWriteValue);

// The upsert a hand-written user would write (it also moves the table's AUTOINCREMENT sequence
// on, one more page per commit).
constexpr const char* kPlainUpsert =
    "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data";

// The plain form of a value write, each in a transaction of its own: `sql` takes the key id as
// ?1, the name as ?2, its folded form as ?3, the type as ?4 and the data as ?5. Before the timing
// every value is written once by the upsert, so that each row is there.
void PlainWrites(benchmark::State& state, const char* sql) {
  Store& store = TheStore();
  sqlite3* db = store.plain;
  sqlite3_stmt* begin = Prepare(db, "BEGIN IMMEDIATE");
  sqlite3_stmt* commit = Prepare(db, "COMMIT");
  sqlite3_stmt* upsert = Prepare(db, kPlainUpsert);
  sqlite3_stmt* timed = Prepare(db, sql);
  std::u16string text(u"usb:written\0", 12);
  const std::u16string name = u"SerialNumber2";
  const std::string folded = FoldedKey(name);
  const auto write = [&](sqlite3_stmt* put, std::size_t i) {
    text[10] = static_cast<char16_t>(u'a' + i % 26);
    sqlite3_step(begin);
    sqlite3_reset(begin);
    sqlite3_bind_int64(put, 1, store.sample_ids[i % kSample]);
    sqlite3_bind_blob(put, 2, name.data(), static_cast<int>(name.size() * 2), SQLITE_STATIC);
    sqlite3_bind_blob(put, 3, folded.data(), static_cast<int>(folded.size()), SQLITE_STATIC);
    sqlite3_bind_int64(put, 4, 1);
    sqlite3_bind_blob(put, 5, text.data(), static_cast<int>(text.size() * 2), SQLITE_STATIC);
    const bool done = sqlite3_step(put) == SQLITE_DONE && sqlite3_changes(db) == 1;
    sqlite3_reset(put);
    const bool committed = sqlite3_step(commit) == SQLITE_DONE;
    sqlite3_reset(commit);
    return done && committed;
  };
  for (std::size_t i = 0; i < kSample; ++i) {
    if (!write(upsert, i)) state.SkipWithError("write failed");
  }
  std::size_t i = 0;
  for (auto _ : state) {
    if (!write(timed, i++)) state.SkipWithError("write failed");
  }
  for (sqlite3_stmt* statement : {begin, commit, upsert, timed}) sqlite3_finalize(statement);
}

void BM_PlainSqliteWriteValue(benchmark::State& state) { PlainWrites(state, kPlainUpsert); }
BENCHMARK(BM_PlainSqliteWriteValue);

// The leanest overwrite: the row updated in place, nothing else written.
void BM_PlainSqliteUpdateValue(benchmark::State& state) {
  PlainWrites(state, "UPDATE vals SET type = ?4, data = ?5 WHERE key = ?1 AND folded = ?3");
}
BENCHMARK(BM_PlainSqliteUpdateValue);

// Reads on several threads at once, each from its own place in the sample; items per second
// is the total rate of all threads.
void BM_LayerReadValueThreads(benchmark::State& state) {
  Store& store = TheStore();
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * 997;
  char16_t buffer[64];
  for (auto _ : state) {
    DWORD bytes = sizeof buffer;
    if (RegQueryValueExW(store.sample_handles[i++ % kSample], u"OSDeviceString", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS) {
      state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_LayerReadValueThreads)->ThreadRange(1, 8)->UseRealTime();

// The same with reads that memory does not answer: the first value of a key by enumeration,
// which always reads the store (a statement in a read transaction of its own).
void BM_LayerEnumValueThreads(benchmark::State& state) {
  Store& store = TheStore();
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * 997;
  char16_t name[64];
  char16_t buffer[64];
  for (auto _ : state) {
    DWORD name_chars = 64, bytes = sizeof buffer;
    if (RegEnumValueW(store.sample_handles[i++ % kSample], 0, name, &name_chars, nullptr, nullptr,
                      reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS) {
      state.SkipWithError("enumeration failed");
    }
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_LayerEnumValueThreads)->ThreadRange(1, 8)->UseRealTime();

// A value write, then the key opened by its path and read: a write drops only the entry it
// changes, so the open after it is still answered from memory.
void BM_LayerWriteThenOpen(benchmark::State& state) {
  Store& store = TheStore();
  std::size_t i = 0;
  char16_t buffer[64];
  const char16_t text[] = u"usb:written";
  for (auto _ : state) {
    if (RegSetValueExW(store.sample_handles[i % kSample], u"SerialNumber", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(text), sizeof text) != ERROR_SUCCESS) {
      state.SkipWithError("write failed");
    }
    OpenReadClose(state, store, i++, buffer);
  }
}
BENCHMARK(BM_LayerWriteThenOpen);

// Another process that sets OSDeviceString of a sample key when asked through a pipe, and
// answers once the write has returned.
class OtherWriter {
 public:
  explicit OtherWriter(const Store& store) {
    int ask[2], done[2];
    if (::pipe(ask) != 0 || ::pipe(done) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(ask[1]);
      ::close(done[0]);
      std::uint32_t index = 0;
      std::uint32_t round = 0;
      while (::read(ask[0], &index, sizeof index) == sizeof index) {
        const std::u16string text = u"usb:other:" + Widen(std::to_string(++round));
        const LSTATUS status = RegSetValueExW(
            store.sample_handles[index % kSample], u"OSDeviceString", 0, REG_SZ,
            reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>((text.size() + 1) * 2));
        if (::write(done[1], &status, sizeof status) != sizeof status) break;
      }
      ::_exit(0);
    }
    ::close(ask[0]);
    ::close(done[1]);
    ask_ = ask[1];
    done_ = done[0];
  }
  ~OtherWriter() {
    ::close(ask_);
    ::close(done_);
    ::waitpid(pid_, nullptr, 0);
  }
  OtherWriter(const OtherWriter&) = delete;
  OtherWriter& operator=(const OtherWriter&) = delete;

  bool Write(std::uint32_t index) {
    LSTATUS status = 1;
    return ::write(ask_, &index, sizeof index) == sizeof index &&
           ::read(done_, &status, sizeof status) == sizeof status && status == ERROR_SUCCESS;
  }

 private:
  pid_t pid_ = -1;
  int ask_ = -1;
  int done_ = -1;
};

// The first read of a value after another process wrote it: the read that must see the write.
// Only the read is timed.
template <typename Read>
void ReadAfterOtherWrite(benchmark::State& state, Read&& read) {
  Store& store = TheStore();
  OtherWriter writer(store);
  std::uint32_t i = 0;
  char16_t buffer[64];
  for (auto _ : state) {
    const std::uint32_t index = i++;
    if (!writer.Write(index)) state.SkipWithError("the other process's write failed");
    const auto start = std::chrono::steady_clock::now();
    if (!read(store, index % kSample, buffer)) state.SkipWithError("read failed");
    const auto took = std::chrono::steady_clock::now() - start;
    if (buffer[4] != u'o') state.SkipWithError("the read did not see the write");
    state.SetIterationTime(std::chrono::duration<double>(took).count());
  }
}

void BM_LayerReadAfterOtherProcessWrite(benchmark::State& state) {
  ReadAfterOtherWrite(state, [](Store& store, std::size_t index, char16_t(&buffer)[64]) {
    DWORD bytes = sizeof buffer;
    return RegQueryValueExW(store.sample_handles[index], u"OSDeviceString", nullptr, nullptr,
                            reinterpret_cast<BYTE*>(buffer), &bytes) == ERROR_SUCCESS;
  });
}
BENCHMARK(BM_LayerReadAfterOtherProcessWrite)->UseManualTime();

void BM_PlainSqliteReadAfterOtherProcessWrite(benchmark::State& state) {
  static sqlite3_stmt* read =
      Prepare(TheStore().plain, "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
  ReadAfterOtherWrite(state, [](Store& store, std::size_t index, char16_t(&buffer)[64]) {
    sqlite3_bind_int64(read, 1, store.sample_ids[index]);
    const std::string& folded = FoldedValueName();
    sqlite3_bind_blob(read, 2, folded.data(), static_cast<int>(folded.size()), SQLITE_STATIC);
    const bool found = sqlite3_step(read) == SQLITE_ROW;
    if (found) {
      std::memcpy(buffer, sqlite3_column_blob(read, 1),
                  std::min<std::size_t>(sizeof buffer, sqlite3_column_bytes(read, 1)));
    }
    sqlite3_reset(read);
    return found;
  });
}
BENCHMARK(BM_PlainSqliteReadAfterOtherProcessWrite)->UseManualTime();

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A store of 1,000,000 device keys, each opened by its path and read once: the cache keeps to
// its bound. Runs last, in a store of its own.
void BM_CacheOnAMillionKeys(benchmark::State& state) {
  constexpr int kMillionClasses = 1000;
  for (auto _ : state) {
    const test_support::TemporaryDirectory directory("ctxmgr-bench-million");
    UseStateDirectory(directory.path());
    sqlite3_close(LoadDevices(kMillionClasses));
    ReadCache& cache = Database::Machine().cache();
    const std::size_t resident_before = ResidentBytes();
    std::size_t largest_bytes = 0, largest_entries = 0;
    char16_t buffer[64];
    for (int c = 0; c < kMillionClasses; ++c) {
      for (int d = 0; d < kDevicesPerClass; ++d) {
        if (!OpenRead(c, d, buffer)) state.SkipWithError("read failed");
      }
      largest_bytes = std::max(largest_bytes, cache.ByteCount());
      largest_entries = std::max(largest_entries, cache.EntryCount());
    }
    state.counters["cache_cap_MiB"] = static_cast<double>(ReadCache::kMaxBytes) / (1 << 20);
    state.counters["cache_largest_MiB"] = static_cast<double>(largest_bytes) / (1 << 20);
    state.counters["cache_largest_entries"] = static_cast<double>(largest_entries);
    struct stat file {};
    ::stat(MachineDatabasePath().c_str(), &file);
    state.counters["database_file_MiB"] = static_cast<double>(file.st_size) / (1 << 20);
    state.counters["resident_growth_MiB"] =
        (static_cast<double>(ResidentBytes()) - static_cast<double>(resident_before)) / (1 << 20);
    if (largest_bytes > ReadCache::kMaxBytes) state.SkipWithError("the cache passed its cap");
    UseStateDirectory(StoreDirectory().path());
  }
}
BENCHMARK(BM_CacheOnAMillionKeys)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace ctxmgr::registry
