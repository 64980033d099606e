// Another process holds the store's write lock: reads go ahead at once, in this process and in
// one that opens the store only now, and writes give ERROR_BUSY once the call has waited its
// limit, with one notice on the way.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>

#include "platform/registry/reader_process_for_test.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_wait.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"
#include "platform/registry/write_lock_holder_for_test.h"

namespace ctxmgr::registry {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> notices{0};
std::string noticed_path;  // written by the notice, read after the call returned

void CountNotice(const std::string& path) {
  noticed_path = path;
  ++notices;
}

class StoreLockTest : public TemporaryStore {
 protected:
  void SetUp() override {
    TemporaryStore::SetUp();
    key_ = Create(u"Software\\Shared");
    SetString(key_.get(), u"color", u"red");
    notices = 0;
    SetStoreWaitNotice(&CountNotice);
  }
  void TearDown() override {
    SetStoreWaitNotice(nullptr);
    TemporaryStore::TearDown();
  }

  static std::u16string Color(HKEY root) {
    UniqueKey key;
    char16_t data[16] = {};
    DWORD bytes = sizeof data;
    if (RegOpenKeyExW(root, u"Software\\Shared", 0, KEY_READ, key.put()) != ERROR_SUCCESS ||
        RegQueryValueExW(key.get(), u"color", nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                         &bytes) != ERROR_SUCCESS) {
      return u"(failed)";
    }
    return data;
  }

  UniqueKey key_;
};

// Exit code 0 when the reads of a process that opens the store now, while the lock is held,
// find the data without waiting for the lock; else the number of the failed step.
int ReadInANewProcess() {
  const auto start = Clock::now();
  UniqueKey key;
  char16_t name[16];
  DWORD chars = 16;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, KEY_READ, key.put()) !=
      ERROR_SUCCESS) {
    return 1;
  }
  char16_t data[16] = {};
  DWORD bytes = sizeof data;
  if (RegQueryValueExW(key.get(), u"color", nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                       &bytes) != ERROR_SUCCESS ||
      std::u16string(data) != u"red") {
    return 2;
  }
  if (RegEnumValueW(key.get(), 0, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
      ERROR_SUCCESS) {
    return 3;
  }
  if (notices != 0) return 4;
  // Waiting for the lock would have taken the whole limit and then failed.
  return Clock::now() - start < kStoreWaitNoticeDelay ? 0 : 5;
}

TEST_F(StoreLockTest, ReadsGoAheadWhileAnotherProcessHoldsTheWriteLock) {
  WriteLockHolder holder(MachineDatabase());
  ASSERT_TRUE(holder.held());
  EXPECT_EQ(Color(HKEY_LOCAL_MACHINE), u"red");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(ReadInANewProcess());
  EXPECT_EQ(ExitCodeOf(child), 0);
  EXPECT_EQ(notices, 0);
}

TEST_F(StoreLockTest, AWriteGivesBusyOnceItHasWaitedItsLimitAndNoticesOnce) {
  const DWORD data = 1;
  const auto* bytes = reinterpret_cast<const BYTE*>(&data);
  {
    WriteLockHolder holder(MachineDatabase());
    ASSERT_TRUE(holder.held());
    const auto start = Clock::now();
    EXPECT_EQ(RegSetValueExW(key_.get(), u"n", 0, REG_DWORD, bytes, 4), ERROR_BUSY);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, kStoreWaitLimit);
    EXPECT_LT(waited, kStoreWaitLimit + std::chrono::seconds(3));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(noticed_path, MachineDatabase());
    // A process that opens the store now: its first call is a write, and is bounded the same.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const auto child_start = Clock::now();
      UniqueKey created;
      const LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\New", 0, nullptr, 0,
                                             KEY_WRITE, nullptr, created.put(), nullptr);
      const auto child_waited = Clock::now() - child_start;
      ::_exit(status != ERROR_BUSY                                       ? 1
              : child_waited > kStoreWaitLimit + std::chrono::seconds(3) ? 2
                                                                         : 0);
    }
    EXPECT_EQ(ExitCodeOf(child), 0);
  }
  // The lock let go: writing works again, and only the refused write is missing.
  EXPECT_EQ(RegSetValueExW(key_.get(), u"m", 0, REG_DWORD, bytes, 4), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key_.get(), u"n", nullptr, nullptr, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Color(HKEY_LOCAL_MACHINE), u"red");
}

}  // namespace
}  // namespace ctxmgr::registry
