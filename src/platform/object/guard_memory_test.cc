/*
 * Checks that GuardMemory turns both allocation exceptions into E_OUTOFMEMORY and otherwise
 * returns the work's own result.
 */
#include "platform/object/guard_memory.h"

#include <gtest/gtest.h>

#include <string>

namespace ctxmgr::object {
namespace {

TEST(GuardMemoryTest, AFailedAllocationAnswersOutOfMemoryAndOtherResultsPassThrough) {
  EXPECT_EQ(GuardMemory([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
  EXPECT_EQ(GuardMemory([] {
              std::u16string text;
              text.resize(text.max_size() + 1);  // past the largest size: length_error
              return S_OK;
            }),
            E_OUTOFMEMORY);
  // S_FALSE is a success code too, so this shows that success is not flattened to S_OK.
  EXPECT_EQ(GuardMemory([] { return S_FALSE; }), S_FALSE);
  EXPECT_EQ(GuardMemory([] { return E_INVALIDARG; }), E_INVALIDARG);
}

}  // namespace
}  // namespace ctxmgr::object
