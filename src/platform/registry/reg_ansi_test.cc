/*
 * Checks the 8-bit registry functions against the wide ones on one store: text written through
 * either form must read back through the other, with sizes counted in the units of the form that
 * asks. Non-ASCII text is used throughout because its length differs between UTF-8 and UTF-16, so
 * a size reported in the wrong unit shows up as a wrong number. Within a test the steps build on
 * each other, and later calls reuse keys, values and size variables left by earlier ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::registry {
namespace {

using RegAnsiTest = TemporaryStore;

// Covers both directions, narrow to wide and then wide to narrow, and looks values up in another
// letter case than they were written in ("Name" as "name", "Wide" as "WIDE").
TEST_F(RegAnsiTest, StringsWrittenThroughOneFormReadBackThroughTheOther) {
  UniqueKey key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Caf\xc3\xa9", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  // "Ünïcode €" in UTF-8 with its NUL: 14 bytes; in UTF-16: 9 units + NUL = 20 bytes.
  const char narrow[] =
      "\xc3\x9c"
      "n"
      "\xc3\xaf"
      "code \xe2\x82\xac";
  ASSERT_EQ(RegSetValueExA(key.get(), "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(narrow),
                           sizeof narrow),
            ERROR_SUCCESS);
  // The first query passes no buffer and learns only the size; the second passes the real
  // capacity, since `bytes` is both input and output.
  DWORD bytes = 0;
  ASSERT_EQ(RegQueryValueExW(key.get(), u"name", nullptr, nullptr, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, 20u);
  char16_t wide[16];
  bytes = sizeof wide;
  ASSERT_EQ(
      RegQueryValueExW(key.get(), u"name", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &bytes),
      ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(wide), u"\u00dcn\u00efcode \u20ac");

  SetString(key.get(), u"Wide", u"\u00e9t\u00e9");  // 8 bytes wide, 6 in UTF-8
  DWORD type = 0;
  bytes = 0;
  ASSERT_EQ(RegQueryValueExA(key.get(), "WIDE", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, 6u);
  // One byte short of the 6 that the text and its NUL take. The refused call must still set
  // `bytes` to 6, which the next call then passes as the capacity of `exact`.
  char small[5];
  bytes = sizeof small;
  EXPECT_EQ(
      RegQueryValueExA(key.get(), "wide", nullptr, &type, reinterpret_cast<BYTE*>(small), &bytes),
      ERROR_MORE_DATA);
  EXPECT_EQ(bytes, 6u);
  char exact[6];
  ASSERT_EQ(
      RegQueryValueExA(key.get(), "wide", nullptr, &type, reinterpret_cast<BYTE*>(exact), &bytes),
      ERROR_SUCCESS);
  EXPECT_STREQ(exact, "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(type, REG_SZ);

  // The key was created as "Café" through the 8-bit form. Opening it as "CAFÉ" shows that the name
  // was converted rather than stored as raw bytes, and that case folding reaches beyond ASCII.
  UniqueKey wide_open;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\CAF\u00c9", 0, KEY_READ, wide_open.put()),
            ERROR_SUCCESS);
}

TEST_F(RegAnsiTest, MultiStringsAndNonStringDataConvertOnlyWhenTheyAreText) {
  UniqueKey key = Create(u"Software\\Multi");
  const char multi[] = "\xc3\xa4\0b\0";  // "ä", "b", and the list's closing NUL: 6 bytes
  ASSERT_EQ(RegSetValueExA(key.get(), "m", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi),
                           sizeof multi),
            ERROR_SUCCESS);
  // The first two bytes would be valid UTF-8 for "ä" and 0xff never is, so a conversion applied by
  // mistake would change the data or its size.
  const BYTE binary[] = {0xc3, 0xa4, 0, 0xff};
  ASSERT_EQ(RegSetValueExA(key.get(), "b", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
  char16_t wide[8];
  DWORD bytes = sizeof wide;
  ASSERT_EQ(
      RegQueryValueExW(key.get(), u"m", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &bytes),
      ERROR_SUCCESS);
  // The explicit lengths keep the embedded NULs in the comparison: "ä", NUL, "b", NUL and the
  // closing NUL are 5 units, so `bytes` must be 10.
  EXPECT_EQ(std::u16string(wide, bytes / 2), std::u16string(u"\u00e4\0b\0\0", 5));
  BYTE raw[8];
  bytes = sizeof raw;
  ASSERT_EQ(RegQueryValueExA(key.get(), "b", nullptr, nullptr, raw, &bytes), ERROR_SUCCESS);
  ASSERT_EQ(bytes, sizeof binary);
  EXPECT_EQ(std::memcmp(raw, binary, sizeof binary), 0);
}

// One subkey and one value are enough here, since each maximum is then the size of that single
// entry.
TEST_F(RegAnsiTest, EnumerationAndInfoReportUtf8Sizes) {
  UniqueKey key = Create(u"Software\\Sizes8");
  Create(u"Software\\Sizes8\\\u00e9\u00e9");         // 2 units, 4 UTF-8 bytes
  SetString(key.get(), u"\u20ac", u"\u20ac\u20ac");  // name 3 bytes; data 7 bytes in UTF-8
  DWORD sub_keys = 0, max_sub_key = 0, values = 0, max_name = 0, max_data = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &sub_keys, &max_sub_key, nullptr,
                             &values, &max_name, &max_data, nullptr, nullptr),
            ERROR_SUCCESS);
  // The name maxima exclude the NUL (4 and 3), but the data maximum includes it: two euro signs of
  // 3 bytes each and the terminator make 7.
  EXPECT_EQ(max_sub_key, 4u);
  EXPECT_EQ(max_name, 3u);
  EXPECT_EQ(max_data, 7u);
  char name[8];
  DWORD chars = 4;  // one short for the NUL
  EXPECT_EQ(RegEnumKeyExA(key.get(), 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  // A refused call reports the room needed with the NUL, 4 + 1, so `chars` can go straight into
  // the retry.
  EXPECT_EQ(chars, 5u);
  ASSERT_EQ(RegEnumKeyExA(key.get(), 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "\xc3\xa9\xc3\xa9");
  char value_name[8];
  DWORD value_chars = sizeof value_name;
  char data[16];
  DWORD data_bytes = sizeof data;
  ASSERT_EQ(RegEnumValueA(key.get(), 0, value_name, &value_chars, nullptr, nullptr,
                          reinterpret_cast<BYTE*>(data), &data_bytes),
            ERROR_SUCCESS);
  // On success the name's length comes back without its NUL, whereas the data size below counts
  // the terminator.
  EXPECT_EQ(value_chars, 3u);
  EXPECT_EQ(data_bytes, 7u);
  EXPECT_STREQ(data, "\xe2\x82\xac\xe2\x82\xac");
  EXPECT_EQ(RegDeleteValueA(key.get(), "\xe2\x82\xac"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(key.get(), "\xc3\x89\xc3\x89"), ERROR_SUCCESS);  // "ÉÉ" folds to "éé"
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Sizes8"), ERROR_SUCCESS);
}

}  // namespace
}  // namespace ctxmgr::registry
