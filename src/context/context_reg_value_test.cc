/*
 * Runs the reading and writing of context registry values against a temporary store, once through
 * the wide registry forms and once through the 8-bit ones. The fixture chooses the form by
 * replacing the platform version source before a test and clearing it afterwards. Most tests write
 * with SetContextRegValue and read back with GetContextRegValue. The test for unusual data writes
 * raw bytes with RegSetValueExW, because SetContextRegValue stores nothing but REG_SZ with a
 * terminator.
 */
#include "context/context_reg_value.h"

#include <gtest/gtest.h>

#include <optional>

#include "foundation/decimal_text.h"
#include "foundation/registry_access.h"
#include "platform/registry/test_store.h"

namespace ctxmgr {
namespace {

using object::UniqueBstr;

// Reporting 4 is what makes UseAnsiRegistry() true in the 8-bit runs; SetUp asserts that it does.
DWORD EightBitVersion() { return 4; }

// Each case runs on the wide forms and on the 8-bit forms.
class ContextRegValueTest : public registry::TemporaryStore,
                            public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    registry::TemporaryStore::SetUp();
    if (GetParam()) foundation::SetPlatformVersionSource(&EightBitVersion);
    // Without this check a replaced version source that had no effect would run the wide forms
    // twice, and the 8-bit results would mean nothing.
    ASSERT_EQ(UseAnsiRegistry(), GetParam());
  }
  void TearDown() override {
    // The source is set outside the fixture object and would outlast it. The wide runs set none of
    // their own, so one left behind would turn them into 8-bit runs.
    foundation::SetPlatformVersionSource(nullptr);
    registry::TemporaryStore::TearDown();
  }

  // Calls RegOpenKeyExW directly, so the answer does not depend on which form the test has chosen.
  static bool KeyExists(const char16_t* path) {
    registry::UniqueKey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
  }

  // Has all three parts, which lets one ID serve each of the four path kinds.
  UniqueBstr id_ = UniqueBstr::From(u"#A#B#C");
};

// `append` follows the path of the kind, so Functions with "\1284.4" ends in
// "...\Functions\1284.4". A null name addresses the key's default value. The first text has a
// character outside ASCII, which must also survive the 8-bit form.
TEST_P(ContextRegValueTest, WritesAndReadsTextAndNumbers) {
  struct Case {
    QXKVO_RegPathEnum kind;
    const char16_t* append;
    const char16_t* name;
    std::u16string text;
    const char16_t* key;
  } cases[] = {
      {QXKVO_RegPathInstanceID, nullptr, u"OSDeviceString", u"usb\\1-2 \u00e4",
       u"Software\\A\\Photoweave\\B\\DeviceInstances\\C"},
      {QXKVO_RegPathInstanceID, nullptr, u"InstallIndex", FormatDecimal(0),
       u"Software\\A\\Photoweave\\B\\DeviceInstances\\C"},
      {QXKVO_RegPathProdClass, nullptr, u"AutoStart", FormatDecimal(-5),
       u"Software\\A\\Photoweave\\B"},
      {QXKVO_RegPathFunctions, u"\\1284.4", u"ConnectionType", u"3",
       u"Software\\A\\Photoweave\\B\\DeviceInstances\\C\\Functions\\1284.4"},
      {QXKVO_RegPathBase, u"\\CtxMgr", u"PCFriendlyName", u"", u"Software\\A\\Photoweave\\CtxMgr"},
      {QXKVO_RegPathBase, u"\\CtxMgr", nullptr, u"default value",
       u"Software\\A\\Photoweave\\CtxMgr"},
  };
  for (const auto& c : cases) {
    UniqueBstr text = UniqueBstr::From(c.text);
    ASSERT_EQ(SetContextRegValue(id_.get(), c.kind, c.append, c.name, text.get()), S_OK);
    EXPECT_TRUE(KeyExists(c.key));
    UniqueBstr read;
    ASSERT_EQ(GetContextRegValue(id_.get(), c.kind, c.append, c.name, read.put()), S_OK);
    // The case with empty text must come back as an empty BSTR and not as null, which comparing
    // the text alone would not show.
    EXPECT_FALSE(read.is_null());
    EXPECT_EQ(read.view(), c.text);
  }
  UniqueBstr stored;
  ASSERT_EQ(
      GetContextRegValue(id_.get(), QXKVO_RegPathProdClass, nullptr, u"AutoStart", stored.put()),
      S_OK);
  EXPECT_EQ(stored.view(), u"-5");
  // Numbers are kept as decimal text: -5 is stored as "-5" and parsed again by the reader.
  EXPECT_EQ(ParseLeadingDecimal(stored.get()), -5);
}

// 1023 characters and the terminator are 1024 units, or 2048 bytes, and just fill the read buffer.
// With 1024 characters the value takes 2050 bytes and reading it fails.
TEST_P(ContextRegValueTest, Reads1023CharactersAndRefuses1024) {
  struct Case {
    std::size_t length;
    HRESULT result;
  } cases[] = {{0, S_OK}, {1022, S_OK}, {1023, S_OK}, {1024, E_FAIL}, {5000, E_FAIL}};
  for (const auto& c : cases) {
    UniqueBstr text = UniqueBstr::From(std::u16string(c.length, u'v'));
    // Writing has no such limit, so even the 5000 characters must be stored; only the read refuses
    // them.
    ASSERT_EQ(SetContextRegValue(id_.get(), QXKVO_RegPathInstanceID, nullptr, u"Long", text.get()),
              S_OK);
    UniqueBstr read = UniqueBstr::From(u"untouched");
    BSTR out = read.get();
    EXPECT_EQ(GetContextRegValue(id_.get(), QXKVO_RegPathInstanceID, nullptr, u"Long", &out),
              c.result)
        << c.length;
    if (out != read.get()) read.reset(out);
    // After a failure `read` still holds "untouched", which is 9 characters long.
    EXPECT_EQ(read.size(), SUCCEEDED(c.result) ? c.length : 9) << c.length;
  }
}

TEST_P(ContextRegValueTest, FailsWithoutTouchingOutputOrStore) {
  UniqueBstr text = UniqueBstr::From(u"x");
  ASSERT_EQ(SetContextRegValue(id_.get(), QXKVO_RegPathInstanceID, nullptr, u"Here", text.get()),
            S_OK);
  // "#A#Q" is a valid ID but has two parts, while the InstanceID and Functions kinds need three.
  UniqueBstr product_class = UniqueBstr::From(u"#A#Q"), bad = UniqueBstr::From(u"A#B#C");
  UniqueBstr empty = UniqueBstr::From(u"#"), null_id;
  struct Case {
    // Borrowed from the UniqueBstr objects above, which must outlive the table.
    BSTR id;
    QXKVO_RegPathEnum kind;
    const char16_t* name;
  } cases[] = {
      {id_.get(), QXKVO_RegPathInstanceID, u"Missing"},         // no such value
      {id_.get(), QXKVO_RegPathFunctions, u"Here"},             // no such key
      {product_class.get(), QXKVO_RegPathInstanceID, u"Here"},  // too few parts
      {product_class.get(), QXKVO_RegPathFunctions, u"Here"},
      {bad.get(), QXKVO_RegPathBase, u"Here"},
      {empty.get(), QXKVO_RegPathBase, u"Here"},
      {null_id.get(), QXKVO_RegPathBase, u"Here"},
      {id_.get(), QXKVO_RegPathUndefined, u"Here"},
      {id_.get(), QXKVO_RegPathHighestIndex, u"Here"},
  };
  for (const auto& c : cases) {
    UniqueBstr read = UniqueBstr::From(u"untouched");
    BSTR out = read.get();
    EXPECT_EQ(GetContextRegValue(c.id, c.kind, nullptr, c.name, &out), E_FAIL);
    // Compares the pointers, so even a new BSTR with the same text would count as a change.
    EXPECT_EQ(out, read.get());
  }
  // Writes with too few parts or a bad ID create nothing.
  for (const auto& c : {cases[2], cases[3], cases[4], cases[5], cases[6], cases[7]}) {
    // The first two cases are left out because their ID and kind are good: a write there would
    // succeed and create the key.
    EXPECT_EQ(SetContextRegValue(c.id, c.kind, nullptr, u"V", text.get()), E_FAIL);
  }
  // The path is composed before a key is created, so a failed write for "#A#Q" does not leave even
  // the product class key behind.
  EXPECT_FALSE(KeyExists(u"Software\\A\\Photoweave\\Q"));
  EXPECT_EQ(GetContextRegValue(id_.get(), QXKVO_RegPathBase, nullptr, u"V", nullptr), E_POINTER);
}

// SetContextRegValue creates the key before it looks at the text. A caller that gets E_FAIL for a
// null text may therefore find a new key without the value, and the read below fails on the
// missing value.
TEST_P(ContextRegValueTest, ANullTextCreatesTheKeyAndWritesNothing) {
  EXPECT_EQ(SetContextRegValue(id_.get(), QXKVO_RegPathFunctions, u"\\Storage", u"Drive", nullptr),
            E_FAIL);
  EXPECT_TRUE(KeyExists(u"Software\\A\\Photoweave\\B\\DeviceInstances\\C\\Functions\\Storage"));
  UniqueBstr read;
  EXPECT_EQ(
      GetContextRegValue(id_.get(), QXKVO_RegPathFunctions, u"\\Storage", u"Drive", read.put()),
      E_FAIL);
}

TEST_P(ContextRegValueTest, TakesAnyValueAsTextUpToItsFirstNul) {
  registry::UniqueKey key = Create(u"Software\\A\\Photoweave\\B");
  const char16_t with_nul[] = u"ab\0cd";
  // Writes all 12 bytes: "ab", a NUL, "cd" and the final NUL. The read must stop after "ab".
  ASSERT_EQ(RegSetValueExW(key.get(), u"Nul", 0, REG_SZ, reinterpret_cast<const BYTE*>(with_nul),
                           sizeof with_nul),
            ERROR_SUCCESS);
  const char16_t unterminated[] = {u'x', u'y'};
  // Four bytes of binary data without a terminator. The wide form ends the text by the returned
  // byte count, 4 / 2 = 2 units; the 8-bit form relies on the buffer having been zeroed.
  ASSERT_EQ(RegSetValueExW(key.get(), u"Raw", 0, REG_BINARY,
                           reinterpret_cast<const BYTE*>(unterminated), 4),
            ERROR_SUCCESS);
  struct Case {
    const char16_t* name;
    std::u16string_view text;
  } cases[] = {{u"Nul", u"ab"}, {u"Raw", u"xy"}};
  // 2048 bytes without a terminator: one character more than can be read.
  const std::u16string full(1024, u'f');
  // These bytes fit the buffer exactly, so it is the missing NUL, and not the size, that makes the
  // read fail.
  ASSERT_EQ(RegSetValueExW(key.get(), u"Full", 0, REG_BINARY,
                           reinterpret_cast<const BYTE*>(full.data()), 2048),
            ERROR_SUCCESS);
  UniqueBstr none;
  EXPECT_EQ(GetContextRegValue(id_.get(), QXKVO_RegPathProdClass, nullptr, u"Full", none.put()),
            E_FAIL);
  EXPECT_TRUE(none.is_null());
  for (const auto& c : cases) {
    UniqueBstr read;
    ASSERT_EQ(GetContextRegValue(id_.get(), QXKVO_RegPathProdClass, nullptr, c.name, read.put()),
              S_OK);
    EXPECT_EQ(read.view(), c.text);
  }
}

INSTANTIATE_TEST_SUITE_P(WideAndEightBit, ContextRegValueTest, ::testing::Bool(),
                         [](const auto& form) { return form.param ? "EightBit" : "Wide"; });

}  // namespace
}  // namespace ctxmgr
