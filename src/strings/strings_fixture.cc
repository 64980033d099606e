/*
 * Makes string collections and strings through the object layer and turns their out-parameter
 * calls into plain return values that tests can compare. NewCollection and NewString supply the
 * objects, AddStatic fills a collection, and the remaining helpers read back from either. A failed
 * creation or Add is recorded as a non-fatal test failure and the helper still returns, so the
 * pointer a test gets may be null.
 */
#include "strings/strings_fixture.h"

#include <gtest/gtest.h>

#include "platform/object/com_object.h"
#include "platform/object/variant.h"
#include "strings/ctx_string.h"
#include "strings/ctx_strings.h"

namespace ctxmgr {

ComPtr<DIQXKVOCtxStrings> NewCollection() {
  ComPtr<DIQXKVOCtxStrings> collection;
  EXPECT_EQ(
      object::CreateInstance<CQXKVOCtxStrings>(nullptr, DIQXKVOCtxStrings::kIid,
                                               reinterpret_cast<void**>(collection.GetAddressOf())),
      S_OK);
  return collection;
}

ComPtr<DIQXKVOCtxString> NewString() {
  ComPtr<DIQXKVOCtxString> string;
  EXPECT_EQ(object::CreateInstance<CQXKVOCtxString>(
                nullptr, DIQXKVOCtxString::kIid, reinterpret_cast<void**>(string.GetAddressOf())),
            S_OK);
  return string;
}

object::UniqueBstr Bstr(const char16_t* text) {
  return text == nullptr ? object::UniqueBstr() : object::UniqueBstr::From(text);
}

object::UniqueBstr Bstr(std::u16string_view text) { return object::UniqueBstr::From(text); }

ComPtr<DIQXKVOCtxString> AddStatic(DIQXKVOCtxStrings* collection, std::u16string_view name, LONG id,
                                   std::u16string_view value) {
  ComPtr<IDispatch> added;
  EXPECT_EQ(collection->Add(Bstr(name).get(), id, 0, 0, nullptr, nullptr, Bstr(value).get(), TRUE,
                            added.GetAddressOf()),
            S_OK);
  ComPtr<DIQXKVOCtxString> string;
  EXPECT_EQ(added.As(&string), S_OK);
  return string;
}

std::u16string ValueOf(DIQXKVOCtxString* string) {
  object::UniqueBstr value;
  string->get_Value(value.put());
  return std::u16string(value.view());
}

std::u16string NameOf(DIQXKVOCtxString* string) {
  object::UniqueBstr name;
  string->get_Name(name.put());
  return std::u16string(name.view());
}

LONG IdOf(DIQXKVOCtxString* string) {
  // The preset shows through when get_ID writes nothing, so a comparison with the expected ID
  // fails visibly.
  LONG id = -12345;
  string->get_ID(&id);
  return id;
}

LONG CountOf(DIQXKVOCtxStrings* collection) {
  LONG count = -1;
  EXPECT_EQ(collection->get_Count(&count), S_OK);
  return count;
}

ComPtr<DIQXKVOCtxString> ItemOf(DIQXKVOCtxStrings* collection, LONG index) {
  object::UniqueVariant item;
  ComPtr<DIQXKVOCtxString> string;
  // A failed get_Item or a variant of another type gives a null pointer without a test failure, so
  // a test can ask for an index that does not exist.
  if (FAILED(collection->get_Item(index, item.put())) || item.type() != VT_DISPATCH) return string;
  ComPtr<IDispatch>(item.get()->pdispVal).As(&string);
  return string;
}

Expanded Expand(DIQXKVOCtxStrings* collection, const char16_t* source) {
  object::UniqueBstr target;
  const HRESULT hr = collection->ExpandString(Bstr(source).get(), target.put());
  // The HRESULT is passed on unchecked, and is_null is kept because the text alone cannot tell an
  // absent result from an empty one.
  return {hr, std::u16string(target.view()), target.is_null()};
}

}  // namespace ctxmgr
