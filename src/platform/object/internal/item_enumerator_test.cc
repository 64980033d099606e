#include "platform/object/internal/item_enumerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace ctxmgr::object {
namespace {

struct IEnumNumbers : IUnknown {
  static constexpr GUID kIid = {0xE1C01001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  virtual HRESULT Next(ULONG count, int* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumNumbers** clone) = 0;
};

// Copies of the numbers handed out and not cleared yet; a negative number cannot be copied.
int live_copies = 0;

struct NumberTraits {
  using Item = int;
  using Stored = int;
  static HRESULT Copy(const int& from, int* to) {
    if (from < 0) return E_OUTOFMEMORY;
    *to = from;
    ++live_copies;
    return S_OK;
  }
  static void Clear(int* item) {
    *item = 0;
    --live_copies;
  }
};

using NumberEnumerator = ItemEnumerator<IEnumNumbers, NumberTraits, std::vector<int>>;

TEST(ItemEnumeratorTest, AFailedCopyHandsOutNothingAndLeavesThePositionWhereItWas) {
  live_copies = 0;
  ComPtr<IEnumNumbers> numbers;
  ASSERT_EQ(NumberEnumerator::Create(nullptr, {1, 2, -3, 4}, numbers.GetAddressOf()), S_OK);

  int items[4] = {};
  ULONG fetched = 99;
  EXPECT_EQ(numbers->Next(4, items, &fetched), E_OUTOFMEMORY);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(live_copies, 0);  // the two copies made before the failure were taken back

  // The next step starts again at the first number.
  ASSERT_EQ(numbers->Next(2, items, &fetched), S_OK);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(items[0], 1);
  EXPECT_EQ(items[1], 2);
  for (ULONG i = 0; i < fetched; ++i) NumberTraits::Clear(&items[i]);

  // Past the number that cannot be copied, the walk goes on to the end.
  ASSERT_EQ(numbers->Skip(1), S_OK);
  ASSERT_EQ(numbers->Next(2, items, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(items[0], 4);
  NumberTraits::Clear(&items[0]);
  EXPECT_EQ(live_copies, 0);
}

}  // namespace
}  // namespace ctxmgr::object
