/*
 * Creates descriptions and collections for the tests and turns their properties into plain values
 * that are easy to compare. IdsOf is built from the other readers: it counts the entries, fetches
 * each as a description and joins the IDs with spaces. Creation problems are reported as test
 * failures, while an entry that cannot be read becomes null or "?".
 */
#include "descriptions/descriptions_fixture.h"

#include <gtest/gtest.h>

#include "descriptions/ctx_desc.h"
#include "descriptions/ctx_descs.h"
#include "platform/object/com_object.h"
#include "platform/object/variant.h"

namespace ctxmgr {

ComPtr<DIQXKVOCtxDesc> NewDescription(std::u16string_view id) {
  ComPtr<DIQXKVOCtxDesc> desc;
  EXPECT_EQ(object::CreateInstance<CQXKVOCtxDesc>(nullptr, DIQXKVOCtxDesc::kIid,
                                                  reinterpret_cast<void**>(desc.GetAddressOf())),
            S_OK);
  // A failed creation is already reported above; the check avoids a call through null.
  if (desc) {
    EXPECT_EQ(desc->put_ContextID(Bstr(id).get()), S_OK);
  }
  return desc;
}

ComPtr<DIQXKVOCtxDescs> NewDescriptions() {
  ComPtr<DIQXKVOCtxDescs> collection;
  EXPECT_EQ(
      object::CreateInstance<CQXKVOCtxDescs>(nullptr, DIQXKVOCtxDescs::kIid,
                                             reinterpret_cast<void**>(collection.GetAddressOf())),
      S_OK);
  return collection;
}

std::u16string IdOf(DIQXKVOCtxDesc* desc) {
  object::UniqueBstr id;
  // Taken for a stale description, whose ID cannot be read.
  if (FAILED(desc->get_ContextID(id.put()))) return u"?";
  return std::u16string(id.view());
}

ComPtr<DIQXKVOCtxDesc> AsDescription(IDispatch* object) {
  ComPtr<DIQXKVOCtxDesc> desc;
  // The result of the query is ignored, since null already tells that the object is not a
  // description.
  if (object != nullptr) ComPtr<IDispatch>(object).As(&desc);
  return desc;
}

ComPtr<DIQXKVOCtxDesc> DescriptionAt(DIQXKVOCtxDescs* collection, LONG index) {
  object::UniqueVariant item;
  if (FAILED(collection->get_Item(index, item.put())) || item.type() != VT_DISPATCH) return nullptr;
  return AsDescription(item.get()->pdispVal);
}

LONG CountOf(DIQXKVOCtxDescs* collection) {
  // Starts at -1, which no real count equals.
  LONG count = -1;
  EXPECT_EQ(collection->get_Count(&count), S_OK);
  return count;
}

std::u16string IdsOf(DIQXKVOCtxDescs* collection) {
  std::u16string ids;
  for (LONG index = 1; index <= CountOf(collection); ++index) {
    const ComPtr<DIQXKVOCtxDesc> desc = DescriptionAt(collection, index);
    if (!ids.empty()) ids += u" ";
    ids += desc ? IdOf(desc.Get()) : u"?";
  }
  return ids;
}

ComPtr<IDispatch> NewForeignObject() {
  // A string is a dispatch object that is not a description.
  ComPtr<DIQXKVOCtxString> string = NewString();
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(string.As(&dispatch), S_OK);
  return dispatch;
}

}  // namespace ctxmgr
