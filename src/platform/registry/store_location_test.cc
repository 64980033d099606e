// Where the store is and what its files look like: refused state directories, a read that
// creates nothing, the modes of what a write creates, and a directory the caller may not search.
#include "platform/registry/store_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry/reader_process_for_test.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::registry {
namespace {

// Compares path strings only, so the directory need not exist. The choice stays in force for the
// process after the test ends.
TEST(StoreLocation, StateDirectoryPlacesBothHives) {
  UseStateDirectory("/tmp/ctxmgr-location-check");
  EXPECT_EQ(MachineDatabasePath(), "/tmp/ctxmgr-location-check/machine.db");
  EXPECT_EQ(UserDatabasePath(),
            "/tmp/ctxmgr-location-check/users/" + std::to_string(::getuid()) + ".db");
}

using StoreLocationTest = TemporaryStore;

// Uses lstat, so a symbolic link is judged as itself and not as its target. On failure the result
// is 01000000, a bit outside the 07777 mask, so a missing file can never match an expected mode.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 01000000;
}

bool WriteDword(HKEY root, const char16_t* path, DWORD data) {
  UniqueKey key;
  return RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr) ==
             ERROR_SUCCESS &&
         RegSetValueExW(key.get(), u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), 4) ==
             ERROR_SUCCESS;
}

TEST_F(StoreLocationTest, ANameThatIsNoDirectoryIsRefusedAndTheLocationKept) {
  std::ofstream(directory() + "/plain") << "x";
  const std::string before = MachineDatabasePath();
  struct Case {
    std::string directory;
    std::string problem;  // empty: taken
  } cases[] = {
      {"", "an empty name is no directory"},
      {directory() + "/plain", "is not a directory"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(UseStateDirectory(c.directory, &problem)) << c.directory;
    EXPECT_EQ(problem, c.problem);
    // UseStateDirectory returns before it touches the chosen directory when it refuses a name, so
    // the old path must still come back.
    EXPECT_EQ(MachineDatabasePath(), before);
  }
  EXPECT_TRUE(UseStateDirectory(directory() + "/not-yet"));
  EXPECT_EQ(MachineDatabasePath(), directory() + "/not-yet/machine.db");
  EXPECT_FALSE(std::filesystem::exists(directory() + "/not-yet")) << "taking it creates nothing";
}

TEST_F(StoreLocationTest, AReadOfAMissingStoreFindsEmptyHivesAndCreatesNothing) {
  // Two levels are missing here, so the first write further down has to make both `absent` and
  // `state`.
  const std::string absent = directory() + "/absent/state";
  ASSERT_TRUE(UseStateDirectory(absent));
  UniqueKey machine, user;
  DWORD disposition = 0;
  // Create of a key that every store has is an open: it writes nothing either.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            machine.put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  // An empty subkey name gives a new handle to the root key itself, so the loops below can treat
  // both hives alike.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"", 0, KEY_ALL_ACCESS, user.put()), ERROR_SUCCESS);
  for (const HKEY key : {machine.get(), user.get()}) {
    // With no type, data or size asked for, the query only tells whether the value exists.
    EXPECT_EQ(RegQueryValueExW(key, u"n", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    char16_t name[16];
    DWORD chars = 16;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    UniqueKey missing;
    EXPECT_EQ(RegOpenKeyExW(key, u"Mfg", 0, KEY_READ, missing.put()), ERROR_FILE_NOT_FOUND);
  }
  // Looks at the upper of the two missing levels: had a read made either of them, this would
  // exist.
  EXPECT_FALSE(std::filesystem::exists(directory() + "/absent"));
  // The first write creates the store, and the handles opened before it write there.
  for (const HKEY key : {machine.get(), user.get()}) {
    const DWORD data = 7;
    EXPECT_EQ(RegSetValueExW(key, u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), 4),
              ERROR_SUCCESS);
    DWORD back = 0, bytes = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"n", nullptr, nullptr, reinterpret_cast<BYTE*>(&back), &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(back, data);
  }
  EXPECT_TRUE(std::filesystem::exists(absent + "/machine.db"));
  EXPECT_TRUE(std::filesystem::exists(UserDatabasePath()));
}

TEST_F(StoreLocationTest, WhatAWriteCreatesGetsTheStoreModesWhateverTheUmask) {
  const std::string uid = std::to_string(::getuid());
  for (const mode_t mask : {0000, 0002, 0022, 0077}) {
    // The mask is printed in decimal, so 0022 gives `umask18` and 0077 gives `umask63`. Each round
    // gets a directory of its own, since modes left by an earlier round would prove nothing about
    // this mask.
    const std::string above = directory() + "/umask" + std::to_string(mask);
    const std::string state = above + "/state";
    ASSERT_TRUE(UseStateDirectory(state));
    const mode_t previous = ::umask(mask);
    // The result is kept and asserted only after the old mask is back: a failed ASSERT leaves the
    // test at once, and the changed umask would then stay with the whole process.
    const bool written = WriteDword(HKEY_LOCAL_MACHINE, u"Software\\Mfg", 1) &&
                         WriteDword(HKEY_CURRENT_USER, u"Software\\Mfg", 2);
    ::umask(previous);
    ASSERT_TRUE(written);
    const struct {
      std::string path;
      unsigned mode;
    } expected[] = {
        {above, 0755},
        {state, 0755},
        {state + "/machine.db", 0600},
        {state + "/machine.db-wal", 0600},
        {state + "/machine.db-shm", 0600},
        {state + "/users", 0700},
        {state + "/users/" + uid + ".db", 0600},
        {state + "/users/" + uid + ".db-wal", 0600},
    };
    // The list is the same for each mask. With 0077 a plain mkdir asking for 0755 would leave
    // 0700, and with 0000 a file asked for as 0666 would stay open to all, so modes left to the
    // umask would fail in some round.
    for (const auto& e : expected) {
      EXPECT_EQ(ModeOf(e.path), e.mode) << std::oct << "umask " << mask << ": " << e.path;
    }
  }
}

// Exit code 0 when every read and write of both hives is refused with access denied, never
// taken for a missing store.
int EverythingIsAccessDenied() {
  // Runs in a forked child, where a failed gtest expectation would not reach the parent. The steps
  // are numbered instead: 1 for opening a key, 2 for querying a value on the root, 3 for creating
  // a key.
  for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    UniqueKey key;
    if (RegOpenKeyExW(root, u"Software", 0, KEY_READ, key.put()) != ERROR_ACCESS_DENIED) return 1;
    if (RegQueryValueExW(root, u"v", nullptr, nullptr, nullptr, nullptr) != ERROR_ACCESS_DENIED) {
      return 2;
    }
    if (RegCreateKeyExW(root, u"Software\\Mfg", 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                        nullptr) != ERROR_ACCESS_DENIED) {
      return 3;
    }
  }
  return 0;
}

TEST_F(StoreLocationTest, AStoreTheCallerMayNotReachGivesAccessDeniedNotNotFound) {
  // Both stores must exist before access is taken away; otherwise a "not found" answer would be
  // correct and the test would show nothing.
  ASSERT_TRUE(WriteDword(HKEY_LOCAL_MACHINE, u"Software\\Mfg", 1));
  ASSERT_TRUE(WriteDword(HKEY_CURRENT_USER, u"Software\\Mfg", 1));
  const bool root = ::geteuid() == 0;
  // As root the child is nobody, who may search a 0755 directory but not read 0600 files; a
  // child of another user cannot be made otherwise, and the owner's own access is taken away.
  struct Case {
    unsigned directory_mode;
    const char* what;
  } cases[] = {{root ? 0700u : 0000u, "a directory the caller may not search"},
               {0755u, "files the caller may not read"}};
  for (const auto& c : cases) {
    // The owner could still read its own 0600 files, so without root they are set to 0000. This
    // works only while the directory can be searched, which is why the mode is put back to 0755 at
    // the end of each round.
    if (!root && c.directory_mode == 0755) {
      for (const char* suffix : {"", "-wal", "-shm"}) {
        ::chmod((MachineDatabase() + suffix).c_str(), 0000);
        ::chmod((UserDatabasePath() + suffix).c_str(), 0000);
      }
    }
    ASSERT_EQ(::chmod(directory().c_str(), c.directory_mode), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group goes first: once the user id is given up, the process may no longer change its
      // group. Exit code 100 keeps a failed switch apart from the numbered steps 1 to 3.
      if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
      ::_exit(EverythingIsAccessDenied());
    }
    // An EXPECT, not an ASSERT, so the directory gets its mode back even when the child reports a
    // failure.
    EXPECT_EQ(ExitCodeOf(child), 0) << c.what;
    ::chmod(directory().c_str(), 0755);
  }
}

}  // namespace
}  // namespace ctxmgr::registry
