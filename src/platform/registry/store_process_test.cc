// Several processes on one store: concurrent writers, a writer killed mid-run, and a user who
// may only read the machine database.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/read_snapshot.h"
#include "platform/registry/reader_process_for_test.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::registry {
namespace {

using StoreProcessTest = TemporaryStore;

constexpr int kWrites = 10000;

std::u16string ValueName(int writer, int index) {
  const std::string name = std::to_string(writer) + "_" + std::to_string(index);
  std::u16string wide = u"w";
  wide.append(name.begin(), name.end());
  return wide;
}

// In a child: writes kWrites DWORD values, reporting each index on `report_fd` once its write
// returned ERROR_SUCCESS. Exit code 0 when every write succeeded, else 1.
[[noreturn]] void WriteValuesAndExit(int writer, int report_fd) {
  UniqueKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, nullptr, 0, KEY_WRITE, nullptr,
                      key.put(), nullptr) != ERROR_SUCCESS) {
    ::_exit(1);
  }
  for (int index = 0; index < kWrites; ++index) {
    const DWORD data = static_cast<DWORD>(index);
    if (RegSetValueExW(key.get(), ValueName(writer, index).c_str(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&data), sizeof data) != ERROR_SUCCESS) {
      ::_exit(1);
    }
    if (report_fd >= 0 && ::write(report_fd, &index, sizeof index) != sizeof index) ::_exit(1);
  }
  ::_exit(0);
}

bool HasValue(HKEY key, const std::u16string& name, DWORD expected) {
  DWORD data = 0, bytes = sizeof data;
  return RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&data),
                          &bytes) == ERROR_SUCCESS &&
         data == expected;
}

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return result;
}

TEST_F(StoreProcessTest, TwoProcessesWritingAtOnceLoseNothingAndSeeNoFailure) {
  std::vector<pid_t> children;
  for (int writer = 0; writer < 2; ++writer) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteValuesAndExit(writer, -1);
    children.push_back(child);
  }
  for (const pid_t child : children) EXPECT_EQ(ExitCodeOf(child), 0);
  UniqueKey key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, KEY_READ, key.put()),
            ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &values, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 2u * kWrites);
  int missing = 0;
  for (int writer = 0; writer < 2; ++writer) {
    for (int index = 0; index < kWrites; ++index) {
      if (!HasValue(key.get(), ValueName(writer, index), static_cast<DWORD>(index))) ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
}

TEST_F(StoreProcessTest, AWriterKilledMidwayLeavesASoundStoreWithEveryReportedWrite) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    WriteValuesAndExit(7, pipe_fds[1]);
  }
  ::close(pipe_fds[1]);
  std::vector<int> reported;
  int index = 0;
  while (reported.size() < kWrites / 3 &&
         ::read(pipe_fds[0], &index, sizeof index) == sizeof index) {
    reported.push_back(index);
  }
  ::kill(child, SIGKILL);
  while (::read(pipe_fds[0], &index, sizeof index) == sizeof index) reported.push_back(index);
  ::close(pipe_fds[0]);
  EXPECT_EQ(ExitCodeOf(child), 128 + SIGKILL);
  ASSERT_GE(reported.size(), static_cast<std::size_t>(kWrites / 3));
  ASSERT_LT(reported.size(), static_cast<std::size_t>(kWrites)) << "the writer was not stopped";

  EXPECT_EQ(IntegrityCheck(MachineDatabase()), "ok");
  UniqueKey key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, KEY_READ, key.put()),
            ERROR_SUCCESS);
  int missing = 0;
  for (const int done : reported) {
    if (!HasValue(key.get(), ValueName(7, done), static_cast<DWORD>(done))) ++missing;
  }
  EXPECT_EQ(missing, 0);
}

TEST_F(StoreProcessTest, KeysReplacedByAnotherProcessAreFoundAfresh) {
  const auto read_marker = [] {
    UniqueKey key;
    DWORD data = 0, bytes = sizeof data;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Cached\\Leaf", 0, KEY_READ, key.put()) !=
            ERROR_SUCCESS ||
        RegQueryValueExW(key.get(), u"marker", nullptr, nullptr, reinterpret_cast<BYTE*>(&data),
                         &bytes) != ERROR_SUCCESS) {
      return DWORD{0};
    }
    return data;
  };
  const auto write_marker = [](DWORD marker) {
    UniqueKey key;
    return RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Cached\\Leaf", 0, nullptr, 0, KEY_WRITE,
                           nullptr, key.put(), nullptr) == ERROR_SUCCESS &&
           RegSetValueExW(key.get(), u"marker", 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&marker), sizeof marker) == ERROR_SUCCESS;
  };
  ASSERT_TRUE(write_marker(1));
  ASSERT_EQ(read_marker(), 1u);  // the path is now known to this process
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool replaced =
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Cached") == ERROR_SUCCESS && write_marker(2);
    ::_exit(replaced ? 0 : 1);
  }
  ASSERT_EQ(ExitCodeOf(child), 0);
  EXPECT_EQ(read_marker(), 2u);
  // And the same within this process.
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Cached"), ERROR_SUCCESS);
  EXPECT_EQ(read_marker(), 0u);
  ASSERT_TRUE(write_marker(3));
  EXPECT_EQ(read_marker(), 3u);
}

int ReadButNeverWrite() {
  UniqueKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, KEY_READ, key.put()) != 0) return 1;
  if (!HasValue(key.get(), u"before", 42)) return 2;
  const DWORD data = 1;
  const auto* bytes = reinterpret_cast<const BYTE*>(&data);
  UniqueKey writable;
  DWORD disposition = 0;
  // "Create if missing" on an existing key works without write access...
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, nullptr, 0, KEY_WRITE, nullptr,
                      writable.put(), &disposition) != ERROR_SUCCESS ||
      disposition != REG_OPENED_EXISTING_KEY) {
    return 3;
  }
  // ...but every change is refused.
  if (RegSetValueExW(writable.get(), u"after", 0, REG_DWORD, bytes, 4) != ERROR_ACCESS_DENIED) {
    return 4;
  }
  UniqueKey created;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared\\New", 0, nullptr, 0, KEY_WRITE,
                      nullptr, created.put(), nullptr) != ERROR_ACCESS_DENIED) {
    return 5;
  }
  if (RegDeleteValueW(writable.get(), u"before") != ERROR_ACCESS_DENIED) return 6;
  if (RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Shared") != ERROR_ACCESS_DENIED) return 7;
  if (!HasValue(key.get(), u"before", 42)) return 8;
  return 0;
}

TEST_F(StoreProcessTest, AnOwnerWhoseStoreFilesAreReadOnlyReadsThemAndGetsAccessDenied) {
  UniqueKey key = Create(u"Software\\Shared");
  const DWORD data = 42;
  ASSERT_EQ(RegSetValueExW(key.get(), u"before", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                           sizeof data),
            ERROR_SUCCESS);
  EXPECT_EQ(RunAsReader(MachineDatabase(), ReadButNeverWrite), 0);
}

int FindNothingAndRefuseWrites() {
  UniqueKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Mfg", 0, KEY_READ, key.put()) !=
      ERROR_FILE_NOT_FOUND) {
    return 1;
  }
  if (RegQueryValueExW(HKEY_LOCAL_MACHINE, u"v", nullptr, nullptr, nullptr, nullptr) !=
      ERROR_FILE_NOT_FOUND) {
    return 2;
  }
  char16_t name[16];
  DWORD chars = 16;
  if (RegEnumValueW(HKEY_LOCAL_MACHINE, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
      ERROR_NO_MORE_ITEMS) {
    return 3;
  }
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Mfg", 0, nullptr, 0, KEY_WRITE, nullptr,
                      key.put(), nullptr) != ERROR_ACCESS_DENIED) {
    return 4;
  }
  return 0;
}

TEST_F(StoreProcessTest, AMissingStoreThatCannotBeCreatedReadsAsEmptyAndRefusesWrites) {
  // The store would be made in a directory the child may not write: as root the child becomes
  // nobody, otherwise the directory is made read-only.
  const bool root = ::geteuid() == 0;
  const std::string absent = directory() + "/absent";
  UseStateDirectory(absent);
  if (!root) ::chmod(directory().c_str(), 0555);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    ::_exit(FindNothingAndRefuseWrites());
  }
  EXPECT_EQ(ExitCodeOf(child), 0);
  ::chmod(directory().c_str(), 0755);
  UseStateDirectory(directory());
  EXPECT_NE(::access(absent.c_str(), F_OK), 0) << "nothing was created";
}

}  // namespace
}  // namespace ctxmgr::registry

namespace ctxmgr::registry {
namespace {

// Another process, started afresh, sets "n" and ends; true when it wrote it.
bool SetCounterInAnotherProcess(const std::string& directory, DWORD value) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const std::string text = std::to_string(value);
    ::execl(CTXMGR_COUNTER_WRITER, CTXMGR_COUNTER_WRITER, directory.c_str(), text.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return ExitCodeOf(child) == 0;
}

// The counter as value enumeration reads it (a read memory never answers), on a thread of its
// own when asked; 0 when it cannot be read.
DWORD EnumeratedCounter(HKEY key, bool on_new_thread) {
  DWORD data = 0;
  const auto read = [&] {
    char16_t name[8];
    DWORD name_chars = 8, bytes = sizeof data;
    if (RegEnumValueW(key, 0, name, &name_chars, nullptr, nullptr, reinterpret_cast<BYTE*>(&data),
                      &bytes) != ERROR_SUCCESS) {
      data = 0;
    }
  };
  if (on_new_thread) {
    std::thread(read).join();
  } else {
    read();
  }
  return data;
}

// Other processes whose connections close while this one's are open must never take this
// process's store away: the last of them to close would otherwise checkpoint and delete the log
// and its index, and this process would go on reading them, unlinked, while the next writer
// makes new ones.
TEST_F(StoreProcessTest, CommitsOfProcessesThatComeAndGoAreSeenByEveryThreadsReads) {
  UniqueKey key = Create(u"Software\\Counted");
  const DWORD first = 1;
  ASSERT_EQ(RegSetValueExW(key.get(), u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&first),
                           sizeof first),
            ERROR_SUCCESS);
  // Reads on this thread and on others, each with what it opens for itself, before the others
  // come.
  ASSERT_EQ(EnumeratedCounter(key.get(), false), 1u);
  ASSERT_EQ(EnumeratedCounter(key.get(), true), 1u);
  for (const DWORD value : {2u, 3u, 4u}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(SetCounterInAnotherProcess(directory(), value));
    EXPECT_EQ(EnumeratedCounter(key.get(), false), value);
    EXPECT_EQ(EnumeratedCounter(key.get(), true), value);
    EXPECT_TRUE(HasValue(key.get(), u"n", value));
    {
      const ReadSnapshot snapshot;
      EXPECT_TRUE(HasValue(key.get(), u"n", value));
      EXPECT_EQ(EnumeratedCounter(key.get(), false), value);
    }
  }
  // And this process's own write after them is the one every other connection reads.
  const DWORD last = 5;
  ASSERT_EQ(RegSetValueExW(key.get(), u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&last),
                           sizeof last),
            ERROR_SUCCESS);
  EXPECT_EQ(IntegrityCheck(MachineDatabase()), "ok");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(MachineDatabase().c_str(), &other, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT count(*) FROM vals WHERE data = x'05000000'", -1,
                               &statement, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
  sqlite3_finalize(statement);
  sqlite3_close(other);
}

TEST_F(StoreProcessTest, AChildThatExitsNormallyLeavesItsParentsConnectionAlone) {
  UniqueKey key = Create(u"Software\\Forked");
  const DWORD before = 1;
  ASSERT_EQ(RegSetValueExW(key.get(), u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&before),
                           sizeof before),
            ERROR_SUCCESS);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Its own connection is closed at exit; the one inherited from the parent is not touched.
    const bool read = HasValue(key.get(), u"n", 1);
    std::exit(read ? 0 : 1);
  }
  EXPECT_EQ(ExitCodeOf(child), 0);
  const DWORD after = 2;
  EXPECT_EQ(RegSetValueExW(key.get(), u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&after),
                           sizeof after),
            ERROR_SUCCESS);
  EXPECT_TRUE(HasValue(key.get(), u"n", 2));
}

}  // namespace
}  // namespace ctxmgr::registry
