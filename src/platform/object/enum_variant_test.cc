/*
 * Walks a small collection through its enumerator to check order, end reporting, cloning, lifetime
 * and changes made during the walk. The fixture fills a TestCollection with "a", "b" and "c" and
 * obtains an enumerator placed at the first entry. NextTexts then does the reading, joining the
 * texts of one Next call and freeing the copies. Position carries over from one call to the next,
 * so the order of the steps within a test matters.
 */
#include "platform/object/enum_variant.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"

namespace ctxmgr::object {
namespace {

struct ITestCollection : IUnknown {
  static constexpr GUID kIid = {0xE1C00001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  virtual HRESULT NewEnum(IEnumVARIANT** enumerator) = 0;
};

// A collection that reports its own destruction through a caller's flag, which must therefore
// outlive it.
class TestCollection : public ObjectRoot, public ITestCollection {
 public:
  explicit TestCollection(bool* destroyed) : destroyed_(destroyed) {}
  ~TestCollection() override { *destroyed_ = true; }

  static std::span<const InterfaceEntry> InterfaceMap() {
    static constexpr InterfaceEntry kMap[] = {InterfaceOf<TestCollection, ITestCollection>()};
    return kMap;
  }
  HRESULT NewEnum(IEnumVARIANT** enumerator) override {
    // The collection names itself as owner of its own list, so the enumerator's reference keeps
    // entries_ in existence.
    return CreateVariantEnumerator(GetControllingUnknown(), &entries_, enumerator);
  }

  void Add(const std::u16string& text) { entries_.push_back(UniqueVariant::FromText(text)); }
  VariantList& entries() { return entries_; }

 private:
  bool* destroyed_;
  VariantList entries_;
};

std::u16string TextOf(const VARIANT& variant) {
  return std::u16string(variant.bstrVal, SysStringLen(variant.bstrVal));
}

// Takes the next `count` entries' texts; "" marks the end.
std::u16string NextTexts(IEnumVARIANT* enumerator, ULONG count, HRESULT expected) {
  // Next accepts uninitialised storage; `count` must not exceed the 8 slots here.
  VARIANT items[8];
  ULONG fetched = 99;
  EXPECT_EQ(enumerator->Next(count, items, &fetched), expected);
  std::u16string joined;
  for (ULONG i = 0; i < fetched; ++i) {
    joined += TextOf(items[i]);
    // The copies belong to the caller, so each BSTR is freed once its text has been taken.
    VariantClear(&items[i]);
  }
  return joined;
}

class EnumVariantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateObject<TestCollection>(&collection_, &destroyed_), S_OK);
    for (const char16_t* text : {u"a", u"b", u"c"}) collection_->Add(text);
    ASSERT_EQ(collection_->NewEnum(enumerator_.GetAddressOf()), S_OK);
  }

  // Declared before the pointers so that it is destroyed after them: the collection's destructor
  // may still write to it during teardown.
  bool destroyed_ = false;
  ComPtr<ComObject<TestCollection>> collection_;
  ComPtr<IEnumVARIANT> enumerator_;
};

TEST_F(EnumVariantTest, YieldsCopiesInOrderAndReportsTheEnd) {
  EXPECT_EQ(NextTexts(enumerator_.Get(), 2, S_OK), u"ab");
  // One entry is left for a request of two: it is still delivered, with S_FALSE.
  EXPECT_EQ(NextTexts(enumerator_.Get(), 2, S_FALSE), u"c");
  EXPECT_EQ(NextTexts(enumerator_.Get(), 1, S_FALSE), u"");
  ASSERT_EQ(enumerator_->Reset(), S_OK);
  EXPECT_EQ(enumerator_->Skip(2), S_OK);
  EXPECT_EQ(NextTexts(enumerator_.Get(), 1, S_OK), u"c");
  EXPECT_EQ(enumerator_->Skip(1), S_FALSE);
  ASSERT_EQ(enumerator_->Reset(), S_OK);
  // Skipping 5 of 3 entries stops at the end, so the next read yields nothing.
  EXPECT_EQ(enumerator_->Skip(5), S_FALSE);
  EXPECT_EQ(NextTexts(enumerator_.Get(), 1, S_FALSE), u"");

  // The collection's own entries were copied, not handed over.
  EXPECT_EQ(TextOf(*collection_->entries()[0].get()), u"a");

  VARIANT item;
  // Without a count the caller could not learn how many of two items arrived.
  EXPECT_EQ(enumerator_->Next(2, &item, nullptr), E_POINTER);
  EXPECT_EQ(enumerator_->Next(1, nullptr, nullptr), E_POINTER);
  ASSERT_EQ(enumerator_->Reset(), S_OK);
  ASSERT_EQ(enumerator_->Next(1, &item, nullptr), S_OK);  // a single item needs no count
  VariantClear(&item);
}

TEST_F(EnumVariantTest, CloneStartsWhereTheOriginalIsAndMovesOnItsOwn) {
  EXPECT_EQ(enumerator_->Skip(1), S_OK);
  ComPtr<IEnumVARIANT> clone;
  ASSERT_EQ(enumerator_->Clone(clone.GetAddressOf()), S_OK);
  // Both stand at "b" after the skip; the clone's reading of two entries does not move the
  // original.
  EXPECT_EQ(NextTexts(clone.Get(), 2, S_OK), u"bc");
  EXPECT_EQ(NextTexts(enumerator_.Get(), 1, S_OK), u"b");
  EXPECT_EQ(enumerator_->Clone(nullptr), E_POINTER);
}

TEST_F(EnumVariantTest, KeepsTheCollectionAliveAndFollowsItsChanges) {
  // Holds no reference: it stays usable only while the enumerator keeps the collection alive.
  TestCollection* raw = collection_.Get();
  collection_.Reset();
  EXPECT_FALSE(destroyed_);
  EXPECT_EQ(NextTexts(enumerator_.Get(), 1, S_OK), u"a");

  // Growing the list moves its storage: the enumerator reads the new storage.
  for (int i = 0; i < 100; ++i) raw->Add(u"x");
  // One entry was already read, so three more are "b", "c" and the first added "x".
  EXPECT_EQ(NextTexts(enumerator_.Get(), 3, S_OK), u"bcx");
  // Emptying it under the enumerator ends the walk.
  raw->entries().clear();
  EXPECT_EQ(NextTexts(enumerator_.Get(), 2, S_FALSE), u"");
  EXPECT_EQ(enumerator_->Skip(1), S_FALSE);
  raw->Add(u"z");
  ASSERT_EQ(enumerator_->Reset(), S_OK);
  EXPECT_EQ(NextTexts(enumerator_.Get(), 2, S_FALSE), u"z");

  // This drops the last reference, so the collection is destroyed at once.
  enumerator_.Reset();
  EXPECT_TRUE(destroyed_);
}

TEST(EnumVariantCreateTest, RefusesMissingArguments) {
  VariantList list;
  IEnumVARIANT* enumerator = nullptr;
  EXPECT_EQ(CreateVariantEnumerator(nullptr, &list, &enumerator), E_INVALIDARG);
  EXPECT_EQ(enumerator, nullptr);
  // The output pointer is checked before the owner, so E_POINTER wins although both are null.
  EXPECT_EQ(CreateVariantEnumerator(nullptr, &list, nullptr), E_POINTER);
}

}  // namespace
}  // namespace ctxmgr::object
