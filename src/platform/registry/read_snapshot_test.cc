#include "platform/registry/read_snapshot.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/registry/internal/database.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_location.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::registry {
namespace {

constexpr auto kPatience = std::chrono::seconds(20);

class ReadSnapshotTest : public TemporaryStore {
 protected:
  void SetUp() override {
    TemporaryStore::SetUp();
    key_ = Create(u"Software\\Snap");
    SetString(key_.get(), u"Color", u"red");
  }

  // The text of `name` under HKLM\<path>, opened afresh as a caller would; "!<status>" on failure.
  static std::u16string ReadAt(HKEY root, const char16_t* path, const char16_t* name) {
    UniqueKey key;
    const LSTATUS opened = RegOpenKeyExW(root, path, 0, KEY_READ, key.put());
    if (opened != ERROR_SUCCESS) return u"!" + Number(opened);
    char16_t buffer[64] = {};
    DWORD bytes = sizeof buffer - sizeof(char16_t);
    const LSTATUS read = RegQueryValueExW(key.get(), name, nullptr, nullptr,
                                          reinterpret_cast<BYTE*>(buffer), &bytes);
    if (read != ERROR_SUCCESS) return u"!" + Number(read);
    return buffer;
  }
  static std::u16string ReadColor() {
    return ReadAt(HKEY_LOCAL_MACHINE, u"Software\\Snap", u"Color");
  }

  static std::u16string Number(LSTATUS status) {
    const std::string text = std::to_string(status);
    return std::u16string(text.begin(), text.end());
  }

  // Sets Color in a child process, which has its own connection; true when it succeeded.
  static bool SetColorInAnotherProcess(std::u16string_view text) {
    const pid_t child = ::fork();
    if (child == 0) {
      UniqueKey key;
      std::u16string data(text);
      const bool ok = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Snap", 0, KEY_ALL_ACCESS,
                                    key.put()) == ERROR_SUCCESS &&
                      RegSetValueExW(key.get(), u"Color", 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(data.c_str()),
                                     static_cast<DWORD>((data.size() + 1) * 2)) == ERROR_SUCCESS &&
                      ReadColor() == data;
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

  // Runs `work` on another thread; false when it has not finished within `patience` (the
  // thread is then left behind, still waiting).
  static bool FinishesElsewhere(std::function<void()> work,
                                std::chrono::milliseconds patience = kPatience) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([work = std::move(work), done] {
      work();
      done->store(true);
    });
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!done->load() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!done->load()) {
      worker.detach();
      return false;
    }
    worker.join();
    return true;
  }

  // True when the machine database's connection, and this thread's reader of it, are outside
  // any transaction.
  static bool MachineConnectionIdle() {
    auto database = Database::ForPath(MachineDatabasePath(), 0600, 0755);
    for (Database* connection : {database.get(), database->ReaderOnThread()}) {
      if (connection == nullptr) continue;
      auto lock = connection->Lock();
      if (connection->connected() && sqlite3_get_autocommit(connection->connection()) == 0) {
        return false;
      }
    }
    return true;
  }

  UniqueKey key_;
};

TEST_F(ReadSnapshotTest, SeesOneStateUntilItEnds) {
  {
    ReadSnapshot snapshot;
    EXPECT_EQ(ReadColor(), u"red");
    ASSERT_TRUE(SetColorInAnotherProcess(u"green"));
    EXPECT_EQ(ReadColor(), u"red");
    {
      ReadSnapshot inner;  // does nothing: the outer one still decides
      EXPECT_EQ(ReadColor(), u"red");
    }
    EXPECT_EQ(ReadColor(), u"red");
  }
  EXPECT_EQ(ReadColor(), u"green");
}

TEST_F(ReadSnapshotTest, WithoutSnapshotEachCallSeesTheLatestState) {
  EXPECT_EQ(ReadColor(), u"red");
  ASSERT_TRUE(SetColorInAnotherProcess(u"green"));
  EXPECT_EQ(ReadColor(), u"green");
}

TEST_F(ReadSnapshotTest, AWriteInsideWorksAndTheReadsAfterItSeeTheStoreAfresh) {
  ReadSnapshot snapshot;
  EXPECT_EQ(ReadColor(), u"red");
  ASSERT_TRUE(SetColorInAnotherProcess(u"green"));
  SetString(key_.get(), u"Shape", u"round");
  EXPECT_EQ(ReadAt(HKEY_LOCAL_MACHINE, u"Software\\Snap", u"Shape"), u"round");
  EXPECT_EQ(ReadColor(), u"green");  // a fresh read transaction began after the write
  // Creating a missing key writes too, then the snapshot reads on.
  UniqueKey created;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Snap\\Inner", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, created.put(), nullptr),
            ERROR_SUCCESS);
  SetString(created.get(), u"Size", u"small");
  EXPECT_EQ(ReadAt(HKEY_LOCAL_MACHINE, u"Software\\Snap\\Inner", u"Size"), u"small");
}

// The snapshot reads on the thread's own reader of the store: another thread's write goes on
// meanwhile, and the snapshot, once its read transaction has begun, still sees its state.
TEST_F(ReadSnapshotTest, AnotherThreadsWriteGoesOnWhileTheSnapshotKeepsItsState) {
  auto snapshot = std::make_unique<ReadSnapshot>();
  // Key info is never answered from memory: it begins the snapshot's read transaction.
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key_.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &values, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 1u);
  EXPECT_EQ(ReadColor(), u"red");
  LSTATUS written = -1;
  EXPECT_TRUE(FinishesElsewhere(
      [&] {
        const char16_t blue[] = u"blue";
        written = RegSetValueExW(key_.get(), u"Color", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(blue), sizeof blue);
      },
      std::chrono::seconds(4)))
      << "the write waited for the snapshot";
  EXPECT_EQ(written, ERROR_SUCCESS);
  EXPECT_EQ(ReadColor(), u"red");
  snapshot.reset();
  EXPECT_EQ(ReadColor(), u"blue");
}

// Each thread keeps one database and then calls on the other's: neither may wait for a database
// while it keeps one, or the two would wait for each other for ever.
TEST_F(ReadSnapshotTest, TwoSnapshotsOnTwoDatabasesInOppositeOrderDoNotDeadlock) {
  UniqueKey user;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Snap", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, user.put(), nullptr),
            ERROR_SUCCESS);
  SetString(user.get(), u"Color", u"teal");
  auto failures = std::make_shared<std::atomic<int>>(0);
  auto run = [failures](HKEY first, HKEY second) {
    return [failures, first, second] {
      for (int round = 0; round < 300; ++round) {
        ReadSnapshot snapshot;
        for (HKEY root : {first, second, first}) {
          const std::u16string text = ReadAt(root, u"Software\\Snap", u"Color");
          if (text != u"red" && text != u"teal") ++*failures;
        }
      }
    };
  };
  auto other = std::make_shared<std::thread>(run(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE));
  const bool finished = FinishesElsewhere(run(HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER));
  const bool other_finished = FinishesElsewhere([other] { other->join(); });
  ASSERT_TRUE(finished && other_finished) << "the two snapshots wait for each other";
  EXPECT_EQ(failures->load(), 0);
}

// The snapshot lets go of its transaction and its mutex however its scope is left.
TEST_F(ReadSnapshotTest, EveryWayOutReleasesTheTransactionAndTheMutex) {
  struct Case {
    const char* name;
    std::function<void()> inside;
  };
  const Case cases[] = {
      {"after reads", [] { ReadColor(); }},
      {"after a failed read",
       [] { EXPECT_EQ(ReadAt(HKEY_LOCAL_MACHINE, u"Software\\Missing", u"Color"), u"!2"); }},
      {"after a missing value",
       [] { EXPECT_EQ(ReadAt(HKEY_LOCAL_MACHINE, u"Software\\Snap", u"None"), u"!2"); }},
      {"after a write", [this] { SetString(key_.get(), u"Shape", u"square"); }},
      {"after a read that followed a write",
       [this] {
         SetString(key_.get(), u"Shape", u"oval");
         ReadColor();
       }},
      {"after the other database",
       [] {
         ReadColor();
         ReadAt(HKEY_CURRENT_USER, u"Software", u"None");
       }},
      {"by an exception",
       [] {
         ReadColor();
         throw std::runtime_error("left early");
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    try {
      ReadSnapshot snapshot;
      test.inside();
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(MachineConnectionIdle());
    std::u16string seen;
    EXPECT_TRUE(FinishesElsewhere([&seen] { seen = ReadColor(); }));
    EXPECT_EQ(seen, u"red");
    EXPECT_TRUE(SetColorInAnotherProcess(u"red"));
  }
}

}  // namespace
}  // namespace ctxmgr::registry
