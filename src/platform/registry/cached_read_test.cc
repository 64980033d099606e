// Reads answered from the cache are exact: a reader never sees a value older than one a writer
// (another process, another thread) had reported committed before the read began, and a writer
// killed right after its commit leaves no reader with the value before it. So are the reads that
// memory does not answer, which each thread makes on a connection of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/internal/database.h"
#include "platform/registry/read_snapshot.h"
#include "platform/registry/reader_process_for_test.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::registry {
namespace {

constexpr int kRounds = 10000;
constexpr const char16_t* kPath = u"Software\\Exact";
constexpr const char16_t* kName = u"Counter";

// A counter shared with a child process: what the writer has seen committed.
class SharedCounter {
 public:
  SharedCounter()
      : page_(::mmap(nullptr, sizeof(std::atomic<std::int64_t>), PROT_READ | PROT_WRITE,
                     MAP_SHARED | MAP_ANONYMOUS, -1, 0)) {
    if (page_ == MAP_FAILED) page_ = nullptr;
    if (page_ != nullptr) new (page_) std::atomic<std::int64_t>(0);
  }
  ~SharedCounter() {
    if (page_ != nullptr) ::munmap(page_, sizeof(std::atomic<std::int64_t>));
  }
  SharedCounter(const SharedCounter&) = delete;
  SharedCounter& operator=(const SharedCounter&) = delete;

  bool usable() const { return page_ != nullptr; }
  std::atomic<std::int64_t>& value() { return *static_cast<std::atomic<std::int64_t>*>(page_); }

 private:
  void* page_;
};

bool WriteCounter(HKEY key, std::int64_t value) {
  return RegSetValueExW(key, kName, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value) == ERROR_SUCCESS;
}

// -1 when the read failed.
std::int64_t ReadCounter(HKEY key) {
  std::int64_t value = 0;
  DWORD bytes = sizeof value;
  if (RegQueryValueExW(key, kName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &bytes) !=
      ERROR_SUCCESS) {
    return -1;
  }
  return value;
}

// The same read as a context read makes it: open by path, query, close, in a read snapshot.
std::int64_t ReadCounterByPath() {
  const ReadSnapshot snapshot;
  UniqueKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return -1;
  return ReadCounter(key.get());
}

// The same by enumeration, which memory never answers: each thread reads on its own reader.
std::int64_t ReadCounterByEnumeration(HKEY key) {
  char16_t name[16];
  DWORD name_chars = 16;
  std::int64_t value = 0;
  DWORD bytes = sizeof value;
  if (RegEnumValueW(key, 0, name, &name_chars, nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                    &bytes) != ERROR_SUCCESS) {
    return -1;
  }
  return value;
}

// How a reader reads: by handle; by handle, by path in a snapshot and by enumeration in turn; or
// by enumeration alone.
enum class ReadBy { kHandle, kEveryWay, kEnumeration };

std::int64_t ReadCounterBy(HKEY key, ReadBy way, int round) {
  if (way == ReadBy::kEnumeration) return ReadCounterByEnumeration(key);
  if (way == ReadBy::kHandle) return ReadCounter(key);
  switch (round % 3) {
    case 1:
      return ReadCounterByPath();
    case 2:
      return ReadCounterByEnumeration(key);
    default:
      return ReadCounter(key);
  }
}

// Writes 1..rounds, publishing each value once its write has returned.
void WriteRounds(HKEY key, std::atomic<std::int64_t>& committed, int rounds) {
  for (std::int64_t i = 1; i <= rounds; ++i) {
    if (!WriteCounter(key, i)) return;
    committed.store(i, std::memory_order_release);
  }
}

// In a child: opens the key for writing and writes `rounds` values (see WriteRounds).
[[noreturn]] void WriteInChild(std::atomic<std::int64_t>& committed, int rounds) {
  UniqueKey own;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, KEY_WRITE, own.put()) != ERROR_SUCCESS) {
    ::_exit(2);
  }
  WriteRounds(own.get(), committed, rounds);
  ::_exit(committed.load() == rounds ? 0 : 1);
}

// Reads until the writer is done (and at least kRounds times), each time checking the value
// against what was committed before the read began. Gives the number of stale or failed reads.
int ReadRounds(HKEY key, std::atomic<std::int64_t>& committed, ReadBy way) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int wrong = 0;
  for (int round = 0; round < kRounds || committed.load() < kRounds; ++round) {
    const std::int64_t before = committed.load(std::memory_order_acquire);
    const std::int64_t seen = ReadCounterBy(key, way, round);
    if (seen < before) ++wrong;
    // A writer that stopped short never reaches kRounds.
    if (round % 1024 == 0 && std::chrono::steady_clock::now() > give_up) return wrong + 1;
  }
  return wrong;
}

class CachedReadTest : public TemporaryStore {
 protected:
  void SetUp() override {
    TemporaryStore::SetUp();
    key_ = Create(kPath);
    ASSERT_TRUE(WriteCounter(key_.get(), 0));
    ASSERT_EQ(ReadCounter(key_.get()), 0);
    // The reads below are the cache's: the store's WAL index is watched.
    ASSERT_TRUE(Database::Machine().watch().attached());
  }

  UniqueKey key_;
};

TEST_F(CachedReadTest, AReaderNeverSeesLessThanAnotherProcessCommittedBeforeTheRead) {
  SharedCounter committed;
  ASSERT_TRUE(committed.usable());
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) WriteInChild(committed.value(), kRounds);
  EXPECT_EQ(ReadRounds(key_.get(), committed.value(), ReadBy::kEveryWay), 0);
  EXPECT_EQ(ExitCodeOf(writer), 0);
  EXPECT_EQ(ReadCounter(key_.get()), kRounds);
  EXPECT_EQ(ReadCounterByPath(), kRounds);
}

TEST_F(CachedReadTest, AReaderThreadNeverSeesLessThanAnotherThreadCommittedBeforeTheRead) {
  std::atomic<std::int64_t> committed{0};
  constexpr int kReaders = 3;
  std::vector<int> wrong(kReaders, 0);
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&, r] {
      wrong[r] =
          ReadRounds(key_.get(), committed, r % 2 == 0 ? ReadBy::kEveryWay : ReadBy::kHandle);
    });
  }
  WriteRounds(key_.get(), committed, kRounds);
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(wrong, std::vector<int>(kReaders, 0));
  EXPECT_EQ(ReadCounter(key_.get()), kRounds);
}

TEST_F(CachedReadTest, ReadsOnEachThreadsOwnConnectionNeverSeeLessThanACommitBeforeThem) {
  std::atomic<std::int64_t> committed{0};
  constexpr int kReaders = 3;
  std::vector<int> wrong(kReaders, 0);
  std::vector<int> on_own_connection(kReaders, 0);
  const std::size_t readers_before = Database::Machine().ReaderCount();
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&, r] {
      wrong[r] = ReadRounds(key_.get(), committed, ReadBy::kEnumeration);
      const Database* reader = Database::Machine().ReaderOnThread();
      on_own_connection[r] = reader != nullptr && reader->connected() ? 1 : 0;
    });
  }
  WriteRounds(key_.get(), committed, kRounds);
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(wrong, std::vector<int>(kReaders, 0));
  EXPECT_EQ(on_own_connection, std::vector<int>(kReaders, 1));
  // A thread's reader closes with the thread.
  EXPECT_EQ(Database::Machine().ReaderCount(), readers_before);
  EXPECT_EQ(ReadCounterByEnumeration(key_.get()), kRounds);
}

// The value as a connection of its own finds it in the file.
std::int64_t CounterInFile(const std::string& path) {
  sqlite3* db = nullptr;
  std::int64_t value = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT data FROM vals WHERE name = ?1", -1, &read, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_blob(read, 1, kName, 14, SQLITE_STATIC);
      if (sqlite3_step(read) == SQLITE_ROW && sqlite3_column_bytes(read, 0) == 8) {
        std::memcpy(&value, sqlite3_column_blob(read, 0), sizeof value);
      }
    }
    sqlite3_finalize(read);
  }
  sqlite3_close(db);
  return value;
}

// A reader opens only the file the database's connection has open: once a copy of the store
// has taken its name, a thread's reads run on that connection, on the file it opened, and never
// see the copy's older value.
TEST_F(CachedReadTest, AThreadGetsNoReaderOfACopyThatReplacedTheStore) {
  ASSERT_TRUE(WriteCounter(key_.get(), 7));
  const std::string copy = directory() + "/copy.db";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(MachineDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const std::string vacuum = "VACUUM INTO '" + copy + "'";
    const int copied = sqlite3_exec(db, vacuum.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(copied, SQLITE_OK);
  }
  ASSERT_TRUE(WriteCounter(key_.get(), 8));
  ASSERT_EQ(::chmod(copy.c_str(), 0600), 0);
  ASSERT_EQ(::rename(copy.c_str(), MachineDatabase().c_str()), 0);
  std::int64_t seen = -1;
  bool own_connection = true;
  std::thread([&] {
    seen = ReadCounterByEnumeration(key_.get());
    const Database* reader = Database::Machine().ReaderOnThread();
    own_connection = reader != nullptr && reader->connected();
  }).join();
  EXPECT_EQ(seen, 8);
  EXPECT_FALSE(own_connection);
}

TEST_F(CachedReadTest, AWriterKilledRightAfterItsCommitLeavesNoReaderWithTheValueBefore) {
  // The writer dies by SIGKILL at once after its commit returned, so nothing of its own runs
  // after the commit; the reader had the value before it in its cache.
  for (std::int64_t round = 1; round <= 20; ++round) {
    ASSERT_EQ(ReadCounter(key_.get()), round - 1);
    ASSERT_EQ(ReadCounterByPath(), round - 1);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      UniqueKey own;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, KEY_WRITE, own.put()) == ERROR_SUCCESS &&
          WriteCounter(own.get(), round)) {
        ::kill(::getpid(), SIGKILL);
      }
      ::_exit(1);
    }
    ASSERT_EQ(ExitCodeOf(writer), 128 + SIGKILL);
    EXPECT_EQ(ReadCounter(key_.get()), round) << round;
    EXPECT_EQ(ReadCounterByPath(), round) << round;
    EXPECT_EQ(ReadCounterByEnumeration(key_.get()), round) << round;
  }
  // And a writer killed at any moment of a run of writes: the reader has what the file has.
  SharedCounter committed;
  ASSERT_TRUE(committed.usable());
  for (int round = 0; round < 10; ++round) {
    committed.value().store(0);  // each writer counts from 1 again
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) WriteInChild(committed.value(), 1 << 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 3 * round));
    ::kill(writer, SIGKILL);
    ASSERT_EQ(ExitCodeOf(writer), 128 + SIGKILL);
    const std::int64_t seen = ReadCounter(key_.get());
    EXPECT_GE(seen, committed.value().load()) << round;
    EXPECT_EQ(seen, CounterInFile(MachineDatabase())) << round;
    EXPECT_EQ(ReadCounterByPath(), seen) << round;
  }
}

}  // namespace
}  // namespace ctxmgr::registry
