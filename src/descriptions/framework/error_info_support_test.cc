/*
 * Checks which interface IDs the shared error-information answer accepts, using a test object
 * bound to DIQXKVOCtxDesc.
 */
#include "descriptions/framework/error_info_support.h"

#include <gtest/gtest.h>

#include "descriptions/framework/framework_test_object.h"
#include "resources/string_table.h"

namespace ctxmgr {
namespace {

using test_support::CreateFrameworkTestObject;

TEST(ErrorInfoSupportTest, AnswersForTheDispatchInterfaceAndPropStorageOnly) {
  auto object = CreateFrameworkTestObject(resources::kIdsContextDescription);
  ASSERT_TRUE(object.errors);
  EXPECT_EQ(object.errors->InterfaceSupportsErrorInfo(DIQXKVOCtxDesc::kIid), S_OK);
  EXPECT_EQ(object.errors->InterfaceSupportsErrorInfo(IQXKVOPropStorage::kIid), S_OK);
  // The object does implement the first two, so S_FALSE here shows that the answer concerns error
  // information, not whether an interface is supported.
  for (const IID& other : {IQXKVOObjStatus::kIid, IQXKVONamedObject::kIid, IDispatch::kIid,
                           IUnknown::kIid, DIQXKVOCtxMgr::kIid}) {
    EXPECT_EQ(object.errors->InterfaceSupportsErrorInfo(other), S_FALSE);
  }
}

}  // namespace
}  // namespace ctxmgr
