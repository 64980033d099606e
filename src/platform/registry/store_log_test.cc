// The store's log stays small: a reader that holds a read transaction makes no writer wait, the
// log grows only by what is written meanwhile, and it is cut back once the reader is done; the
// last connection to close leaves the database file alone.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "platform/registry/internal/database.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::registry {
namespace {

using StoreLogTest = TemporaryStore;

constexpr std::uintmax_t kLogLimitBytes = 4u << 20;  // the journal size limit the store sets

std::uintmax_t LogSize(const std::string& database) {
  std::error_code error;
  const auto size = std::filesystem::file_size(database + "-wal", error);
  return error ? 0 : size;
}

int WriteValues(HKEY key, int from, int count) {
  const std::string data(1000, 'd');
  int failures = 0;
  for (int index = from; index < from + count; ++index) {
    std::u16string name = u"v";  // appended: gcc 12 misreads u"v" + text at -O3
    name.append(1, static_cast<char16_t>(u'a' + index % 26))
        .append(static_cast<std::size_t>(index / 26), u'x');
    if (RegSetValueExW(key, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size())) != ERROR_SUCCESS) {
      ++failures;
    }
  }
  return failures;
}

TEST_F(StoreLogTest, ALongReaderStallsNoWriterAndTheLogShrinksOnceItIsDone) {
  UniqueKey key = Create(u"Software\\Log");
  // Another connection of the owner, as a second process would hold one, inside a read.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(MachineDatabase().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM keys", nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(WriteValues(key.get(), 0, 3000), 0) << "no write waits for the reader";
  const std::uintmax_t held = LogSize(MachineDatabase());
  EXPECT_GT(held, kLogLimitBytes) << "the reader kept the log from being checkpointed";
  ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(reader);
  // The commit that follows checkpoints the whole log; the one after it starts the log afresh
  // and cuts it back to the limit.
  EXPECT_EQ(WriteValues(key.get(), 3000, 2), 0);
  EXPECT_LE(LogSize(MachineDatabase()), kLogLimitBytes);
  key.reset();
  Database::Forget(MachineDatabase());
  EXPECT_FALSE(std::filesystem::exists(MachineDatabase() + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(MachineDatabase() + "-shm"));
}

}  // namespace
}  // namespace ctxmgr::registry
