/*
 * Puts the machine database into a known bad or good state, opens a key through the registry
 * layer, then compares both the status and the StoreProblem noted on this thread. The note
 * outlives the call that made it, so each test calls ClearStoreProblem() after its setup and just
 * before the call under test.
 */
#include "platform/registry/store_problem.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>
#include <thread>

#include "platform/registry/internal/schema.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_location.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::registry {
namespace {

using StoreProblemTest = TemporaryStore;
using Kind = StoreProblem::Kind;

LSTATUS OpenMachineKey(const char16_t* path) {
  UniqueKey key;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.put());
}

TEST_F(StoreProblemTest, ANewerSchemaNamesTheFileAndBothVersions) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(MachineDatabase().c_str(), &db), SQLITE_OK);
  // The version is set through SQLite directly, before the registry layer opens the file, so the
  // layer meets it on first open.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 7; PRAGMA application_id = 1129601106", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ClearStoreProblem();
  EXPECT_EQ(OpenMachineKey(u"Software"), ERROR_ACCESS_DENIED);
  // Equality covers the members not listed too, so detail must be empty and owner 0.
  EXPECT_EQ(LastStoreProblem(),
            (StoreProblem{Kind::kNewerSchema, MachineDatabase(), 7, kSchemaVersion}));
}

TEST_F(StoreProblemTest, AFileThatIsNoDatabaseIsNamedAsDamaged) {
  // The temporary stream closes at the end of this statement, so all 4096 bytes are written before
  // the open.
  std::ofstream(MachineDatabase()) << std::string(4096, 'x');
  ClearStoreProblem();
  EXPECT_EQ(OpenMachineKey(u"Software"), ERROR_BADDB);
  EXPECT_EQ(LastStoreProblem().kind, Kind::kDamaged);
  EXPECT_EQ(LastStoreProblem().file, MachineDatabase());
}

TEST_F(StoreProblemTest, AStoreThatCannotBeCreatedIsNamedAsMissing) {
  // A directory below a regular file can never be made, whoever the caller is.
  std::ofstream(directory() + "/file") << "x";
  UseStateDirectory(directory() + "/file/store");
  ClearStoreProblem();
  EXPECT_EQ(OpenMachineKey(u"Software\\Mfg"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(LastStoreProblem(),
            (StoreProblem{Kind::kMissing, directory() + "/file/store/machine.db"}));
  // Points the layer back at the fixture's own directory.
  UseStateDirectory(directory());
}

TEST_F(StoreProblemTest, AHealthyStoreNotesNothingAndTheNoteIsTheThreadsOwn) {
  Create(u"Software\\Mfg");
  ClearStoreProblem();
  EXPECT_EQ(OpenMachineKey(u"Software"), ERROR_SUCCESS);
  EXPECT_EQ(LastStoreProblem(), StoreProblem{});
  NoteStoreProblem({Kind::kDamaged, "elsewhere"});
  // A new thread starts with a default StoreProblem, although this one has just noted kDamaged.
  std::thread([] { EXPECT_EQ(LastStoreProblem(), StoreProblem{}); }).join();
  EXPECT_EQ(LastStoreProblem().kind, Kind::kDamaged);
  ClearStoreProblem();
}

}  // namespace
}  // namespace ctxmgr::registry
