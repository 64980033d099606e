// Damage is never taken for an empty store: each damaged or foreign store file is refused with
// ERROR_BADDB naming the file, and every file of the store is left byte for byte as it was.
#include "platform/registry/internal/store_damage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/registry/internal/database.h"
#include "platform/registry/internal/schema.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_files_for_test.h"
#include "platform/registry/store_problem.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::registry {
namespace {

constexpr int kPageSize = 4096;

// The stream is a temporary, so the file is flushed and closed when the statement ends. Old
// content is replaced, and empty bytes leave an empty file.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Works on the file with plain SQLite, past the registry code. A file that does not exist is
// created, which the cases with a foreign database rely on.
void RunSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class StoreDamageTest : public TemporaryStore {
 protected:
  // A store of many keys, over many pages; with `keep_log` the log of its last writes, taken
  // while the store was open, is handed back, else the store is closed and at rest.
  std::string MakeStore(bool keep_log) {
    {
      UniqueKey key = Create(u"Software\\Damage");
      for (int index = 0; index < 300; ++index) {
        // A letter plus one x for each full round of 26 keeps the 300 names distinct: index 0
        // gives KeyA, 26 gives KeyAx and 299 gives KeyN with 11 x.
        const std::u16string name = u"Key" + std::u16string(1, u'A' + index % 26) +
                                    std::u16string(static_cast<std::size_t>(index / 26), u'x');
        UniqueKey child;
        EXPECT_EQ(RegCreateKeyExW(key.get(), name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  child.put(), nullptr),
                  ERROR_SUCCESS);
      }
    }
    // Has to be read before Forget: the key handles are closed by now but the database is still
    // open, and closing it removes the log, as the check below confirms.
    const std::string log = keep_log ? FileBytes(MachineDatabase() + "-wal") : std::string();
    Database::Forget(MachineDatabase());
    EXPECT_FALSE(std::filesystem::exists(MachineDatabase() + "-wal")) << "closed at rest";
    return log;
  }
};

// One way to damage a store. It takes the base fixture because the parameterized fixture below
// needs this type as its parameter and is not defined yet.
struct DamageCase {
  const char* name;
  std::function<void(StoreDamageTest&, const std::string& database)> make;
};

class DamagedStoreTest : public StoreDamageTest, public ::testing::WithParamInterface<DamageCase> {
 public:
  // Makes the protected MakeStore reachable for the case functions, which are not members of the
  // fixture.
  std::string Store(bool keep_log) { return MakeStore(keep_log); }
};

const DamageCase kDamageCases[] = {
    {"EmptyDatabaseBesideItsLog",
     [](StoreDamageTest& test, const std::string& database) {
       // The cast holds because the cases are run only from the TEST_P body, which passes a
       // DamagedStoreTest.
       const std::string log = static_cast<DamagedStoreTest&>(test).Store(true);
       // With an empty log there would be no lost writes to notice, and the case would prove
       // nothing.
       ASSERT_GT(log.size(), 0u);
       WriteFile(database, "");
       WriteFile(database + "-wal", log);
     }},
    {"LogWithoutItsDatabase",
     [](StoreDamageTest& test, const std::string& database) {
       const std::string log = static_cast<DamagedStoreTest&>(test).Store(true);
       ::unlink(database.c_str());
       // The log is put back after the store was closed, so it lies there with no database beside
       // it.
       WriteFile(database + "-wal", log);
     }},
    {"DatabaseCutToFewerPagesThanItsHeaderCounts",
     [](StoreDamageTest& test, const std::string& database) {
       static_cast<DamagedStoreTest&>(test).Store(false);
       const auto size = std::filesystem::file_size(database);
       ASSERT_GT(size, 4u * kPageSize);
       // The integer divisions keep half the pages, rounded down to whole ones: 21 pages become
       // 10. More than 4 pages to begin with means at least 2 remain, so the header on the first
       // page survives and still gives the old count.
       std::filesystem::resize_file(database, size / kPageSize / 2 * kPageSize);
     }},
    {"DatabaseCutInsideAPage",
     [](StoreDamageTest& test, const std::string& database) {
       static_cast<DamagedStoreTest&>(test).Store(false);
       // The size is no longer a multiple of the page size, unlike in the case above.
       std::filesystem::resize_file(database, std::filesystem::file_size(database) - 100);
     }},
    {"AnotherProgramsDatabase",
     [](StoreDamageTest&, const std::string& database) {
       RunSql(database, "CREATE TABLE photos(name TEXT); INSERT INTO photos VALUES('a')");
     }},
    {"AnotherProgramsDatabaseWithItsOwnId",
     [](StoreDamageTest&, const std::string& database) {
       // The tables bear the store's own names, so only the foreign id tells this database apart.
       RunSql(database, "PRAGMA application_id = 42; CREATE TABLE keys(x); CREATE TABLE vals(y)");
     }},
    {"AnotherProgramsDatabaseInLogMode",
     [](StoreDamageTest&, const std::string& database) {
       // Has a keys table, version 1 and no id, much like a store from before ids were written,
       // but it lacks the vals table.
       RunSql(database, "PRAGMA journal_mode = WAL; CREATE TABLE keys(x); PRAGMA user_version = 1");
     }},
    {"NoDatabaseAtAll",
     [](StoreDamageTest&, const std::string& database) {
       WriteFile(database, std::string(3 * kPageSize, 'x'));
     }},
    {"JunkPages",
     [](StoreDamageTest& test, const std::string& database) {
       static_cast<DamagedStoreTest&>(test).Store(false);
       std::string bytes = FileBytes(database);
       // The fixed seed gives the same junk on every run, so a failure can be repeated.
       std::mt19937 random(9);
       // Starts at the second page: the header stays intact, and the damage lies only in the pages
       // behind it.
       for (std::size_t at = kPageSize; at < bytes.size(); ++at) {
         bytes[at] = static_cast<char>(random());
       }
       WriteFile(database, bytes);
     }},
};

TEST_P(DamagedStoreTest, IsRefusedWith1009AndEveryFileStaysAsItWas) {
  GetParam().make(*this, MachineDatabase());
  // Taken after the damage is done and before the first registry call, so any difference later
  // comes from those calls.
  const auto before = FilesUnder(directory());
  // Ensures that the problem checked below was recorded by this create and not left by an earlier
  // test.
  ClearStoreProblem();
  UniqueKey key;
  // Creating is the call that may make a new store, so it is the one that could mistake damage for
  // an empty place. The open further down must be refused just the same.
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Damage\\New", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
            ERROR_BADDB);
  EXPECT_EQ(LastStoreProblem().kind, StoreProblem::Kind::kDamaged);
  EXPECT_EQ(LastStoreProblem().file, MachineDatabase());
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Damage", 0, KEY_READ, key.put()),
            ERROR_BADDB);
  Database::Forget(MachineDatabase());  // whatever this process opened is closed again
  EXPECT_EQ(FilesUnder(directory()), before);
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedStoreTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(StoreDamageTest, AStoreWrittenBeforeItsIdIsTakenAndMarked) {
  MakeStore(false);
  // As the first version wrote it: no id, schema 1 (no value write times).
  RunSql(
      MachineDatabase(),
      "PRAGMA application_id = 0; ALTER TABLE vals DROP COLUMN written; PRAGMA user_version = 1");
  // Opening for reading is enough to have the old store marked and brought up to date; nothing is
  // written through the key.
  UniqueKey key;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Damage", 0, KEY_READ, key.put()),
            ERROR_SUCCESS);
  // The handle is given up before Forget, so that the file is at rest when plain SQLite looks at
  // it.
  key.reset();
  Database::Forget(MachineDatabase());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(MachineDatabase().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(statement, 0), kStoreApplicationId);
  // Finalized before the variable is used for the next query; a statement left open would also
  // make sqlite3_close refuse to close the connection.
  sqlite3_finalize(statement);
  // And brought to the current schema.
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(statement, 0), kSchemaVersion);
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

// A lone side file without a database is enough to refuse the create: it hints at a store that
// lost its main file, and a new one must not take its place.
TEST_F(StoreDamageTest, AStoreIsCreatedOnlyWhereNoneOfItsFilesExist) {
  WriteFile(MachineDatabase() + "-shm", std::string(32768, '\0'));
  const auto before = FilesUnder(directory());
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, UniqueKey().put(), nullptr),
            ERROR_BADDB);
  // Shows that no database was created and that the side file was neither changed nor removed.
  EXPECT_EQ(FilesUnder(directory()), before);
}

}  // namespace
}  // namespace ctxmgr::registry
