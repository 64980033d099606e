// The answers a caller sees where the platform's registry has rules of its own about rights,
// short buffers, terminators and paths: each on the real store, in both forms where they differ.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::registry {
namespace {

using RegPlatformRulesTest = TemporaryStore;

const BYTE* Bytes(const void* data) { return static_cast<const BYTE*>(data); }

bool KeyThere(const char16_t* path) {
  UniqueKey key;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

TEST_F(RegPlatformRulesTest, CreatingBelowAHandleOpenedForReadingCreatesTheSubkey) {
  Create(u"Software\\Reader");
  UniqueKey reader;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Reader", 0, KEY_READ, reader.put()),
            ERROR_SUCCESS);
  UniqueKey child;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(reader.get(), u"New\\Deeper", 0, nullptr, 0, KEY_READ, nullptr,
                            child.put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_TRUE(KeyThere(u"Software\\Reader\\New\\Deeper"));
  // The new handle has the rights asked for, not the parent's.
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(child.get(), u"v", 0, REG_DWORD, Bytes(&one), 4), ERROR_ACCESS_DENIED);
  UniqueKey none;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Reader", 0, 0, none.put()),
            ERROR_SUCCESS);
  UniqueKey other;
  EXPECT_EQ(RegCreateKeyExA(none.get(), "Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            other.put(), nullptr),
            ERROR_SUCCESS);
  EXPECT_TRUE(KeyThere(u"Software\\Reader\\Other"));
}

TEST_F(RegPlatformRulesTest, KeyInfoNeedsNoRightOnTheHandle) {
  UniqueKey key = Create(u"Software\\Info");
  Create(u"Software\\Info\\Sub");
  SetString(key.get(), u"v", u"text");
  for (REGSAM access : {REGSAM{0}, KEY_SET_VALUE, KEY_ENUMERATE_SUB_KEYS}) {
    UniqueKey handle;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Info", 0, access, handle.put()),
              ERROR_SUCCESS);
    DWORD sub_keys = 0, values = 0;
    EXPECT_EQ(RegQueryInfoKeyW(handle.get(), nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr,
                               &values, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS)
        << access;
    EXPECT_EQ(sub_keys, 1u);
    EXPECT_EQ(values, 1u);
    EXPECT_EQ(RegQueryInfoKeyA(handle.get(), nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr,
                               &values, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS)
        << access;
  }
}

// A value-name buffer too small: ERROR_MORE_DATA, the name count as the caller passed it, the name
// buffer as it was, and the type and data size reported.
TEST_F(RegPlatformRulesTest, EnumValueWithANameBufferTooSmall) {
  UniqueKey key = Create(u"Software\\EnumName");
  SetString(key.get(), u"Name5", u"abc");  // 8 bytes wide, 4 in UTF-8
  for (const bool eight_bit : {false, true}) {
    for (const bool with_data : {false, true}) {
      char16_t wide_name[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
      char narrow_name[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
      BYTE data[32];
      std::memset(data, 0xAA, sizeof data);
      DWORD chars = 5, type = 0, bytes = sizeof data;
      BYTE* data_out = with_data ? data : nullptr;
      const LSTATUS status =
          eight_bit
              ? RegEnumValueA(key.get(), 0, narrow_name, &chars, nullptr, &type, data_out, &bytes)
              : RegEnumValueW(key.get(), 0, wide_name, &chars, nullptr, &type, data_out, &bytes);
      const std::string what =
          std::string(eight_bit ? "8-bit" : "wide") + (with_data ? " data" : "");
      EXPECT_EQ(status, ERROR_MORE_DATA) << what;
      EXPECT_EQ(chars, 5u) << what;
      EXPECT_EQ(type, REG_SZ) << what;
      EXPECT_EQ(bytes, eight_bit ? 4u : 8u) << what;
      EXPECT_EQ(wide_name[0], u'#') << what;
      EXPECT_EQ(narrow_name[0], '#') << what;
      EXPECT_EQ(data[0], 0xAA) << what;
    }
  }
}

// In the 8-bit form, data that does not fit leaves the name buffer as it was; the wide form
// writes the name.
TEST_F(RegPlatformRulesTest, EightBitEnumValueWithADataBufferTooSmallLeavesTheNameAlone) {
  UniqueKey key = Create(u"Software\\EnumData");
  SetString(key.get(), u"Name", u"abcdef");  // 14 bytes wide, 7 in UTF-8
  char name[16] = "untouched";
  DWORD chars = sizeof name, type = 0;
  BYTE data[4];
  DWORD bytes = sizeof data;
  EXPECT_EQ(RegEnumValueA(key.get(), 0, name, &chars, nullptr, &type, data, &bytes),
            ERROR_MORE_DATA);
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(chars, sizeof name);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(bytes, 7u);
  char16_t wide[16] = u"untouched";
  chars = 16;
  bytes = sizeof data;
  EXPECT_EQ(RegEnumValueW(key.get(), 0, wide, &chars, nullptr, &type, data, &bytes),
            ERROR_MORE_DATA);
  EXPECT_EQ(std::u16string(wide), u"Name");
  EXPECT_EQ(chars, 4u);
  EXPECT_EQ(bytes, 14u);
}

TEST_F(RegPlatformRulesTest, EightBitSizeQueryOfAMissingValueAnswersSizeZero) {
  UniqueKey key = Create(u"Software\\Missing");
  DWORD bytes = 77;
  EXPECT_EQ(RegQueryValueExA(key.get(), "absent", nullptr, nullptr, nullptr, &bytes),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(bytes, 0u);
  // With a buffer, the size is left alone, as it is in the wide form.
  BYTE buffer[4];
  bytes = sizeof buffer;
  EXPECT_EQ(RegQueryValueExA(key.get(), "absent", nullptr, nullptr, buffer, &bytes),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(bytes, sizeof buffer);
  bytes = 77;
  EXPECT_EQ(RegQueryValueExW(key.get(), u"absent", nullptr, nullptr, nullptr, &bytes),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(bytes, 77u);
}

// String data stored without its NUL (3 units, "abc"), read through the 8-bit form.
TEST_F(RegPlatformRulesTest, EightBitQueryEndsTextStoredWithoutANulWhenThereIsRoom) {
  UniqueKey key = Create(u"Software\\NoNul");
  const char16_t text[] = u"abcX";  // the unit after the count is no NUL: stored as counted
  for (DWORD type : {REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ}) {
    ASSERT_EQ(RegSetValueExW(key.get(), u"v", 0, type, Bytes(text), 6), ERROR_SUCCESS);
    struct Case {
      DWORD room;
      LSTATUS status;
      const char* expected;  // the buffer's first four bytes afterwards
    } cases[] = {
        {4, ERROR_SUCCESS, "abc"},   // room for one more: a NUL follows
        {3, ERROR_SUCCESS, "abc#"},  // exactly the data: nothing more is written
        {2, ERROR_MORE_DATA, "####"},
    };
    for (const auto& c : cases) {
      char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
      DWORD bytes = c.room;
      EXPECT_EQ(RegQueryValueExA(key.get(), "v", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                                 &bytes),
                c.status)
          << type << " " << c.room;
      EXPECT_EQ(bytes, 3u) << type << " " << c.room;
      EXPECT_EQ(std::memcmp(buffer, c.expected, 4), 0) << type << " " << c.room;
    }
  }
  // Binary data is never given a NUL, and the wide form copies exactly what is stored.
  const BYTE binary[] = {'a', 'b'};
  ASSERT_EQ(RegSetValueExA(key.get(), "b", 0, REG_BINARY, binary, 2), ERROR_SUCCESS);
  char buffer[4] = {'#', '#', '#', '#'};
  DWORD bytes = sizeof buffer;
  ASSERT_EQ(
      RegQueryValueExA(key.get(), "b", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes),
      ERROR_SUCCESS);
  EXPECT_EQ(buffer[2], '#');
  char16_t wide[4] = {u'#', u'#', u'#', u'#'};
  bytes = sizeof wide;
  ASSERT_EQ(
      RegQueryValueExW(key.get(), u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &bytes),
      ERROR_SUCCESS);
  EXPECT_EQ(wide[3], u'#');
}

// A REG_SZ byte count that leaves out the NUL right after the text: the text is stored with it.
TEST_F(RegPlatformRulesTest, SetStringCountedWithoutTheNulThatFollowsStoresTheNul) {
  UniqueKey key = Create(u"Software\\FollowingNul");
  const char16_t wide_text[] = u"abc";      // a NUL follows the 6 counted bytes
  const char16_t wide_longer[] = u"abcd";   // 'd' follows them
  const char narrow_text[] = "abc";         // a NUL follows the 3 counted bytes
  const char16_t wide_ended[] = u"ab\0\0";  // the count takes in a NUL already
  const char16_t wide_odd[] = u"ab";        // an odd count is not whole text
  struct Case {
    const char* what;
    bool eight_bit;
    DWORD type;
    const void* data;
    DWORD count;
    DWORD stored_bytes;  // as the wide form reads it back
  } cases[] = {
      {"wide, NUL follows", false, REG_SZ, wide_text, 6, 8},
      {"wide, no NUL follows", false, REG_SZ, wide_longer, 6, 6},
      {"8-bit, NUL follows", true, REG_SZ, narrow_text, 3, 8},
      {"wide, count with a NUL", false, REG_SZ, wide_ended, 6, 6},
      {"wide, odd count", false, REG_SZ, wide_odd, 3, 3},
      {"expandable text is kept as counted", false, REG_EXPAND_SZ, wide_text, 6, 6},
      {"binary is kept as counted", false, REG_BINARY, wide_text, 6, 6},
  };
  for (const auto& c : cases) {
    const LSTATUS set = c.eight_bit
                            ? RegSetValueExA(key.get(), "v", 0, c.type, Bytes(c.data), c.count)
                            : RegSetValueExW(key.get(), u"v", 0, c.type, Bytes(c.data), c.count);
    ASSERT_EQ(set, ERROR_SUCCESS) << c.what;
    DWORD bytes = 0;
    ASSERT_EQ(RegQueryValueExW(key.get(), u"v", nullptr, nullptr, nullptr, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, c.stored_bytes) << c.what;
  }
}

TEST_F(RegPlatformRulesTest, APathEndingInTwoBackslashesIsTakenAsOneEndingInOne) {
  UniqueKey created;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Twice\\\\", 0, nullptr, 0, KEY_READ,
                            nullptr, created.put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  struct Case {
    const char* path;
    LSTATUS status;
  } cases[] = {
      {"Software\\Twice", ERROR_SUCCESS},        {"Software\\Twice\\", ERROR_SUCCESS},
      {"Software\\Twice\\\\", ERROR_SUCCESS},    {"Software\\Twice\\\\\\", ERROR_BAD_PATHNAME},
      {"Software\\\\Twice", ERROR_BAD_PATHNAME},
  };
  for (const auto& c : cases) {
    UniqueKey key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, c.path, 0, KEY_READ, key.put()), c.status)
        << c.path;
  }
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Twice\\\\"), ERROR_SUCCESS);
  EXPECT_FALSE(KeyThere(u"Software\\Twice"));
}

// The class "DeviceClass" (11 characters) into buffers of several sizes. The other counts are
// filled in whatever happens to the class.
TEST_F(RegPlatformRulesTest, KeyInfoWithAClassBufferTooSmall) {
  UniqueKey key;
  char16_t key_class[] = u"DeviceClass";
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classy", 0, key_class, 0,
                            KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  SetString(key.get(), u"v", u"x");
  struct Case {
    bool eight_bit;
    DWORD room;
    LSTATUS status;
    DWORD chars_out;
    std::string buffer;  // what the buffer starts with afterwards
  } cases[] = {
      {false, 12, ERROR_SUCCESS, 11, "DeviceClass"},
      {false, 11, ERROR_INSUFFICIENT_BUFFER, 11, "#"},
      {false, 4, ERROR_INSUFFICIENT_BUFFER, 11, "#"},
      {false, 0, ERROR_SUCCESS, 0, "#"},
      {true, 12, ERROR_SUCCESS, 11, "DeviceClass"},
      {true, 11, ERROR_MORE_DATA, 11, std::string("DeviceClas\0", 11)},
      {true, 4, ERROR_MORE_DATA, 11, std::string("Dev\0", 4)},
      {true, 1, ERROR_MORE_DATA, 11, std::string("\0", 1)},
      {true, 0, ERROR_SUCCESS, 0, "#"},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.eight_bit ? "8-bit " : "wide ") + std::to_string(c.room);
    DWORD chars = c.room, values = 0, max_value_name = 0;
    std::string got;
    LSTATUS status;
    if (c.eight_bit) {
      char buffer[16];
      std::memset(buffer, '#', sizeof buffer);
      status = RegQueryInfoKeyA(key.get(), buffer, &chars, nullptr, nullptr, nullptr, nullptr,
                                &values, &max_value_name, nullptr, nullptr, nullptr);
      got.assign(buffer, c.buffer.size());
    } else {
      char16_t buffer[16];
      std::fill(std::begin(buffer), std::end(buffer), u'#');
      status = RegQueryInfoKeyW(key.get(), buffer, &chars, nullptr, nullptr, nullptr, nullptr,
                                &values, &max_value_name, nullptr, nullptr, nullptr);
      for (std::size_t i = 0; i < c.buffer.size(); ++i) got.push_back(static_cast<char>(buffer[i]));
    }
    EXPECT_EQ(status, c.status) << what;
    EXPECT_EQ(chars, c.chars_out) << what;
    EXPECT_EQ(got, c.buffer) << what;
    EXPECT_EQ(values, 1u) << what;
    EXPECT_EQ(max_value_name, 1u) << what;
  }
}

// An 8-bit class is cut between characters, never inside one.
TEST_F(RegPlatformRulesTest, EightBitKeyInfoCutsTheClassAtACharacter) {
  UniqueKey key;
  char key_class[] = "\xc3\xa9\xc3\xa9";  // "éé": 4 bytes
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Cut", 0, key_class, 0, KEY_ALL_ACCESS,
                            nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  DWORD chars = 4;  // room for 3 bytes and the NUL: one whole character
  EXPECT_EQ(RegQueryInfoKeyA(key.get(), buffer, &chars, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  EXPECT_STREQ(buffer, "\xc3\xa9");
  EXPECT_EQ(chars, 4u);
}

// The store outlives the boot, so a key that should vanish at restart is refused; the option
// changes nothing for a key that exists.
TEST_F(RegPlatformRulesTest, VolatileKeysAreRefused) {
  UniqueKey key;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Fleeting\\Child", 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
            ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(key);
  EXPECT_FALSE(KeyThere(u"Software\\Fleeting"));
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Fleeting", 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
            ERROR_NOT_SUPPORTED);
  Create(u"Software\\Lasting");
  DWORD disposition = 0;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Lasting", 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_READ, nullptr, key.put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
}

TEST_F(RegPlatformRulesTest, SetWithNullDataAndASizeIsNoAccess) {
  UniqueKey key = Create(u"Software\\NullData");
  EXPECT_EQ(RegSetValueExW(key.get(), u"v", 0, REG_SZ, nullptr, 2), ERROR_NOACCESS);
  EXPECT_EQ(RegSetValueExA(key.get(), "v", 0, REG_BINARY, nullptr, 1), ERROR_NOACCESS);
  DWORD bytes = 0;
  EXPECT_EQ(RegQueryValueExW(key.get(), u"v", nullptr, nullptr, nullptr, &bytes),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueExW(key.get(), u"v", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
}

TEST_F(RegPlatformRulesTest, KeysGoNoDeeperThanTheLimit) {
  std::u16string path = u"Software";  // depth 1
  for (std::uint32_t depth = 2; depth < kMaxKeyDepth; ++depth) path += u"\\k";
  UniqueKey deepest;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (path + u"\\last").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, deepest.put(), nullptr),
            ERROR_SUCCESS);
  UniqueKey below;
  EXPECT_EQ(RegCreateKeyExW(deepest.get(), u"one more", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            below.put(), nullptr),
            ERROR_INVALID_PARAMETER);
  UniqueKey side;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (path + u"\\side\\two").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, side.put(), nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(KeyThere((path + u"\\side").c_str()));  // nothing of a refused path is made
}

}  // namespace
}  // namespace ctxmgr::registry
