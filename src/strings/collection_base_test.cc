// The collection base, through the string collection that is built on it.
#include "descriptions/framework/collection_base.h"

#include <gtest/gtest.h>

#include "platform/object/com_object.h"
#include "platform/object/enum_variant.h"
#include "strings/ctx_strings.h"
#include "strings/strings_fixture.h"

namespace ctxmgr {
namespace {

using Strings = object::ComObject<CQXKVOCtxStrings>;

// Starts each test with a collection of three entries; strings_ holds the same objects in the
// order they were added, so that tests can compare identity and not just names.
class CollectionBaseTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    ASSERT_EQ(object::CreateObject<CQXKVOCtxStrings>(&collection_), S_OK);
    for (const char16_t* name : {u"one", u"two", u"three"}) {
      strings_.push_back(AddStatic(collection_.Get(), name, 0, name));
    }
  }

  // The names of what the enumerator yields from here to the end, `step` at a time.
  static std::vector<std::u16string> Drain(IEnumVARIANT* e, ULONG step) {
    std::vector<std::u16string> names;
    // The result is checked only after the items are taken, because the last batch may be short:
    // with three entries and a step of 2, Next gives two with S_OK, then one with S_FALSE.
    for (;;) {
      std::vector<VARIANT> items(step);
      ULONG fetched = 0;
      const HRESULT hr = e->Next(step, items.data(), &fetched);
      for (ULONG i = 0; i < fetched; ++i) {
        ComPtr<DIQXKVOCtxString> s;
        if (items[i].vt == VT_DISPATCH) ComPtr<IDispatch>(items[i].pdispVal).As(&s);
        names.push_back(s ? NameOf(s.Get()) : u"?");
        // Each fetched variant carries a reference that the caller has to release.
        VariantClear(&items[i]);
      }
      if (hr != S_OK) break;
    }
    return names;
  }

  static ComPtr<IEnumVARIANT> EnumeratorOf(DIQXKVOCtxStrings* c) {
    ComPtr<IUnknown> unknown;
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to return
    // one.
    EXPECT_EQ(c->get__NewEnum(unknown.GetAddressOf()), S_OK);
    ComPtr<IEnumVARIANT> e;
    EXPECT_EQ(unknown.As(&e), S_OK);
    return e;
  }

  ComPtr<Strings> collection_;
  std::vector<ComPtr<DIQXKVOCtxString>> strings_;
};

TEST_F(CollectionBaseTest, ItemCountsFromOneInTheOrderOfAddition) {
  EXPECT_EQ(CountOf(collection_.Get()), 3);
  for (LONG i = 1; i <= 3; ++i) EXPECT_EQ(ItemOf(collection_.Get(), i), strings_[i - 1]);
  object::UniqueVariant item;
  // The two ends fail differently: one past the last entry is E_FAIL and leaves the variant empty,
  // while index 0 is E_INVALIDARG.
  EXPECT_EQ(collection_->get_Item(4, item.put()), E_FAIL);
  EXPECT_EQ(item.type(), VT_EMPTY);
  EXPECT_EQ(collection_->get_Item(0, item.put()), E_INVALIDARG);
}

TEST_F(CollectionBaseTest, TheEnumeratorYieldsTheEntriesInOrderAndStartsAgainOnReset) {
  ComPtr<IEnumVARIANT> e = EnumeratorOf(collection_.Get());
  const std::vector<std::u16string> all = {u"one", u"two", u"three"};
  EXPECT_EQ(Drain(e.Get(), 1), all);
  VARIANT past;
  // The fetched count may be null here because just one item is asked for.
  EXPECT_EQ(e->Next(1, &past, nullptr), S_FALSE);
  ASSERT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(Drain(e.Get(), 2), all);
  ASSERT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(2), S_OK);
  // The clone takes over the position as well: after skipping two it yields only the third entry,
  // not all three.
  ComPtr<IEnumVARIANT> clone;
  ASSERT_EQ(e->Clone(clone.GetAddressOf()), S_OK);
  EXPECT_EQ(Drain(clone.Get(), 1), std::vector<std::u16string>{u"three"});
}

TEST_F(CollectionBaseTest, TheEnumeratorKeepsTheCollectionAliveAndSeesItChange) {
  ComPtr<IEnumVARIANT> e = EnumeratorOf(collection_.Get());
  // A second reference lets the test add an entry after the fixture has let go of the collection
  // and its strings. The fourth entry is added after the enumerator was made, so finding it shows
  // that the enumerator reads the live collection and not a snapshot.
  ComPtr<DIQXKVOCtxStrings> keep(collection_.Get());
  collection_ = nullptr;
  strings_.clear();
  AddStatic(keep.Get(), u"four", 0, u"4");
  keep = nullptr;  // only the enumerator holds the collection now
  EXPECT_EQ(Drain(e.Get(), 3), (std::vector<std::u16string>{u"one", u"two", u"three", u"four"}));
}

TEST_F(CollectionBaseTest, AnEnumeratorOfAnEmptiedCollectionEndsWithoutReadingReleasedEntries) {
  ComPtr<IEnumVARIANT> e = EnumeratorOf(collection_.Get());
  // The enumerator stands at position 1 of 3 when the collection drops to no entries, so its next
  // call has to go by the current count, not the one it started with.
  EXPECT_EQ(e->Skip(1), S_OK);
  ASSERT_EQ(collection_->put_ContextID(Bstr(u"#Mfg#Class").get()), S_OK);  // empties it
  EXPECT_TRUE(Drain(e.Get(), 1).empty());
}

TEST_F(CollectionBaseTest, AddItemStoresACountedCopy) {
  ComPtr<DIQXKVOCtxString> extra = NewString();
  {
    object::UniqueVariant mine = object::UniqueVariant::FromDispatch(extra.Get());
    ASSERT_EQ(collection_->AddItem(*mine.get()), S_OK);
  }  // the caller's variant is cleared; the entry keeps its own reference
  EXPECT_EQ(CountOf(collection_.Get()), 4);
  EXPECT_EQ(ItemOf(collection_.Get(), 4), extra);
  // AddItem does not check the variant's type: the text becomes the fifth entry, so code that
  // walks the entries must test the type before using one as an object, as Drain does.
  object::UniqueVariant text = object::UniqueVariant::FromText(u"not an item");
  EXPECT_EQ(collection_->AddItem(*text.get()), S_OK);  // entries normally hold items, but any
  EXPECT_EQ(CountOf(collection_.Get()), 5);
}

TEST_F(CollectionBaseTest, TheCollectionNameIsTheObjectsNameAndItAnswersPropStorage) {
  ComPtr<IQXKVONamedObject> named;
  ASSERT_EQ(collection_.As(&named), S_OK);
  ASSERT_EQ(named->SetName(Bstr(u"Renamed").get()), S_OK);
  object::UniqueBstr name;
  ASSERT_EQ(collection_->GetCollectionName(name.put()), S_OK);
  EXPECT_EQ(name.view(), u"Renamed");
  // A null name clears the name, and GetName then succeeds with a null string.
  ASSERT_EQ(named->SetName(nullptr), S_OK);
  ASSERT_EQ(named->GetName(name.put()), S_OK);
  EXPECT_TRUE(name.is_null());

  ComPtr<IQXKVOPropStorage> storage;
  EXPECT_EQ(collection_.As(&storage), S_OK);
}

}  // namespace
}  // namespace ctxmgr
