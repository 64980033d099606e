#include "strings/ctx_string.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "foundation/decimal_text.h"
#include "foundation/registry_access.h"
#include "platform/object/bstr.h"
#include "platform/object/com_ptr.h"
#include "platform/registry/unique_key.h"
#include "strings/strings_fixture.h"

namespace ctxmgr {
namespace {

using object::UniqueBstr;

struct Fields {
  LONG id;
  LONG is_dynamic;
  LONG root;
  std::u16string path;
  std::u16string key_name;
};

Fields FieldsOf(DIQXKVOCtxString* s) {
  Fields f{};
  UniqueBstr path;
  UniqueBstr name;
  EXPECT_EQ(s->get_ID(&f.id), S_OK);
  EXPECT_EQ(s->get_IsDynamic(&f.is_dynamic), S_OK);
  EXPECT_EQ(s->get_RegRoot(&f.root), S_OK);
  EXPECT_EQ(s->get_RegPath(path.put()), S_OK);
  EXPECT_EQ(s->get_RegKeyName(name.put()), S_OK);
  f.path = path.view();
  f.key_name = name.view();
  return f;
}

// A string located at HKCU\P, value N, as the collection sets one up before reading.
ComPtr<DIQXKVOCtxString> StringAt(LONG root, std::u16string_view path, std::u16string_view name) {
  ComPtr<DIQXKVOCtxString> s = NewString();
  s->put_RegRoot(root);
  s->put_RegPath(UniqueBstr::From(path).get());
  s->put_RegKeyName(UniqueBstr::From(name).get());
  return s;
}

HRESULT ReadValue(DIQXKVOCtxString* s, std::u16string* value) {
  UniqueBstr out;
  const HRESULT hr = s->get_Value(out.put());
  *value = out.view();
  return hr;
}

class CtxStringTest : public RegistryTest {};

TEST_F(CtxStringTest, ANewStringIsEmptyAndNamedContextString) {
  ComPtr<DIQXKVOCtxString> s = NewString();
  UniqueBstr name;
  ASSERT_EQ(s->get_Name(name.put()), S_OK);
  EXPECT_EQ(name.view(), u"ContextString");
  const Fields f = FieldsOf(s.Get());
  EXPECT_EQ(f.id, 0);
  EXPECT_EQ(f.is_dynamic, 0);
  EXPECT_EQ(f.root, 0);
  EXPECT_EQ(f.path, u"");
  EXPECT_EQ(f.key_name, u"");
  std::u16string value = u"unset";
  EXPECT_EQ(ReadValue(s.Get(), &value), S_OK);
  EXPECT_EQ(value, u"");
  for (HRESULT hr : {s->get_ID(nullptr), s->get_IsDynamic(nullptr), s->get_RegRoot(nullptr),
                     s->get_RegPath(nullptr), s->get_RegKeyName(nullptr), s->get_Value(nullptr),
                     s->get_Name(nullptr)}) {
    EXPECT_EQ(hr, E_POINTER);
  }
}

TEST_F(CtxStringTest, AStringWithoutALocationKeepsItsValueInTheObject) {
  ComPtr<DIQXKVOCtxString> s = NewString();
  ASSERT_EQ(s->put_Value(UniqueBstr::From(u"x").get()), S_OK);
  std::u16string value;
  EXPECT_EQ(ReadValue(s.Get(), &value), S_OK);
  EXPECT_EQ(value, u"x");
  // No location to refresh a registry-backed value from.
  s->put_IsDynamic(1);
  EXPECT_EQ(ReadValue(s.Get(), &value), E_FAIL);
  // A static string takes any value, the texts a stored one could not hold included.
  s->put_IsDynamic(0);
  EXPECT_EQ(s->put_Value(UniqueBstr::From(u"a,b").get()), S_OK);
  EXPECT_EQ(ReadValue(s.Get(), &value), S_OK);
  EXPECT_EQ(value, u"a,b");
  // A negative ID forbids writing.
  s->put_ID(-1);
  EXPECT_EQ(s->put_Value(UniqueBstr::From(u"y").get()), E_FAIL);
  EXPECT_EQ(ReadValue(s.Get(), &value), S_OK);
  EXPECT_EQ(value, u"a,b");
}

TEST_F(CtxStringTest, WritingStoresTheWrittenForm) {
  ComPtr<DIQXKVOCtxString> s = StringAt(kHkcu, u"P", u"N");
  s->put_ID(7);
  s->put_IsDynamic(1);
  ASSERT_EQ(s->put_Value(UniqueBstr::From(u"abc").get()), S_OK);
  EXPECT_EQ(Text(kHkcu, u"P", u"N"), u"7,1,abc");

  s->put_IsDynamic(3);  // stored as it stands
  ASSERT_EQ(s->put_Value(UniqueBstr::From(u"\u00e9t\u00e9").get()), S_OK);
  EXPECT_EQ(Text(kHkcu, u"P", u"N"), u"7,3,\u00e9t\u00e9");

  // The key's default value when no value name is given; missing keys are created.
  ComPtr<DIQXKVOCtxString> d = StringAt(kHklm, u"A\\B\\C", u"");
  ASSERT_EQ(d->put_Value(UniqueBstr::From(u"v").get()), S_OK);
  EXPECT_EQ(Text(kHklm, u"A\\B\\C", u""), u"0,0,v");
}

// Loading a state file assigns every string again; a value that already holds the text is left
// as it is, so its key's last-write time stays and a store the caller cannot write is not asked.
TEST_F(CtxStringTest, AssigningTheTextTheValueHoldsWritesNothing) {
  ComPtr<DIQXKVOCtxString> s = StringAt(kHkcu, u"P", u"N");
  s->put_ID(7);
  ASSERT_EQ(s->put_Value(UniqueBstr::From(u"abc").get()), S_OK);
  const auto last_write = [] {
    registry::UniqueKey key;
    DWORD time[2] = {0, 0};  // the last-write time as the platform's two 32-bit halves
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"P", 0, KEY_READ, key.put()), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, time),
              ERROR_SUCCESS);
    return (static_cast<std::uint64_t>(time[1]) << 32) | time[0];
  };
  const std::uint64_t first = last_write();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(s->put_Value(UniqueBstr::From(u"abc").get()), S_OK);
  EXPECT_EQ(last_write(), first);
  ASSERT_EQ(s->put_Value(UniqueBstr::From(u"abd").get()), S_OK);
  EXPECT_GT(last_write(), first);
  EXPECT_EQ(Text(kHkcu, u"P", u"N"), u"7,0,abd");
}

TEST_F(CtxStringTest, AValueTheReaderCouldNotTakeBackIsRefusedAndNothingChanges) {
  ComPtr<DIQXKVOCtxString> s = StringAt(kHkcu, u"P", u"N");
  s->put_ID(7);
  s->put_IsDynamic(0);
  ASSERT_EQ(s->put_Value(UniqueBstr::From(u"kept").get()), S_OK);
  struct Case {
    const char* what;
    std::u16string value;
  } cases[] = {
      {"longer than a read takes", std::u16string(252, u'x')},  // 4 + 252 = 256 bytes
      {"multi-byte text over the limit", std::u16string(126, u'\u00e9')},
      {"a comma", u"a,b"},
      {"a NUL", std::u16string(u"a\0b", 3)},
      {"empty", u""},
  };
  for (const auto& c : cases) {
    UniqueBstr value(SysAllocStringLen(c.value.data(), static_cast<UINT>(c.value.size())));
    EXPECT_EQ(s->put_Value(value.get()), E_INVALIDARG) << c.what;
    std::u16string now;
    EXPECT_EQ(ReadValue(s.Get(), &now), S_OK) << c.what;
    EXPECT_EQ(now, u"kept") << c.what;
    EXPECT_EQ(Text(kHkcu, u"P", u"N"), u"7,0,kept") << c.what;
  }
  // The longest that fits, read back whole by a fresh string.
  const std::u16string longest(251, u'x');
  ASSERT_EQ(s->put_Value(UniqueBstr::From(longest).get()), S_OK);
  std::u16string back;
  EXPECT_EQ(ReadValue(StringAt(kHkcu, u"P", u"N").Get(), &back), S_OK);
  EXPECT_EQ(back, longest);
  // Nothing is created for a refused value.
  ComPtr<DIQXKVOCtxString> fresh = StringAt(kHkcu, u"New\\Key", u"N");
  EXPECT_EQ(fresh->put_Value(UniqueBstr::From(u"a,b").get()), E_INVALIDARG);
  EXPECT_FALSE(KeyExists(kHkcu, u"New\\Key"));
}

DWORD EightBitPlatform() { return 4; }  // version 4.0: the 8-bit registry forms

// Each case runs with the wide forms and with the 8-bit forms of the registry calls.
class StoredTextFormTest : public CtxStringTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    CtxStringTest::SetUp();
    if (GetParam()) foundation::SetPlatformVersionSource(EightBitPlatform);
  }
  void TearDown() override {
    foundation::SetPlatformVersionSource(nullptr);
    CtxStringTest::TearDown();
  }
};

TEST_P(StoredTextFormTest, ReadsEachStoredTextForm) {
  ASSERT_EQ(UseAnsiRegistry(), GetParam());
  const bool eight_bit = GetParam();
  struct Case {
    const char* what;
    std::u16string stored;  // null-free text stored as REG_SZ at HKCU\P, N
    HRESULT hr;
    std::u16string value;
    LONG id;
    LONG is_dynamic;
  } cases[] = {
      {"plain", u"hello", S_OK, u"hello", 0, 1},
      {"plain number", u"12", S_OK, u"12", 0, 1},
      {"short", u"7,hello", S_OK, u"hello", 7, 1},
      {"written, static", u"7,0,hello", S_OK, u"hello", 7, 0},
      {"written, dynamic", u"7,1,hello", S_OK, u"hello", 7, 1},
      {"written, multi-byte", u"7,1,\u00e9t\u00e9", S_OK, u"\u00e9t\u00e9", 7, 1},
      {"comma in the value", u"7,1,a,b", S_OK, u"a", 7, 1},
      {"empty", u"", S_OK, u"", 0, 1},
      {"longest read", std::u16string(255, u'z'), S_OK, std::u16string(255, u'z'), 0, 1},
      {"too long to read", std::u16string(256, u'z'), E_FAIL, u"", 0, 0},
      // 128 characters, 256 bytes of 8-bit text: too long only where the text is 8-bit.
      {"two-byte characters", std::u16string(128, u'\u00e9'), eight_bit ? E_FAIL : S_OK,
       eight_bit ? u"" : std::u16string(128, u'\u00e9'), 0, eight_bit ? 0 : 1},
  };
  for (const auto& c : cases) {
    SetText(kHkcu, u"P", u"N", c.stored);
    ComPtr<DIQXKVOCtxString> s = StringAt(kHkcu, u"P", u"N");
    std::u16string value;
    EXPECT_EQ(ReadValue(s.Get(), &value), c.hr) << c.what;
    EXPECT_EQ(value, c.value) << c.what;
    const Fields f = FieldsOf(s.Get());
    EXPECT_EQ(f.id, c.id) << c.what;
    EXPECT_EQ(f.is_dynamic, c.is_dynamic) << c.what;
  }
}

TEST_P(StoredTextFormTest, WhatIsWrittenReadsBack) {
  for (const std::u16string& value :
       {std::u16string(u"$My Pictures$"), std::u16string(251, u'w'), std::u16string(125, u'\u00e9'),
        std::u16string(u"\U0001F600 and more")}) {
    ComPtr<DIQXKVOCtxString> writer = StringAt(kHkcu, u"P", u"W");
    writer->put_ID(2);
    writer->put_IsDynamic(1);
    ASSERT_EQ(writer->put_Value(Bstr(value).get()), S_OK);
    std::u16string back;
    EXPECT_EQ(ReadValue(StringAt(kHkcu, u"P", u"W").Get(), &back), S_OK);
    EXPECT_EQ(back, value);
  }
}

// Text stored without its terminator fills the read buffer exactly (256 units, 512 bytes): one
// character over the longest stored text, so a failed read in both forms; 255 units without a
// terminator are still read.
TEST_P(StoredTextFormTest, TextWithoutTerminatorOverTheLimitIsAFailedRead) {
  struct Case {
    std::size_t units;
    HRESULT hr;
  } cases[] = {{256, E_FAIL}, {255, S_OK}};
  for (const auto& c : cases) {
    registry::UniqueKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"P", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.put(), nullptr),
              ERROR_SUCCESS);
    // One more unit than is counted, so that no NUL follows the counted text.
    const std::u16string text(c.units + 1, u'z');
    const auto bytes = static_cast<DWORD>(c.units * sizeof(char16_t));
    ASSERT_EQ(RegSetValueExW(key.get(), u"N", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                             bytes),
              ERROR_SUCCESS);
    DWORD stored = 0;
    ASSERT_EQ(RegQueryValueExW(key.get(), u"N", nullptr, nullptr, nullptr, &stored), ERROR_SUCCESS);
    ASSERT_EQ(stored, bytes) << "stored without a terminator";
    std::u16string value;
    EXPECT_EQ(ReadValue(StringAt(kHkcu, u"P", u"N").Get(), &value), c.hr) << c.units;
    EXPECT_EQ(value, c.hr == S_OK ? std::u16string(c.units, u'z') : u"") << c.units;
  }
}

INSTANTIATE_TEST_SUITE_P(BothRegistryForms, StoredTextFormTest, ::testing::Bool(),
                         [](const auto& form) { return form.param ? "EightBit" : "Wide"; });

TEST_F(CtxStringTest, TakesAnyValueTypeAsTextAndFailsOnAMissingKeyOrValue) {
  SetDword(kHkcu, u"P", u"D", 0x00410042);  // the bytes 42 00 41 00: "BA" as text
  std::u16string value;
  EXPECT_EQ(ReadValue(StringAt(kHkcu, u"P", u"D").Get(), &value), S_OK);
  EXPECT_EQ(value, u"BA");

  EXPECT_EQ(ReadValue(StringAt(kHkcu, u"P", u"Missing").Get(), &value), E_FAIL);
  EXPECT_EQ(ReadValue(StringAt(kHkcu, u"No\\Key", u"N").Get(), &value), E_FAIL);
  EXPECT_EQ(ReadValue(StringAt(0x1234, u"P", u"D").Get(), &value), E_FAIL);  // no such root
}

TEST_F(CtxStringTest, AStaticStringReadsOnceADynamicOneOnEveryRequest) {
  SetText(kHkcu, u"P", u"S", u"1,0,first");
  SetText(kHkcu, u"P", u"D", u"1,1,first");
  ComPtr<DIQXKVOCtxString> fixed = StringAt(kHkcu, u"P", u"S");
  ComPtr<DIQXKVOCtxString> dynamic = StringAt(kHkcu, u"P", u"D");
  std::u16string value;
  ASSERT_EQ(ReadValue(fixed.Get(), &value), S_OK);
  ASSERT_EQ(ReadValue(dynamic.Get(), &value), S_OK);
  SetText(kHkcu, u"P", u"S", u"1,0,second");
  SetText(kHkcu, u"P", u"D", u"1,1,second");
  EXPECT_EQ(ReadValue(fixed.Get(), &value), S_OK);
  EXPECT_EQ(value, u"first");
  EXPECT_EQ(ReadValue(dynamic.Get(), &value), S_OK);
  EXPECT_EQ(value, u"second");

  // A value that went away: the cache answers. A key that went away: a failure, cache or not.
  DeleteValue(kHkcu, u"P", u"D");
  EXPECT_EQ(ReadValue(dynamic.Get(), &value), S_OK);
  EXPECT_EQ(value, u"second");
  dynamic->put_RegPath(UniqueBstr::From(u"Gone").get());
  EXPECT_EQ(ReadValue(dynamic.Get(), &value), E_FAIL);
}

TEST_F(CtxStringTest, ChangingTheLocationEmptiesTheValueAndTheSameLocationKeepsIt) {
  ComPtr<DIQXKVOCtxString> s = NewString();
  ASSERT_EQ(s->put_Value(UniqueBstr::From(u"x").get()), S_OK);
  std::u16string value;
  const auto value_after = [&](auto change) {
    s->put_Value(UniqueBstr::From(u"x").get());
    change();
    ReadValue(s.Get(), &value);
    return value;
  };
  // RegRoot stays 0 in these, so the value is the cache alone.
  EXPECT_EQ(value_after([&] { s->put_RegPath(nullptr); }), u"x");  // null equals empty
  EXPECT_EQ(value_after([&] { s->put_RegPath(UniqueBstr::From(u"").get()); }), u"x");
  EXPECT_EQ(value_after([&] { s->put_RegPath(UniqueBstr::From(u"p").get()); }), u"");
  EXPECT_EQ(value_after([&] { s->put_RegPath(UniqueBstr::From(u"p").get()); }), u"x");
  EXPECT_EQ(value_after([&] { s->put_RegPath(UniqueBstr::From(u"P").get()); }), u"");
  EXPECT_EQ(value_after([&] { s->put_RegKeyName(UniqueBstr::From(u"n").get()); }), u"");
  EXPECT_EQ(value_after([&] { s->put_RegKeyName(UniqueBstr::From(u"n").get()); }), u"x");
  EXPECT_EQ(value_after([&] { s->put_RegRoot(0); }), u"x");
  EXPECT_EQ(value_after([&] { s->put_ID(9); }), u"x");
}

TEST_F(CtxStringTest, FollowsLinksAndWritesTheDefaultWhereTheTargetIsMissing) {
  // Flags 8193: selector 0x2000 (the current user's root), bit 0 set.
  SetText(kHklm, u"P", u"N", u"0,8193,P2,N2,def");
  ComPtr<DIQXKVOCtxString> s = StringAt(kHklm, u"P", u"N");
  std::u16string value;
  EXPECT_EQ(ReadValue(s.Get(), &value), S_OK);
  EXPECT_EQ(value, u"def");
  EXPECT_EQ(Text(kHkcu, u"P2", u"N2"), u"0,1,def");
  Fields f = FieldsOf(s.Get());
  EXPECT_EQ(f.root, kHkcu);
  EXPECT_EQ(f.path, u"P2");
  EXPECT_EQ(f.key_name, u"N2");

  // Now the target exists: its text is read, and the string stays there.
  SetText(kHkcu, u"P2", u"N2", u"5,1,target");
  EXPECT_EQ(ReadValue(s.Get(), &value), S_OK);
  EXPECT_EQ(value, u"target");
  EXPECT_EQ(FieldsOf(s.Get()).id, 5);

  // A link without a default to a missing target empties the value.
  SetText(kHklm, u"P", u"E", u"0,12289,Nowhere,N");  // 0x3001: the machine root
  ComPtr<DIQXKVOCtxString> e = StringAt(kHklm, u"P", u"E");
  e->put_Value(nullptr);
  EXPECT_EQ(ReadValue(e.Get(), &value), S_OK);
  EXPECT_EQ(value, u"");
  EXPECT_FALSE(KeyExists(kHklm, u"Nowhere"));
}

TEST_F(CtxStringTest, LinkRootSelectors) {
  struct Case {
    LONG flags;
    LONG start_root;
    LONG target_root;
  } cases[] = {
      {0x1001, kHklm, kHkcr}, {0x2001, kHklm, kHkcu}, {0x3001, kHkcu, kHklm},
      {0x6001, kHkcu, kHkcu}, {0x7001, kHklm, kHklm},
  };
  for (const auto& c : cases) {
    SetText(c.target_root, u"T", u"N", u"1,1,there");
    SetText(c.start_root, u"S", u"N", u"1," + FormatDecimal(c.flags) + u",T,N");
    ComPtr<DIQXKVOCtxString> s = StringAt(c.start_root, u"S", u"N");
    std::u16string value;
    EXPECT_EQ(ReadValue(s.Get(), &value), S_OK) << c.flags;
    EXPECT_EQ(value, u"there") << c.flags;
    EXPECT_EQ(FieldsOf(s.Get()).root, c.target_root) << c.flags;
  }
}

TEST_F(CtxStringTest, ALinkChainStopsAfterTheSecondLink) {
  SetText(kHkcu, u"L", u"1", u"0,8193,L,2,d1");
  SetText(kHkcu, u"L", u"2", u"0,8193,L,3,d2");
  SetText(kHkcu, u"L", u"3", u"0,8193,L,4,d3");  // read as a written form: its path is the value
  SetText(kHkcu, u"L", u"4", u"0,1,never");
  ComPtr<DIQXKVOCtxString> s = StringAt(kHkcu, u"L", u"1");
  std::u16string value;
  EXPECT_EQ(ReadValue(s.Get(), &value), S_OK);
  EXPECT_EQ(value, u"L");
  EXPECT_EQ(FieldsOf(s.Get()).key_name, u"3");

  // A link to itself ends the same way.
  SetText(kHkcu, u"Self", u"N", u"0,8193,Self,N,d");
  EXPECT_EQ(ReadValue(StringAt(kHkcu, u"Self", u"N").Get(), &value), S_OK);
  EXPECT_EQ(value, u"Self");
}

TEST_F(CtxStringTest, AStaticLinkTargetAnswersFromTheCacheUntilItIsEmptied) {
  // Flags 0x2000 without bit 0: the string turns static on the way, and a value it already holds
  // answers without reading the target.
  ComPtr<DIQXKVOCtxString> s = StringAt(kHklm, u"P", u"N");
  s->put_IsDynamic(1);
  s->put_Value(UniqueBstr::From(u"cached").get());
  SetText(kHklm, u"P", u"N", u"0,8192,P2,N2,def");
  SetText(kHkcu, u"P2", u"N2", u"0,0,target");
  std::u16string value;
  EXPECT_EQ(ReadValue(s.Get(), &value), S_OK);
  EXPECT_EQ(value, u"cached");
  EXPECT_EQ(FieldsOf(s.Get()).root, kHkcu);
}

TEST_F(CtxStringTest, AnswersItsInterfacesAndItsErrorInfoQuestion) {
  ComPtr<DIQXKVOCtxString> s = NewString();
  ComPtr<IDispatch> dispatch;
  ComPtr<IQXKVOPropStorage> storage;
  ComPtr<IQXKVONamedObject> named;
  ComPtr<ISupportErrorInfo> errors;
  EXPECT_EQ(s.As(&dispatch), S_OK);
  EXPECT_EQ(s.As(&storage), S_OK);
  EXPECT_EQ(s.As(&named), S_OK);
  ASSERT_EQ(s.As(&errors), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(DIQXKVOCtxString::kIid), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IQXKVOPropStorage::kIid), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IQXKVONamedObject::kIid), S_FALSE);
  ASSERT_EQ(named->SetName(UniqueBstr::From(u"ImagesDir").get()), S_OK);
  UniqueBstr name;
  ASSERT_EQ(s->get_Name(name.put()), S_OK);
  EXPECT_EQ(name.view(), u"ImagesDir");
}

}  // namespace
}  // namespace ctxmgr
