/*
 * Checks how ComPtr counts references, using an object that reports its count and sets a flag when
 * it is destroyed. Each test hands a fresh object to a pointer without an extra count, passes it
 * through copies, moves, out-arguments or interface queries, and ends by expecting the flag. The
 * flag is declared before the pointers, because the object writes to it when the last reference
 * goes.
 */
#include "platform/object/com_ptr.h"

#include <gtest/gtest.h>

#include "platform/object/internal/counted_test_object.h"

namespace ctxmgr::object {
namespace {

using test_support::CountedTestObject;

struct INotAnswered : IUnknown {
  static constexpr GUID kIid = {0x0BADF00D, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
};

TEST(ComPtrTest, CopiesCountAndDestructionReleases) {
  bool destroyed = false;
  auto* raw = new CountedTestObject(&destroyed);
  {
    ComPtr<IDispatch> first;
    first.Attach(raw);  // takes the creation reference
    EXPECT_EQ(raw->count(), 1u);
    ComPtr<IDispatch> second = first;
    EXPECT_EQ(raw->count(), 2u);
    ComPtr<IUnknown> widened = second;
    EXPECT_EQ(raw->count(), 3u);
    ComPtr<IDispatch> moved = std::move(second);
    EXPECT_EQ(raw->count(), 3u);
    EXPECT_FALSE(second);  // NOLINT: the moved-from state is defined
    // Assigning null gives up the reference that moved took over, so the count falls from 3 to 2
    // and leaves first and widened as owners.
    moved = nullptr;
    EXPECT_EQ(raw->count(), 2u);
    ComPtr<IDispatch>& alias = first;
    first = alias;  // self-assignment keeps the reference
    EXPECT_EQ(raw->count(), 2u);
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);
}

TEST(ComPtrTest, OutArgumentsAndHandOver) {
  bool destroyed = false;
  ComPtr<IDispatch> held;
  *held.GetAddressOf() = new CountedTestObject(&destroyed);
  auto* raw = static_cast<CountedTestObject*>(held.Get());

  IDispatch* copy = nullptr;
  ASSERT_EQ(held.CopyTo(&copy), S_OK);
  EXPECT_EQ(raw->count(), 2u);
  copy->Release();
  EXPECT_EQ(held.CopyTo(static_cast<IDispatch**>(nullptr)), E_POINTER);

  IDispatch* detached = held.Detach();
  EXPECT_FALSE(held);
  EXPECT_EQ(raw->count(), 1u);
  // Attach adds no count, so held is again the sole owner and replacing its pointer below destroys
  // the first object.
  held.Attach(detached);

  bool second_destroyed = false;
  *held.ReleaseAndGetAddressOf() = new CountedTestObject(&second_destroyed);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(held.Reset(), 0u);
  EXPECT_TRUE(second_destroyed);
}

TEST(ComPtrTest, AsAsksForTheInterface) {
  bool destroyed = false;
  ComPtr<IUnknown> unknown;
  unknown.Attach(new CountedTestObject(&destroyed));

  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(unknown.As(&dispatch), S_OK);
  EXPECT_TRUE(dispatch);

  ComPtr<INotAnswered> refused;
  EXPECT_EQ(unknown.As(&refused), E_NOINTERFACE);
  EXPECT_FALSE(refused);

  ComPtr<IUnknown> empty;
  // dispatch still holds the object from the first query, so the check below sees a real pointer
  // being cleared.
  EXPECT_EQ(empty.As(&dispatch), E_POINTER);
  EXPECT_FALSE(dispatch);  // cleared before asking
  EXPECT_EQ(unknown.As<IDispatch>(nullptr), E_POINTER);

  IDispatch* raw = nullptr;
  EXPECT_EQ(QueryInterface(unknown.Get(), &raw), S_OK);
  // The query handed out a counted pointer; without this release the object would outlive
  // unknown.Reset().
  raw->Release();
  unknown.Reset();
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace ctxmgr::object
