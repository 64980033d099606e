/*
 * Exercises a string collection through its COM interface and checks the outcome both in the
 * objects and in the registry values behind them. The tests fill an empty collection by Add,
 * called directly or through Invoke, by AddFromRegistry, or by setting a context ID, then read it
 * back by position, counted from 1, or by name and ID through Find. A registry string is one text
 * of ID, dynamic flag and value: 3,1,written is ID 3, dynamic, with the value "written". From Add,
 * S_OK means a new string and S_FALSE one that was already there.
 */
#include "strings/ctx_strings.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/registry_access.h"
#include "platform/object/com_object.h"
#include "platform/object/variant.h"
#include "platform/text/utf.h"
#include "strings/ctx_string.h"
#include "strings/strings_fixture.h"

namespace ctxmgr {
namespace {

using object::UniqueBstr;

class CtxStringsTest : public RegistryTest {};

TEST_F(CtxStringsTest, ANewCollectionIsEmpty) {
  ComPtr<DIQXKVOCtxStrings> c = NewCollection();
  EXPECT_EQ(CountOf(c.Get()), 0);
  UniqueBstr text;
  ASSERT_EQ(c->get_ContextID(text.put()), S_OK);
  EXPECT_EQ(text.view(), u"");
  ComPtr<IDispatch> found;
  EXPECT_EQ(c->get_Parent(found.GetAddressOf()), E_FAIL);
  // An absent name with ID 0 accepts whatever item comes first, so this can fail only because
  // there is no item.
  EXPECT_EQ(c->Find(nullptr, 0, found.GetAddressOf()), E_FAIL);
  // E_FAIL rather than E_POINTER: Find may be called without an output, just to ask whether a
  // string exists.
  EXPECT_EQ(c->Find(Bstr(u"").get(), 0, nullptr), E_FAIL);
  object::UniqueVariant item;
  // Position 1 is well formed but past the end, which gives E_FAIL; positions below 1 can never
  // exist and give E_INVALIDARG.
  EXPECT_EQ(c->get_Item(1, item.put()), E_FAIL);
  EXPECT_EQ(c->get_Item(0, item.put()), E_INVALIDARG);
  EXPECT_EQ(c->get_Item(-1, item.put()), E_INVALIDARG);
  EXPECT_EQ(c->Delete(Bstr(u"x").get(), 0), E_NOTIMPL);
  ComPtr<IQXKVONamedObject> named;
  ASSERT_EQ(c.As(&named), S_OK);
  ASSERT_EQ(named->GetName(text.put()), S_OK);
  EXPECT_EQ(text.view(), u"ContextStrings");
  ComPtr<ISupportErrorInfo> errors;
  ASSERT_EQ(c.As(&errors), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(DIQXKVOCtxStrings::kIid), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IQXKVOPropStorage::kIid), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(DIQXKVOCtxString::kIid), S_FALSE);
  // The null output is noticed before the state of the collection: get_Item(1) and get_Parent
  // would otherwise report E_FAIL here, as they do above.
  for (HRESULT hr :
       {c->get_Count(nullptr), c->get_ContextID(nullptr), c->get_Parent(nullptr),
        c->get_Item(1, nullptr), c->ExpandString(nullptr, nullptr), c->get__NewEnum(nullptr)}) {
    EXPECT_EQ(hr, E_POINTER);
  }
}

TEST_F(CtxStringsTest, FindTellsAnAbsentNameFromAnEmptyOne) {
  ComPtr<DIQXKVOCtxStrings> c = NewCollection();
  // The order of these calls matters. Both strings named A match when the ID is 0, and the one
  // added first must win although its ID is 1.
  AddStatic(c.Get(), u"A", 1, u"first A");
  AddStatic(c.Get(), u"B", 5, u"B five");
  AddStatic(c.Get(), u"A", 2, u"second A");
  AddStatic(c.Get(), u"", 3, u"unnamed");
  struct Case {
    const char16_t* name;
    LONG id;
    const char16_t* value;  // null: E_FAIL
  } cases[] = {
      {u"A", 0, u"first A"},                              // the first of that name, whatever its ID
      {u"A", 2, u"second A"},   {kAbsent, 5, u"B five"},  // any name with that ID
      {kAbsent, 0, u"first A"},                           // the first item
      {u"", 0, u"unnamed"},                          // an empty name matches only an empty name
      {u"", 5, nullptr},        {u"a", 0, nullptr},  // case-sensitive
      {u"A", 7, nullptr},       {kAbsent, 9, nullptr},
  };
  for (const auto& k : cases) {
    ComPtr<IDispatch> found;
    const HRESULT hr = c->Find(Bstr(k.name).get(), k.id, found.GetAddressOf());
    // A null name cannot go through the UTF-8 conversion, so it is spelled out; a failing case
    // then reads "A/7" or "absent/9".
    const std::string label =
        (k.name == nullptr ? std::string("absent") : text::Utf16ToUtf8(k.name)) + "/" +
        std::to_string(k.id);
    if (k.value == nullptr) {
      EXPECT_EQ(hr, E_FAIL) << label;
      EXPECT_FALSE(found) << label;
      continue;
    }
    ASSERT_EQ(hr, S_OK) << label;
    ComPtr<DIQXKVOCtxString> s;
    ASSERT_EQ(found.As(&s), S_OK) << label;
    EXPECT_EQ(ValueOf(s.Get()), k.value) << label;
  }
  EXPECT_EQ(c->Find(Bstr(u"B").get(), 0, nullptr), S_OK);  // no output wanted
}

TEST_F(CtxStringsTest, FindFailsAtAnItemThatIsNotAString) {
  ComPtr<object::ComObject<CQXKVOCtxStrings>> c;
  ASSERT_EQ(object::CreateObject<CQXKVOCtxStrings>(&c), S_OK);
  ComPtr<DIQXKVOCtxStrings> other = NewCollection();
  object::UniqueVariant not_a_string = object::UniqueVariant::FromDispatch(other.Get());
  // AddItem takes any variant, so a collection can be stored where a string is expected.
  ASSERT_EQ(c->AddItem(*not_a_string.get()), S_OK);
  AddStatic(c.Get(), u"A", 0, u"a");
  // The string A sits at position 2 and would match, but the search ends with a failure at
  // position 1 instead of stepping over the foreign item.
  EXPECT_EQ(c->Find(Bstr(u"A").get(), 0, nullptr), E_FAIL);
  EXPECT_EQ(CountOf(c.Get()), 2);
}

TEST_F(CtxStringsTest, AddAppendsNewStringsAndReturnsExistingOnesWithSFalse) {
  ComPtr<DIQXKVOCtxStrings> c = NewCollection();
  ComPtr<DIQXKVOCtxString> a = AddStatic(c.Get(), u"A", 4, u"old");
  AddStatic(c.Get(), u"B", 0, u"b");
  // Compares object pointers, not contents: the collection must hand back the very string that Add
  // returned.
  EXPECT_EQ(ItemOf(c.Get(), 1), a);
  EXPECT_EQ(NameOf(ItemOf(c.Get(), 2).Get()), u"B");

  // The same name and ID without overwriting: that string, unchanged, and nothing added.
  ComPtr<IDispatch> got;
  EXPECT_EQ(c->Add(Bstr(u"A").get(), 4, 0, 0, nullptr, nullptr, Bstr(u"new").get(), FALSE,
                   got.GetAddressOf()),
            S_FALSE);
  // The string is wrapped as IDispatch so that both sides have the same pointer type and the
  // comparison is one of identity.
  EXPECT_EQ(ComPtr<IDispatch>(a.Get()), got);
  EXPECT_EQ(ValueOf(a.Get()), u"old");
  EXPECT_EQ(CountOf(c.Get()), 2);
  // ... and with overwriting: the same string takes the new value.
  EXPECT_EQ(c->Add(Bstr(u"A").get(), 4, 0, 0, nullptr, nullptr, Bstr(u"new").get(), TRUE, nullptr),
            S_FALSE);
  EXPECT_EQ(ValueOf(a.Get()), u"new");
  EXPECT_EQ(CountOf(c.Get()), 2);
  // ID 0 finds the existing name, whatever its ID.
  EXPECT_EQ(c->Add(Bstr(u"A").get(), 0, 0, 0, nullptr, nullptr, Bstr(u"x").get(), FALSE, nullptr),
            S_FALSE);
  // Another ID is another string.
  ComPtr<DIQXKVOCtxString> a5 = AddStatic(c.Get(), u"A", 5, u"five");
  EXPECT_EQ(CountOf(c.Get()), 3);
  EXPECT_EQ(IdOf(a5.Get()), 5);
  // An empty value is a value; a static string holds it.
  ComPtr<DIQXKVOCtxString> e = AddStatic(c.Get(), u"E", 0, u"");
  // Starts at a value the getter should not produce, so a call that leaves the output untouched is
  // not mistaken for "static".
  LONG dynamic = -1;
  e->get_IsDynamic(&dynamic);
  EXPECT_EQ(dynamic, 0);
  EXPECT_EQ(ValueOf(e.Get()), u"");
}

TEST_F(CtxStringsTest, AddWritesAGivenValueAndLoadsAnAbsentOneFromTheRegistry) {
  ComPtr<DIQXKVOCtxStrings> c = NewCollection();
  ASSERT_EQ(c->Add(Bstr(u"W").get(), 3, 1, kHkcu, Bstr(u"K").get(), Bstr(u"W").get(),
                   Bstr(u"written").get(), FALSE, nullptr),
            S_OK);
  EXPECT_EQ(Text(kHkcu, u"K", u"W"), u"3,1,written");

  // The stored ID and flag differ on purpose from the arguments of the Add below, which passes ID
  // 0 and dynamic 1.
  SetText(kHklm, u"K", u"R", u"8,0,from the store");
  ComPtr<IDispatch> added;
  ASSERT_EQ(c->Add(Bstr(u"R").get(), 0, 1, kHklm, Bstr(u"K").get(), Bstr(u"R").get(), nullptr,
                   FALSE, added.GetAddressOf()),
            S_OK);
  ComPtr<DIQXKVOCtxString> r;
  ASSERT_EQ(added.As(&r), S_OK);
  // ID 0 was passed in, so the 8 can only have come from the stored text: loading replaces the ID
  // as well as the value.
  EXPECT_EQ(IdOf(r.Get()), 8);
  EXPECT_EQ(ValueOf(r.Get()), u"from the store");
  EXPECT_EQ(Text(kHklm, u"K", u"R"), u"8,0,from the store");  // reading writes nothing
}

TEST_F(CtxStringsTest, AddFromRegistryAddsEveryStringValueAndSkipsTheRest) {
  SetText(kHklm, u"Ctx\\Strings", u"A", u"1,0,alpha");
  // A number, not a text, so it must not become a string of the collection.
  SetDword(kHklm, u"Ctx\\Strings", u"D", 7);
  // Without the ID and flag in front, the whole text counts as the value.
  SetText(kHklm, u"Ctx\\Strings", u"B", u"beta");
  SetText(kHklm, u"Ctx\\Strings", u"Long", std::u16string(300, u'l'));  // data does not fit
  // A name of 200 units is too long and its value is skipped, unlike Long above, which keeps its
  // place with an empty value. C is written after it to show that the enumeration goes on.
  SetText(kHklm, u"Ctx\\Strings", std::u16string(200, u'n'), u"long name");
  SetText(kHklm, u"Ctx\\Strings", u"C", u"2,1,gamma");
  ComPtr<DIQXKVOCtxStrings> c = NewCollection();
  ASSERT_EQ(c->AddFromRegistry(kHklm, Bstr(u"Ctx").get(), TRUE), S_OK);
  // Six values are stored; D and the 200-unit name drop out, leaving A, B, Long and C in the order
  // they were written.
  ASSERT_EQ(CountOf(c.Get()), 4);
  const std::u16string names[] = {u"A", u"B", u"Long", u"C"};
  const std::u16string values[] = {u"alpha", u"beta", u"", u"gamma"};
  for (LONG i = 0; i < 4; ++i) {
    ComPtr<DIQXKVOCtxString> s = ItemOf(c.Get(), i + 1);
    ASSERT_TRUE(s);
    EXPECT_EQ(NameOf(s.Get()), names[i]);
    EXPECT_EQ(ValueOf(s.Get()), values[i]) << i;
    UniqueBstr path;
    UniqueBstr key;
    LONG root = 0;
    s->get_RegPath(path.put());
    s->get_RegKeyName(key.put());
    s->get_RegRoot(&root);
    // Each string records the Strings subkey it was read from, not the "Ctx" path given to
    // AddFromRegistry.
    EXPECT_EQ(path.view(), u"Ctx\\Strings");
    EXPECT_EQ(key.view(), names[i]);
    EXPECT_EQ(root, kHklm);
  }
}

DWORD EightBitPlatform() { return 4; }  // version 4.0: the 8-bit registry forms

TEST_F(CtxStringsTest, AddFromRegistryInTheEightBitFormsCountsNamesInBytes) {
  SetText(kHklm, u"Ctx\\Strings", u"Caf\u00e9", u"1,0,\u00e9t\u00e9");
  // 79 one-byte letters are still accepted. The next name has only 40 letters, but each takes two
  // bytes, and 80 is one too many.
  SetText(kHklm, u"Ctx\\Strings", std::u16string(79, u'n'), u"fits");
  SetText(kHklm, u"Ctx\\Strings", std::u16string(40, u'\u00e9'), u"80 bytes");  // skipped
  // Data that does not fit: the 8-bit form leaves the name buffer alone, the value is still added.
  SetText(kHklm, u"Ctx\\Strings", u"Long", std::u16string(300, u'l'));
  SetText(kHklm, u"Ctx\\Strings", u"Last", u"last");
  // Switched only after the values are written, so that the 8-bit forms are used for the reading
  // under test.
  foundation::SetPlatformVersionSource(EightBitPlatform);
  ComPtr<DIQXKVOCtxStrings> c = NewCollection();
  // EXPECT and not ASSERT: a failure must not leave the test before the version source is put
  // back, or later tests would run with the 8-bit forms too.
  EXPECT_EQ(c->AddFromRegistry(kHklm, Bstr(u"Ctx").get(), TRUE), S_OK);
  foundation::SetPlatformVersionSource(nullptr);
  ASSERT_EQ(CountOf(c.Get()), 4);
  EXPECT_EQ(NameOf(ItemOf(c.Get(), 1).Get()), u"Caf\u00e9");
  EXPECT_EQ(ValueOf(ItemOf(c.Get(), 1).Get()), u"\u00e9t\u00e9");
  EXPECT_EQ(NameOf(ItemOf(c.Get(), 2).Get()), std::u16string(79, u'n'));
  EXPECT_EQ(NameOf(ItemOf(c.Get(), 3).Get()), u"Long");
  EXPECT_EQ(ValueOf(ItemOf(c.Get(), 4).Get()), u"last");
}

TEST_F(CtxStringsTest, AddFromRegistryCreatesAMissingStringsKeyAndRefreshesKnownNames) {
  ComPtr<DIQXKVOCtxStrings> c = NewCollection();
  // A missing key is no error: it is created on the way and simply yields no strings.
  ASSERT_EQ(c->AddFromRegistry(kHklm, Bstr(u"Missing\\Ctx").get(), TRUE), S_OK);
  EXPECT_EQ(CountOf(c.Get()), 0);
  EXPECT_TRUE(KeyExists(kHklm, u"Missing\\Ctx\\Strings"));
  EXPECT_EQ(c->AddFromRegistry(0, Bstr(u"Ctx").get(), TRUE), S_OK);  // no root: nothing

  // A string of a known name moves to the registry and reloads from there.
  ComPtr<DIQXKVOCtxString> a = AddStatic(c.Get(), u"ImagesDir", 0, u"static");
  SetText(kHklm, u"Mfg\\Strings", u"ImagesDir", u"0,1,/srv/images");
  // The last argument is FALSE here, yet the known string is still refreshed.
  ASSERT_EQ(c->AddFromRegistry(kHklm, Bstr(u"Mfg").get(), FALSE), S_OK);
  EXPECT_EQ(CountOf(c.Get()), 1);
  // Read through the reference taken before the call, which shows that the existing object was
  // changed and not replaced by a new one.
  EXPECT_EQ(ValueOf(a.Get()), u"/srv/images");
}

TEST_F(CtxStringsTest, AManufacturerContextIdAddsTheBuiltInImagesDir) {
  ComPtr<DIQXKVOCtxStrings> c = NewCollection();
  ASSERT_EQ(c->put_ContextID(Bstr(u"#Mfg").get()), S_OK);
  ASSERT_EQ(CountOf(c.Get()), 1);
  ComPtr<DIQXKVOCtxString> images = ItemOf(c.Get(), 1);
  EXPECT_EQ(NameOf(images.Get()), u"ImagesDir");
  EXPECT_EQ(IdOf(images.Get()), 0);
  LONG dynamic = 0;
  images->get_IsDynamic(&dynamic);
  EXPECT_EQ(dynamic, 1);
  // The "Mfg" in this path is the context ID without its leading sign.
  const std::u16string key = u"Software\\Mfg\\Photoweave\\CtxMgr\\Strings";
  // The place-holder is stored as it stands; it is resolved when a text is expanded, not when the
  // string is added.
  EXPECT_EQ(Text(kHkcu, key, u"ImagesDir"), u"0,1,$My Pictures$");
  UniqueBstr id;
  ASSERT_EQ(c->get_ContextID(id.put()), S_OK);
  EXPECT_EQ(id.view(), u"#Mfg");

  // The same ID again changes nothing.
  AddStatic(c.Get(), u"Mine", 0, u"kept");
  // Were the collection emptied and refilled here, "Mine" would be lost and the count would be 1
  // instead of 2.
  ASSERT_EQ(c->put_ContextID(Bstr(u"#Mfg").get()), S_OK);
  EXPECT_EQ(CountOf(c.Get()), 2);
  // Another ID empties the collection; only a manufacturer ID adds the built-in string.
  struct Case {
    const char16_t* id;
    LONG count;
  } cases[] = {{u"#Mfg#Class", 0}, {u"#Other", 1}, {u"#Mfg#Class#Inst", 0}, {u"Mfg", 0}, {u"#", 0},
               {u"#mfg", 1},       {kAbsent, 0}};
  // The cases share one collection and run in order. Each ID must differ from the one before it,
  // since a repeated ID leaves the contents alone and the count would then say nothing.
  for (const auto& k : cases) {
    ASSERT_EQ(c->put_ContextID(Bstr(k.id).get()), S_OK);
    EXPECT_EQ(CountOf(c.Get()), k.count);
  }
}

// Callers on the bus reach Add through IDispatch; an optional value they leave off is absent.
HRESULT InvokeAdd(DIQXKVOCtxStrings* c, bool with_value, const char16_t* value) {
  // Positional arguments travel last first.
  std::vector<object::UniqueVariant> args;
  args.push_back(object::UniqueVariant::FromI4(TRUE));                // bOverwrite
  // When with_value is false, value is not looked at and the argument is sent as missing, which
  // differs from an empty text.
  args.push_back(with_value ? object::UniqueVariant::FromText(value)  // bstrValue
                            : object::UniqueVariant::Missing());
  args.push_back(object::UniqueVariant::FromText(u"R"));  // bstrRegKeyName
  args.push_back(object::UniqueVariant::FromText(u"K"));  // bstrRegPath
  args.push_back(object::UniqueVariant::FromI4(kHklm));   // hRegRoot
  args.push_back(object::UniqueVariant::FromI4(1));       // bIsDynamic
  args.push_back(object::UniqueVariant::FromI4(6));       // lID
  args.push_back(object::UniqueVariant::FromText(u"R"));  // bstrName
  std::vector<VARIANT> raw;
  // Copies only the VARIANT structures, because DISPPARAMS needs them side by side in one array.
  // args still owns the texts and must outlive the Invoke call; raw must not clear them.
  for (auto& a : args) raw.push_back(*a.get());
  // Eight positional arguments and no named ones.
  DISPPARAMS params{raw.data(), nullptr, static_cast<UINT>(raw.size()), 0};
  object::UniqueVariant result;
  // Returns what Invoke reports; the string that Add hands out is released with result, so callers
  // inspect the collection or the registry instead.
  return c->Invoke(DIQXKVOCtxStrings::kDispidAdd, IID_NULL, 0, DISPATCH_METHOD, &params,
                   result.put(), nullptr, nullptr);
}

TEST_F(CtxStringsTest, AddThroughDispatchTellsALeftOffValueFromAnEmptyOne) {
  SetText(kHklm, u"K", u"R", u"8,1,stored");
  ComPtr<DIQXKVOCtxStrings> c = NewCollection();
  ASSERT_EQ(InvokeAdd(c.Get(), false, nullptr), S_OK);  // left off: read from the store
  EXPECT_EQ(ValueOf(ItemOf(c.Get(), 1).Get()), u"stored");
  EXPECT_EQ(Text(kHklm, u"K", u"R"), u"8,1,stored");
  // A fresh collection, so that the string already loaded into the first one plays no part.
  ComPtr<DIQXKVOCtxStrings> d = NewCollection();
  ASSERT_EQ(InvokeAdd(d.Get(), true, u"given"), S_OK);  // given: written
  // The stored 8,1,stored is replaced as a whole: ID 6 and flag 1 come from the arguments in
  // InvokeAdd.
  EXPECT_EQ(Text(kHklm, u"K", u"R"), u"6,1,given");
}

TEST_F(CtxStringsTest, ParentHoldsAnyObjectUntilCleared) {
  ComPtr<DIQXKVOCtxStrings> c = NewCollection();
  ComPtr<DIQXKVOCtxStrings> parent = NewCollection();
  ASSERT_EQ(c->put_Parent(parent.Get()), S_OK);
  ComPtr<IDispatch> got;
  ASSERT_EQ(c->get_Parent(got.GetAddressOf()), S_OK);
  EXPECT_EQ(got, ComPtr<IDispatch>(parent.Get()));
  ASSERT_EQ(c->put_Parent(nullptr), S_OK);
  // got still holds the parent from the first read, so that reference is released before the
  // pointer is filled again. A cleared parent answers like one that was never set.
  EXPECT_EQ(c->get_Parent(got.ReleaseAndGetAddressOf()), E_FAIL);
}

TEST_F(CtxStringsTest, ItemHandsOutCountedCopies) {
  ComPtr<DIQXKVOCtxStrings> c = NewCollection();
  ComPtr<DIQXKVOCtxString> a = AddStatic(c.Get(), u"A", 0, u"a");
  {
    object::UniqueVariant item;
    ASSERT_EQ(c->get_Item(1, item.put()), S_OK);
    ASSERT_EQ(item.type(), VT_DISPATCH);
  }             // the copy is released here; the collection still holds the string
  c = nullptr;  // the collection releases its entry; our reference keeps the string
  // Had get_Item handed out an uncounted pointer, releasing the variant would have dropped one
  // reference too many and this read could reach a destroyed string.
  EXPECT_EQ(ValueOf(a.Get()), u"a");
}

}  // namespace
}  // namespace ctxmgr
