/*
 * Exercises registry values through the wide calls, plus the 8-bit set in the size limit test, on
 * the TemporaryStore fixture. Each test creates a key, writes values under it and reads them back
 * by query, enumeration or key info. Statuses are checked together with the sizes the calls
 * report, because callers choose their buffers from those sizes. Many size arguments carry the
 * capacity in and the needed or used size out, so the tests set them again before a call that
 * depends on them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::registry {
namespace {

using RegValueTest = TemporaryStore;

// Views typed data as the bytes that the set calls take, without copying it; null stays null,
// which the REG_NONE case relies on.
const BYTE* Bytes(const void* data) { return static_cast<const BYTE*>(data); }

// All values are written before the first is read back, so a set that disturbed a neighbouring
// value would show as well.
TEST_F(RegValueTest, ValuesRoundTripWithTheirTypes) {
  UniqueKey key = Create(u"Software\\Types");
  const std::uint32_t dword = 0xDEADBEEF;
  const std::uint64_t qword = 0x0123456789ABCDEFull;
  const char16_t multi[] = u"one\0two\0";  // two strings and the list's closing NUL
  const BYTE binary[] = {0, 1, 2, 0xFF};
  struct Case {
    const char16_t* name;
    DWORD type;
    const void* data;
    // Counted in bytes and, for text, with the NUL: the 11 characters of $ImagesDir$ and their NUL
    // are 12 units, so 24 bytes.
    DWORD bytes;
  } cases[] = {
      {u"dword", REG_DWORD, &dword, 4},
      {u"qword", REG_QWORD, &qword, 8},
      {u"multi", REG_MULTI_SZ, multi, sizeof multi},
      {u"binary", REG_BINARY, binary, sizeof binary},
      {u"none", REG_NONE, nullptr, 0},
      {u"expand", REG_EXPAND_SZ, u"$ImagesDir$", 24},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(RegSetValueExW(key.get(), c.name, 0, c.type, Bytes(c.data), c.bytes), ERROR_SUCCESS);
  }
  for (const auto& c : cases) {
    BYTE buffer[64] = {};
    // No case has type 99, so a query that left the type unwritten would fail the check. The size
    // has to start at the full capacity on each pass, since the query replaces it with the size of
    // the data.
    DWORD type = 99, bytes = sizeof buffer;
    ASSERT_EQ(RegQueryValueExW(key.get(), c.name, nullptr, &type, buffer, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(bytes, c.bytes);
    // The REG_NONE case has a null data pointer, which memcmp must not be given even for a length
    // of 0.
    if (c.bytes != 0) {
      EXPECT_EQ(std::memcmp(buffer, c.data, c.bytes), 0);
    }
  }
}

TEST_F(RegValueTest, SizeQueriesAndShortBuffersReportTheNeededSize) {
  UniqueKey key = Create(u"Software\\Sizes");
  SetString(key.get(), u"text", u"hello");  // 12 bytes with the NUL
  DWORD type = 0, bytes = 0;
  // Without a buffer the query succeeds and reports type and size only. The name is given in
  // another case than it was set in, as lookup ignores case.
  EXPECT_EQ(RegQueryValueExW(key.get(), u"TEXT", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, 12u);
  EXPECT_EQ(type, REG_SZ);
  // One byte less than the 12 needed, filled with a marker so that a partial copy would be seen.
  BYTE small[11];
  std::memset(small, 0xAA, sizeof small);
  bytes = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key.get(), u"text", nullptr, &type, small, &bytes), ERROR_MORE_DATA);
  EXPECT_EQ(bytes, 12u);
  EXPECT_EQ(small[0], 0xAA);  // nothing half-copied
  // Five letters and the NUL are 6 units, exactly the 12 bytes needed: a buffer that just fits is
  // accepted.
  char16_t exact[6];
  bytes = sizeof exact;
  EXPECT_EQ(
      RegQueryValueExW(key.get(), u"text", nullptr, &type, reinterpret_cast<BYTE*>(exact), &bytes),
      ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(exact), u"hello");
  // A buffer without a size has no known capacity and is refused; with neither of them, the next
  // call merely asks whether the value exists.
  EXPECT_EQ(RegQueryValueExW(key.get(), u"text", nullptr, &type, small, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key.get(), u"text", nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
}

TEST_F(RegValueTest, DefaultValueIsTheEmptyNameAndAbsentUntilSet) {
  UniqueKey key = Create(u"Software\\Default");
  DWORD bytes = 0;
  // The key exists but its default value does not, so even a pure size query reports a missing
  // value.
  EXPECT_EQ(RegQueryValueExW(key.get(), nullptr, nullptr, nullptr, nullptr, &bytes),
            ERROR_FILE_NOT_FOUND);
  // Set through a null name and read through an empty one: both select the same value.
  SetString(key.get(), nullptr, u"default");
  EXPECT_EQ(RegQueryValueExW(key.get(), u"", nullptr, nullptr, nullptr, &bytes), ERROR_SUCCESS);
  // Seven letters and the NUL are 8 units of 2 bytes.
  EXPECT_EQ(bytes, 16u);
  EXPECT_EQ(RegDeleteValueW(key.get(), u""), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key.get(), u""), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegValueTest, ValuesEnumerateInCreationOrderAndOverwriteKeepsPlaceAndSpelling) {
  UniqueKey key = Create(u"Software\\Order");
  // These names are in neither ascending nor descending order, so an enumeration that sorted them
  // would fail the final check.
  for (const char16_t* name : {u"zeta", u"Alpha", u"mid"}) SetString(key.get(), name, u"1");
  // Matches the existing Alpha without regard to case, so it replaces the data and adds no fourth
  // value.
  SetString(key.get(), u"ALPHA", u"overwritten");
  std::vector<std::u16string> names;
  for (DWORD index = 0;; ++index) {
    char16_t name[32];
    // Both sizes are declared inside the loop because each call overwrites them; a short name
    // would otherwise shrink the room offered to the next one.
    DWORD chars = 32;
    BYTE data[64];
    DWORD bytes = sizeof data;
    const LSTATUS status =
        RegEnumValueW(key.get(), index, name, &chars, nullptr, nullptr, data, &bytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    // On success the count leaves out the NUL, so it is the exact length of the name.
    names.emplace_back(name, chars);
    if (names.back() == u"Alpha") {
      // The 11 letters of the new text and the NUL take 24 bytes; the data first set, u"1", would
      // give 4.
      EXPECT_EQ(bytes, 24u);
    }
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"zeta", u"Alpha", u"mid"}));
}

TEST_F(RegValueTest, EnumValueShortBuffersReportNeededSizes) {
  UniqueKey key = Create(u"Software\\EnumSizes");
  SetString(key.get(), u"Name5", u"abc");  // 8 bytes
  char16_t name[16];
  // Name5 has 5 units but needs room for 6, as the count passed in must include the NUL.
  DWORD chars = 5;
  BYTE data[16];
  DWORD bytes = sizeof data;
  DWORD type = 0;
  EXPECT_EQ(RegEnumValueW(key.get(), 0, name, &chars, nullptr, &type, data, &bytes),
            ERROR_MORE_DATA);
  EXPECT_EQ(chars, 5u);  // left as passed; the type and data size are still reported
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(bytes, 8u);
  chars = 6;  // the name fits now, the data does not
  bytes = 7;
  EXPECT_EQ(RegEnumValueW(key.get(), 0, name, &chars, nullptr, nullptr, data, &bytes),
            ERROR_MORE_DATA);
  EXPECT_EQ(bytes, 8u);
  EXPECT_EQ(chars, 5u);
  EXPECT_EQ(std::u16string(name), u"Name5");  // the wide form writes the name that fits
  // The call before left 5 here, which would be too short again. The data size needs no reset: it
  // was left at 8, just what the data needs.
  chars = 6;
  EXPECT_EQ(RegEnumValueW(key.get(), 0, name, &chars, nullptr, nullptr, data, &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(chars, 5u);
  EXPECT_EQ(RegEnumValueW(key.get(), 0, nullptr, &chars, nullptr, nullptr, data, &bytes),
            ERROR_INVALID_PARAMETER);
}

// Without a NUL right after the counted text (where it would be taken along), data is kept as
// counted.
TEST_F(RegValueTest, StringStoredWithoutItsNulIsKeptExactly) {
  UniqueKey key = Create(u"Software\\NoNul");
  const char16_t text[] = u"abcd";
  // Six bytes count only abc. The unit after them is d and not a NUL, so nothing is added to the
  // stored data.
  ASSERT_EQ(RegSetValueExW(key.get(), u"v", 0, REG_SZ, Bytes(text), 6), ERROR_SUCCESS);
  // Filled with x so that a NUL appended by the store or by the query would show in the fourth
  // unit.
  char16_t buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
  DWORD bytes = sizeof buffer;
  ASSERT_EQ(
      RegQueryValueExW(key.get(), u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes),
      ERROR_SUCCESS);
  EXPECT_EQ(bytes, 6u);
  EXPECT_EQ(std::u16string(buffer, 4), u"abcx");
}

TEST_F(RegValueTest, ValueNameLimitAndBadArguments) {
  UniqueKey key = Create(u"Software\\Limits");
  // The longest allowed name and one a single unit longer, to pin both sides of the limit.
  const std::u16string longest(16383, u'v');
  const std::u16string too_long(16384, u'v');
  const std::uint32_t one = 1;
  EXPECT_EQ(RegSetValueExW(key.get(), longest.c_str(), 0, REG_DWORD, Bytes(&one), 4),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key.get(), too_long.c_str(), 0, REG_DWORD, Bytes(&one), 4),
            ERROR_INVALID_PARAMETER);
  // Null data with a size above 0 has its own status; null with size 0 is a valid empty value, as
  // the REG_NONE case shows.
  EXPECT_EQ(RegSetValueExW(key.get(), u"v", 0, REG_DWORD, nullptr, 4), ERROR_NOACCESS);
  // A backslash is an ordinary character in a value name.
  EXPECT_EQ(RegSetValueExW(key.get(), u"a\\b", 0, REG_DWORD, Bytes(&one), 4), ERROR_SUCCESS);
  DWORD values = 0, max_name = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &values, &max_name, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // The longest name and the one with the backslash: the two refused sets left nothing behind. The
  // longest length is reported without the NUL.
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(max_name, 16383u);
}

TEST_F(RegValueTest, DeleteValueNeedsSetAccessAndAnExistingValue) {
  UniqueKey key = Create(u"Software\\Deletes");
  SetString(key.get(), u"gone", u"soon");
  UniqueKey reader;
  // KEY_READ (0x20019) does not contain KEY_SET_VALUE (0x2), so this handle may query the value
  // but not delete it.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Deletes", 0, KEY_READ, reader.put()),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(reader.get(), u"gone"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(key.get(), u"GONE"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key.get(), u"gone"), ERROR_FILE_NOT_FOUND);
  // The reader was opened before the deletion and still sees its effect.
  EXPECT_EQ(RegQueryValueExW(reader.get(), u"gone", nullptr, nullptr, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace ctxmgr::registry

namespace ctxmgr::registry {
namespace {

using ValueSizeTest = TemporaryStore;

TEST_F(ValueSizeTest, DataUpToTheLimitIsStoredAndOneByteMoreIsRefusedInBothForms) {
  UniqueKey key = Create(u"Software\\Sizes");
  std::string data(kMaxValueBytes + 1, '\x5a');
  // Stays valid for the whole test: the later writes to data change single characters and never
  // its length, so the buffer does not move.
  const auto* bytes = reinterpret_cast<const BYTE*>(data.data());
  // The refused size comes first, under the same name, so the set that follows also shows that a
  // refusal does not block the name.
  EXPECT_EQ(RegSetValueExW(key.get(), u"big", 0, REG_BINARY, bytes, kMaxValueBytes + 1),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExW(key.get(), u"big", 0, REG_BINARY, bytes, kMaxValueBytes), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key.get(), u"big", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, kMaxValueBytes);
  // The limit counts the stored bytes: 8-bit text is stored as UTF-16, twice its ASCII length
  // (the counts take in the terminating NUL).
  data[kMaxValueBytes / 2] = '\0';
  // The count is 4194305 bytes with the NUL, which become 8388610 bytes as UTF-16, 2 over the
  // limit of 8388608.
  EXPECT_EQ(RegSetValueExA(key.get(), "text", 0, REG_SZ, bytes, kMaxValueBytes / 2 + 1),
            ERROR_INVALID_PARAMETER);
  data[kMaxValueBytes / 2 - 1] = '\0';
  // With the NUL moved one place forward the count is 4194304, and the stored text takes exactly
  // 8388608 bytes.
  EXPECT_EQ(RegSetValueExA(key.get(), "text", 0, REG_SZ, bytes, kMaxValueBytes / 2), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key.get(), u"text", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, kMaxValueBytes);
}

}  // namespace
}  // namespace ctxmgr::registry
