/*
 * These tests drive the registry through its public calls on a temporary store, then check the
 * result in the SQLite file itself. Two helpers open that file with plain SQLite connections of
 * their own, so what they report owes nothing to this process's Database or its cache. The same
 * side door prepares states the registry calls would not make, such as a foreign schema version or
 * a loop among the keys. The last test instead puts several threads on one key and checks only
 * through the registry.
 */
#include "platform/registry/internal/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/internal/schema.h"
#include "platform/registry/internal/store_damage.h"
#include "platform/registry/internal/transaction.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::registry {
namespace {

using DatabaseTest = TemporaryStore;

// Gives -1 when the file cannot be opened or read. The read-only open never creates a missing
// file, so asking for the version leaves no store behind.
int UserVersion(const std::string& path) {
  sqlite3* db = nullptr;
  int version = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      version = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  // Needed after a failed open too: SQLite usually hands back a handle even then.
  sqlite3_close(db);
  return version;
}

// Steps once and gives the first column of the first row, or -1 if there is none. One step is
// enough for an UPDATE with RETURNING, since SQLite makes all the changes before it returns the
// first row.
std::int64_t ExecuteForNumber(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::int64_t number = -1;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    // The registry's own connection may still hold the file, so wait up to 5000 ms for a lock.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      if (sqlite3_step(statement) == SQLITE_ROW) number = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return number;
}

TEST_F(DatabaseTest, AStoreOfANewerSchemaIsLeftUntouched) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(MachineDatabase().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(
          db,
          "CREATE TABLE future(x); PRAGMA user_version = 99; PRAGMA application_id = 1129601106",
          nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  UniqueKey key;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Mfg", 0, nullptr, 0, KEY_WRITE, nullptr,
                            key.put(), nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, key.put()),
            ERROR_ACCESS_DENIED);
  // Still 99: neither the refused write nor the refused read migrated the file.
  EXPECT_EQ(UserVersion(MachineDatabase()), 99);
}

TEST_F(DatabaseTest, ANewStoreIsVersionedMarkedAndItsOwnersAlone) {
  Create(u"Software\\Mfg");
  EXPECT_EQ(UserVersion(MachineDatabase()), kSchemaVersion);
  EXPECT_EQ(ExecuteForNumber(MachineDatabase(), "PRAGMA application_id"), kStoreApplicationId);
  UniqueKey user;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software", 0, nullptr, 0, KEY_READ, nullptr,
                            user.put(), nullptr),
            ERROR_SUCCESS);
  struct stat machine {
  }, own{};
  ASSERT_EQ(::stat(MachineDatabase().c_str(), &machine), 0);
  ASSERT_EQ(::stat(UserDatabasePath().c_str(), &own), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(machine.st_mode & 0777, 0600u);
  EXPECT_EQ(own.st_mode & 0777, 0600u);
}

TEST_F(DatabaseTest, ADamagedStoreWithALoopInItsTreeNeitherHangsNorLosesTheKeysAbove) {
  UniqueKey loop = Create(u"Software\\Loop");
  Create(u"Software\\Loop\\Child");
  const std::string software =
      "(SELECT id FROM keys WHERE name = CAST(X'53006F00660074007700610072006500' AS BLOB))";
  const std::string child =
      "(SELECT id FROM keys WHERE name = CAST(X'4300680069006C006400' AS BLOB))";
  // Software becomes a child of its own grandchild.
  ASSERT_EQ(ExecuteForNumber(MachineDatabase(), "UPDATE keys SET parent = " + child +
                                                    " WHERE id = " + software + " RETURNING id"),
            ExecuteForNumber(MachineDatabase(), "SELECT " + software));
  // The null subkey deletes what lies below Loop. Going down from there now leads to Child,
  // Software and back to Loop, so a walk that trusted the parent links would never end, or would
  // take Software with it.
  EXPECT_EQ(RegDeleteTreeW(loop.get(), nullptr), ERROR_SUCCESS);
  EXPECT_EQ(ExecuteForNumber(MachineDatabase(), "SELECT count(*) FROM keys WHERE id = " + software),
            1);
}

TEST_F(DatabaseTest, ThreadsShareTheStoreSafely) {
  constexpr int kThreads = 4;
  constexpr int kWritesEach = 300;
  UniqueKey key = Create(u"Software\\Threads");
  std::vector<std::thread> threads;
  // One counter for each thread, so no lock is needed; they are read only after the joins.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWritesEach; ++i) {
        // Each thread opens its own handle too, so the handle table is exercised as well.
        UniqueKey own;
        // Distinct for each thread and step: thread 0 writes t0_a at i = 0, t0_az at i = 26 and
        // t0_bz at i = 27.
        std::u16string name = u"t";
        name += static_cast<char16_t>(u'0' + t);
        name += u'_';
        name += static_cast<char16_t>(u'a' + i % 26);
        name.append(i / 26, u'z');
        const DWORD data = static_cast<DWORD>(i);
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Threads", 0, KEY_ALL_ACCESS, own.put()) !=
                ERROR_SUCCESS ||
            RegSetValueExW(own.get(), name.c_str(), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&data), 4) != ERROR_SUCCESS) {
          ++failures[t];
        }
        // Reads through the handle all threads share what was just written through this thread's
        // own.
        DWORD back = 0, bytes = 4;
        if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&back), &bytes) != ERROR_SUCCESS ||
            back != data) {
          ++failures[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &values, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // 4 * 300 = 1200 distinct names, so a lost write would show as a smaller count.
  EXPECT_EQ(values, static_cast<DWORD>(kThreads * kWritesEach));
}

}  // namespace
}  // namespace ctxmgr::registry
