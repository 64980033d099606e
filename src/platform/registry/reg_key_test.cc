/*
 * Checks how keys behave in the registry functions: creation, opening, naming, enumeration,
 * timestamps, deletion, handle checks, access rights and the separation of hives. The tests run on
 * a TemporaryStore fixture and build their keys with its Create helper or with RegCreateKeyExW,
 * then read the outcome back through further registry calls and compare status codes. Several
 * tests expect exact subkey lists or counts, so they depend on the store holding nothing left over
 * from another test. UniqueKey owns the handles; where a test must close one itself, it takes the
 * handle out with release first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::registry {
namespace {

using RegKeyTest = TemporaryStore;

// Walks the indexes upward from 0 until the store reports that there are no more items, so the
// result keeps the store's own enumeration order.
std::vector<std::u16string> SubkeyNames(HKEY key) {
  std::vector<std::u16string> names;
  for (DWORD index = 0;; ++index) {
    // Room for the longest name allowed, 255 units, and its NUL.
    char16_t name[256];
    // The count goes in as the buffer's capacity and comes back as the name's length, so it must
    // be set again on every pass. Otherwise a 5-unit name would leave room for only 5 units in the
    // next call.
    DWORD chars = 256;
    const LSTATUS status =
        RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(status, ERROR_SUCCESS);
    // Without this break, an error that persists would keep the loop running, since only
    // ERROR_NO_MORE_ITEMS ends it otherwise.
    if (status != ERROR_SUCCESS) break;
    names.emplace_back(name, chars);
  }
  return names;
}

// The key's last-write time, in 100 ns units as RegQueryInfoKey reports it.
std::uint64_t LastWriteOf(const char16_t* path) {
  UniqueKey key;
  // EXPECT is used because ASSERT returns without a value and so compiles only in void functions.
  // If the calls fail, the zeros below are what the caller gets.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.put()), ERROR_SUCCESS);
  DWORD file_time[2] = {0, 0};
  EXPECT_EQ(RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, file_time),
            ERROR_SUCCESS);
  // The low half comes first. The high half is widened before the shift, because shifting a 32-bit
  // value by 32 is undefined. For example, {5, 1} gives 4294967296 + 5 = 4294967301.
  return file_time[0] | (static_cast<std::uint64_t>(file_time[1]) << 32);
}

TEST_F(RegKeyTest, CreateReportsDispositionAndCreatesMissingParents) {
  UniqueKey first;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Mfg\\Photoweave", 0, nullptr, 0,
                            KEY_WRITE, nullptr, first.put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  UniqueKey again;
  // The same path in other letter case must reach the existing key. The disposition variable still
  // holds REG_CREATED_NEW_KEY here, so the next check passes only if this call overwrites it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\mfg\\PHOTOWEAVE", 0, nullptr, 0,
                            KEY_READ, nullptr, again.put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // Nothing created this key by name; it exists only because the first call made the missing
  // parent on the way down.
  UniqueKey parent;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Mfg", 0, KEY_READ, parent.put()),
            ERROR_SUCCESS);
}

TEST_F(RegKeyTest, OpenFindsKeysCaseInsensitivelyAndRefusesMissingOnes) {
  Create(u"Software\\Stra\u00dfe\\\u00c4rger");
  // A malformed path and a well-formed path to an absent key must give different errors, so a
  // caller can tell a bad argument from a missing key.
  struct Case {
    const char16_t* path;
    LSTATUS status;
  } cases[] = {
      {u"software\\STRA\u00dfE\\\u00e4RGER", ERROR_SUCCESS},  // non-ASCII letters fold too
      {u"Software\\Stra\u00dfe\\", ERROR_SUCCESS},            // one trailing backslash is fine
      {u"Software\\Missing", ERROR_FILE_NOT_FOUND},
      {u"\\Software", ERROR_BAD_PATHNAME},
      {u"Software\\\\Stra\u00dfe", ERROR_BAD_PATHNAME},
      {u"", ERROR_SUCCESS},  // a new handle to the root itself
  };
  for (const auto& c : cases) {
    UniqueKey key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.path, 0, KEY_READ, key.put()), c.status)
        << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
    // A failed open must leave the handle empty, so that nothing is closed later that was never
    // opened.
    EXPECT_EQ(static_cast<bool>(key), c.status == ERROR_SUCCESS);
  }
}

// Paths whose names run together alike, opened again and again (so from the lookup cache too),
// must each reach their own key, and a removed one none.
TEST_F(RegKeyTest, OpeningAPathRepeatedlyReachesItsOwnKey) {
  // Without their separators all four paths read "Splitabc", apart from case, so a lookup that
  // joined the names without marking the boundaries would mix them up. The marker value tells
  // which key was really reached.
  const struct {
    const char16_t* created;
    const char16_t* opened;
    DWORD marker;
  } paths[] = {
      {u"Split\\ab\\c", u"SPLIT\\AB\\C", 1},
      {u"Split\\a\\bc", u"split\\A\\Bc", 2},
      {u"Split\\abc", u"Split\\ABC\\", 3},
      {u"Split\\a\\b\\c", u"split\\a\\b\\C", 4},
  };
  for (const auto& path : paths) {
    UniqueKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.created, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key.get(), u"marker", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&path.marker), sizeof path.marker),
              ERROR_SUCCESS);
  }
  // Returns 0 when the key or its marker cannot be read. The stored markers start at 1, so 0
  // cannot be confused with a real one.
  const auto marker_at = [](const char16_t* path) {
    UniqueKey key;
    DWORD data = 0, bytes = sizeof data;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS ||
        RegQueryValueExW(key.get(), u"marker", nullptr, nullptr, reinterpret_cast<BYTE*>(&data),
                         &bytes) != ERROR_SUCCESS) {
      return DWORD{0};
    }
    return data;
  };
  // Later rounds repeat paths that were already opened, so a wrong answer that appears only on a
  // repeated lookup shows up with its round number.
  for (int round = 0; round < 3; ++round) {
    for (const auto& path : paths) EXPECT_EQ(marker_at(path.opened), path.marker) << round;
  }
  // This removes "b" with its child "c", but not the sibling "bc", whose name merely starts with
  // the same letter. The removed path was opened in the rounds above, so a remembered result for
  // it must not survive.
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Split\\a\\b"), ERROR_SUCCESS);
  EXPECT_EQ(marker_at(u"Split\\a\\b\\c"), 0u);
  EXPECT_EQ(marker_at(u"Split\\a\\bc"), 2u);
}

TEST_F(RegKeyTest, NamesKeepTheSpellingTheyWereCreatedWith) {
  Create(u"Software\\MixedCase");
  // This only passes through the existing key on its way to Child, and must not rename it to the
  // capitals used here.
  Create(u"SOFTWARE\\MIXEDCASE\\Child");
  UniqueKey software;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software", 0, KEY_READ, software.put()),
            ERROR_SUCCESS);
  // Classes is not created by this test; the store already has it under Software.
  EXPECT_EQ(SubkeyNames(software.get()), (std::vector<std::u16string>{u"Classes", u"MixedCase"}));
}

TEST_F(RegKeyTest, SubkeysEnumerateInCaseInsensitiveOrder) {
  UniqueKey parent = Create(u"Software\\Order");
  // Created out of order on purpose. Plain code unit order would put capitals first: Bravo,
  // Charlie, alpha, delta.
  for (const char16_t* name : {u"delta", u"Bravo", u"alpha", u"Charlie"}) {
    UniqueKey child;
    ASSERT_EQ(
        RegCreateKeyExW(parent.get(), name, 0, nullptr, 0, KEY_READ, nullptr, child.put(), nullptr),
        ERROR_SUCCESS);
  }
  EXPECT_EQ(SubkeyNames(parent.get()),
            (std::vector<std::u16string>{u"alpha", u"Bravo", u"Charlie", u"delta"}));
  char16_t name[8];
  DWORD chars = 8;
  // Four names take the indexes 0 to 3, so 4 is the first one past the end.
  EXPECT_EQ(RegEnumKeyExW(parent.get(), 4, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
}

TEST_F(RegKeyTest, EnumKeyNameBufferTooSmallReportsTheSizeItNeeds) {
  UniqueKey parent = Create(u"Software\\Sizes");
  Create(u"Software\\Sizes\\Seven77");
  char16_t name[16];
  DWORD chars = 7;  // the name fits, its NUL does not
  EXPECT_EQ(RegEnumKeyExW(parent.get(), 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  // The size needed includes the NUL, 7 + 1 = 8, so the next call can pass the count back
  // unchanged as its capacity.
  EXPECT_EQ(chars, 8u);
  EXPECT_EQ(RegEnumKeyExW(parent.get(), 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // On success the count leaves the NUL out, unlike the size reported with ERROR_MORE_DATA.
  EXPECT_EQ(chars, 7u);
  EXPECT_EQ(std::u16string(name), u"Seven77");
}

TEST_F(RegKeyTest, KeyNameLimitIs255Units) {
  const std::u16string longest(255, u'k');
  const std::u16string too_long(256, u'k');
  UniqueKey parent = Create(u"Software\\Limits");
  UniqueKey key;
  EXPECT_EQ(RegCreateKeyExW(parent.get(), longest.c_str(), 0, nullptr, 0, KEY_READ, nullptr,
                            key.put(), nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegCreateKeyExW(parent.get(), too_long.c_str(), 0, nullptr, 0, KEY_READ, nullptr,
                            key.put(), nullptr),
            ERROR_INVALID_PARAMETER);
  // Starts at a wrong value so that the 1 below must come from the query. That count also shows
  // that the refused name left no key behind.
  DWORD sub_keys = 9;
  ASSERT_EQ(RegQueryInfoKeyW(parent.get(), nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 1u);
}

TEST_F(RegKeyTest, AChangeToAKeysSubkeysOrValuesMovesItsLastWriteTime) {
  UniqueKey top = Create(u"Software\\Times");
  Create(u"Software\\Times\\Existing\\Leaf");
  // The cases run in order on one store and build on each other: Existing must outlast the cases
  // that use it, and its Leaf must still be there when the delete case comes.
  struct Case {
    const char* change;
    const char16_t* key;  // the key whose time is watched
    std::function<void()> make;
    bool moves;
  } cases[] = {
      {"creating a subkey", u"Software\\Times", [&] { Create(u"Software\\Times\\New"); }, true},
      {"creating a branch below an existing subkey", u"Software\\Times\\Existing",
       [&] { Create(u"Software\\Times\\Existing\\Branch\\Deeper"); }, true},
      {"opening an existing subkey through create", u"Software\\Times",
       [&] { Create(u"Software\\Times\\Existing"); }, false},
      {"deleting a subkey", u"Software\\Times\\Existing",
       [&] {
         EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Times\\Existing\\Leaf"),
                   ERROR_SUCCESS);
       },
       true},
      {"setting a value", u"Software\\Times", [&] { SetString(top.get(), u"v", u"x"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    // Read afresh for each case, so changes made by earlier cases do not count towards this one.
    const std::uint64_t before = LastWriteOf(c.key);
    // Well past the clock's resolution, so that a write after this has a later time.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    c.make();
    const std::uint64_t after = LastWriteOf(c.key);
    if (c.moves) {
      EXPECT_GT(after, before);
    } else {
      // Going through create without adding anything must leave the time exactly as it was.
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(RegKeyTest, DeleteKeyRefusesAKeyWithSubkeysAndTreeDeletesIt) {
  Create(u"Software\\Tree\\Branch\\Leaf");
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Tree"), ERROR_ACCESS_DENIED);
  UniqueKey still_there;
  // The refusal must be complete: the deepest key is still there, so no part of the branch was
  // removed before the error.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tree\\Branch\\Leaf", 0, KEY_READ,
                          still_there.put()),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Tree\\Branch\\LEAF"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Tree\\Branch\\Leaf"),
            ERROR_FILE_NOT_FOUND);
  // Gives the branch a child again, so the tree delete has more than one level to remove.
  Create(u"Software\\Tree\\Branch\\Leaf2");
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Tree"), ERROR_SUCCESS);
  UniqueKey gone;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tree", 0, KEY_READ, gone.put()),
            ERROR_FILE_NOT_FOUND);
  // A predefined root cannot be deleted this way, while an ordinary handle can delete its own key,
  // as shown next.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);
  UniqueKey own = Create(u"Software\\Own");
  EXPECT_EQ(RegDeleteKeyW(own.get(), u""), ERROR_SUCCESS);  // the handle's own key
  // The handle is still open, but the answer is that its key is gone, not that the value is
  // missing.
  EXPECT_EQ(RegQueryValueExW(own.get(), u"v", nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  // A null name is an error here, whereas RegDeleteTreeW accepts null and then empties the key.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegKeyTest, DeleteTreeWithoutSubkeyEmptiesTheKeyAndKeepsIt) {
  UniqueKey top = Create(u"Software\\Emptied");
  Create(u"Software\\Emptied\\A\\B");
  SetString(top.get(), u"kept?", u"no");
  ASSERT_EQ(RegDeleteTreeW(top.get(), nullptr), ERROR_SUCCESS);
  // Both counts start at 9 so that the zeros below must have been written by the query.
  DWORD sub_keys = 9, values = 9;
  ASSERT_EQ(RegQueryInfoKeyW(top.get(), nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr,
                             &values, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 0u);
  EXPECT_EQ(values, 0u);
}

TEST_F(RegKeyTest, AHandleToADeletedKeyGivesKeyDeleted) {
  UniqueKey victim = Create(u"Software\\Victim");
  UniqueKey child = Create(u"Software\\Victim\\Child");
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Victim"), ERROR_SUCCESS);
  // Recreating the same name makes a new key: the old handles do not reach it.
  UniqueKey reborn = Create(u"Software\\Victim");
  DWORD type = 0;
  const char16_t data[] = u"x";
  EXPECT_EQ(RegQueryValueExW(victim.get(), u"v", nullptr, &type, nullptr, nullptr),
            ERROR_KEY_DELETED);
  // The 4 bytes are "x" and its NUL, two bytes each.
  EXPECT_EQ(RegSetValueExW(victim.get(), u"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(data), 4),
            ERROR_KEY_DELETED);
  UniqueKey sub;
  // The child went with the tree, so its handle is just as dead as the one to the deleted top key.
  EXPECT_EQ(RegOpenKeyExW(child.get(), u"", 0, KEY_READ, sub.put()), ERROR_KEY_DELETED);
  char16_t name[8];
  DWORD chars = 8;
  EXPECT_EQ(RegEnumKeyExW(victim.get(), 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  // Closing still works on a handle whose key was deleted. The release keeps UniqueKey from
  // closing the same handle a second time.
  EXPECT_EQ(RegCloseKey(victim.release()), ERROR_SUCCESS);
}

TEST_F(RegKeyTest, HandlesAreCheckedAndClosedOnce) {
  UniqueKey key = Create(u"Software\\Handles");
  // Taken out of UniqueKey because the test closes it by hand, twice, and the destructor must not
  // do so again.
  HKEY raw = key.release();
  EXPECT_EQ(RegCloseKey(raw), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(raw), ERROR_INVALID_HANDLE);
  HKEY result = nullptr;
  EXPECT_EQ(RegOpenKeyExW(raw, u"", 0, KEY_READ, &result), ERROR_INVALID_HANDLE);
  // A failed open leaves no stale handle in the caller's variable.
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(RegOpenKeyExW(nullptr, u"Software", 0, KEY_READ, &result), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(RegKeyTest, AccessMaskOfTheHandleIsEnforced) {
  Create(u"Software\\Masked");
  UniqueKey reader;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Masked", 0, KEY_READ, reader.put()),
            ERROR_SUCCESS);
  const char16_t data[] = u"x";
  // Rights belong to the handle, not the key: the same key refuses this write and accepts the one
  // made through the writer below.
  EXPECT_EQ(RegSetValueExW(reader.get(), u"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(data), 4),
            ERROR_ACCESS_DENIED);
  UniqueKey writer;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Masked", 0, KEY_WRITE, writer.put()),
            ERROR_SUCCESS);
  DWORD type = 0;
  // The value does not exist yet, since the write above was refused. Getting ERROR_ACCESS_DENIED
  // instead of ERROR_FILE_NOT_FOUND shows that rights are checked before the value is looked up.
  EXPECT_EQ(RegQueryValueExW(writer.get(), u"v", nullptr, &type, nullptr, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExW(writer.get(), u"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(data), 4),
            ERROR_SUCCESS);
}

TEST_F(RegKeyTest, ClassesRootIsMachineSoftwareClasses) {
  UniqueKey via_classes;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"QXKVO.CtxMgr\\CLSID", 0, nullptr, 0, KEY_WRITE,
                            nullptr, via_classes.put(), nullptr),
            ERROR_SUCCESS);
  UniqueKey via_machine;
  // Reads the key back by its full machine path and in other letter case, so both routes must lead
  // to one key and not to two copies.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\qxkvo.ctxmgr\\clsid", 0,
                          KEY_READ, via_machine.put()),
            ERROR_SUCCESS);
}

TEST_F(RegKeyTest, HivesAreSeparate) {
  UniqueKey user;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\OnlyMine", 0, nullptr, 0, KEY_WRITE,
                            nullptr, user.put(), nullptr),
            ERROR_SUCCESS);
  // The classes root is left out because it is a view into the machine hive, as the test above
  // shows.
  for (HKEY other : {HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG}) {
    UniqueKey key;
    EXPECT_EQ(RegOpenKeyExW(other, u"Software\\OnlyMine", 0, KEY_READ, key.put()),
              ERROR_FILE_NOT_FOUND);
  }
  EXPECT_EQ(RegRootFromValue(0x80000001u), HKEY_CURRENT_USER);
  // A number that matches no supported root gives null, not some default root.
  EXPECT_EQ(RegRootFromValue(0x80000004u), nullptr);
  EXPECT_EQ(RegRootValue(HKEY_CURRENT_CONFIG), 0x80000005u);
  // An ordinary handle is not a root, even one opened below a root, and gives 0.
  EXPECT_EQ(RegRootValue(user.get()), 0u);
}

TEST_F(RegKeyTest, QueryInfoReportsCountsAndLongestNamesAndData) {
  UniqueKey key;
  // An array and not a literal, because the class parameter points to non-const characters.
  char16_t key_class[] = u"DeviceClass";
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Info", 0, key_class, 0, KEY_ALL_ACCESS,
                            nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  Create(u"Software\\Info\\abc");
  Create(u"Software\\Info\\abcdef");
  // Five digits and the NUL make 6 units of 2 bytes. The longest data and the longest name sit on
  // different values, so the two maxima must be tracked separately.
  SetString(key.get(), u"n", u"12345");        // 12 bytes
  SetString(key.get(), u"longer_name", u"1");  // 11 units of name
  char16_t class_buffer[32];
  DWORD class_chars = 32, sub_keys = 0, max_sub_key = 0, values = 0, max_value_name = 0,
        max_bytes = 0;
  DWORD file_time[2] = {0, 0};
  ASSERT_EQ(
      RegQueryInfoKeyW(key.get(), class_buffer, &class_chars, nullptr, &sub_keys, &max_sub_key,
                       nullptr, &values, &max_value_name, &max_bytes, nullptr, file_time),
      ERROR_SUCCESS);
  // The returned count leaves out the NUL, so it serves directly as the string's length.
  EXPECT_EQ(std::u16string(class_buffer, class_chars), u"DeviceClass");
  EXPECT_EQ(sub_keys, 2u);
  EXPECT_EQ(max_sub_key, 6u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(max_value_name, 11u);
  // The other value's data, "1" and its NUL, takes only 4 bytes.
  EXPECT_EQ(max_bytes, 12u);
  // The high half counts steps of 2^32 times 100 ns, about 7 minutes each, so any present-day time
  // makes it nonzero.
  EXPECT_NE(file_time[1], 0u);  // some time after 1601
}

}  // namespace
}  // namespace ctxmgr::registry
