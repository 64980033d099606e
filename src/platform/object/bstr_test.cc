/*
 * Pins down how the BSTR calls treat length, null and failure, and how UniqueBstr passes ownership
 * around. Strings from a Sys call usually go straight into a UniqueBstr; the reallocation test
 * keeps a raw BSTR, because those calls need its address, and so frees it by hand.
 */
#include "platform/object/bstr.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace ctxmgr::object {
namespace {

TEST(BstrTest, NullAndEmptyAreDifferentButBothHaveNoLength) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  UniqueBstr empty(SysAllocString(u""));
  ASSERT_FALSE(empty.is_null());
  EXPECT_EQ(empty.get()[0], u'\0');
  EXPECT_EQ(SysStringLen(empty.get()), 0u);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  EXPECT_EQ(UniqueBstr().view(), u"");
}

TEST(BstrTest, KeepsLengthAndEmbeddedNulsAndEndsInNul) {
  const char16_t text[] = {u'a', u'\0', u'b', u'c'};
  UniqueBstr counted(SysAllocStringLen(text, 4));
  ASSERT_FALSE(counted.is_null());
  EXPECT_EQ(counted.size(), 4u);
  EXPECT_EQ(SysStringByteLen(counted.get()), 8u);
  EXPECT_EQ(counted.view(), std::u16string_view(text, 4));
  EXPECT_EQ(counted.get()[4], u'\0');

  UniqueBstr zeroed(SysAllocStringLen(nullptr, 3));
  ASSERT_FALSE(zeroed.is_null());
  EXPECT_EQ(zeroed.view(), std::u16string_view(u"\0\0\0", 3));

  // A byte length need not be even: 3 bytes are kept as 3, while the character length is 3 / 2
  // rounded down, so 1.
  UniqueBstr odd(SysAllocStringByteLen("abc", 3));
  ASSERT_FALSE(odd.is_null());
  EXPECT_EQ(SysStringByteLen(odd.get()), 3u);
  EXPECT_EQ(SysStringLen(odd.get()), 1u);
}

TEST(BstrTest, AllocationThatCannotBeHadGivesNull) {
  EXPECT_EQ(SysAllocStringLen(nullptr, std::numeric_limits<UINT>::max()), nullptr);
  EXPECT_EQ(SysAllocStringByteLen(nullptr, std::numeric_limits<UINT>::max()), nullptr);
}

TEST(BstrTest, ReAllocReplacesEvenFromItsOwnText) {
  BSTR bstr = SysAllocString(u"hello world");
  ASSERT_NE(bstr, nullptr);
  // The source lies inside the string being replaced: offset 6, 5 characters, is "world". The old
  // block must therefore stay readable until the copy is made.
  ASSERT_EQ(SysReAllocStringLen(&bstr, bstr + 6, 5), TRUE);
  EXPECT_EQ(std::u16string_view(bstr, SysStringLen(bstr)), u"world");
  ASSERT_EQ(SysReAllocString(&bstr, u"x"), TRUE);
  EXPECT_EQ(SysStringLen(bstr), 1u);
  EXPECT_EQ(SysReAllocStringLen(&bstr, nullptr, std::numeric_limits<UINT>::max()), FALSE);
  EXPECT_EQ(std::u16string_view(bstr), u"x");  // unchanged on failure
  EXPECT_EQ(SysReAllocString(nullptr, u"x"), FALSE);
  SysFreeString(bstr);
}

TEST(BstrTest, UniqueBstrOwnsAndHandsOver) {
  UniqueBstr text = UniqueBstr::FromUtf8("Grüße");
  EXPECT_EQ(text.view(), u"Grüße");
  UniqueBstr moved = std::move(text);
  EXPECT_TRUE(text.is_null());  // NOLINT: the moved-from state is defined
  EXPECT_EQ(moved.size(), 5u);

  // put() empties the owner and exposes its slot, so a string written there belongs to `moved`
  // again.
  BSTR* slot = moved.put();
  EXPECT_TRUE(moved.is_null());
  *slot = SysAllocString(u"out");
  EXPECT_EQ(moved.view(), u"out");

  // release() leaves the caller owning the string, so it has to go back through reset() or be
  // freed by hand.
  BSTR raw = moved.release();
  EXPECT_TRUE(moved.is_null());
  moved.reset(raw);
  EXPECT_EQ(moved.view(), u"out");

  EXPECT_FALSE(UniqueBstr::From(u"").is_null());
  EXPECT_FALSE(UniqueBstr::From(std::u16string_view()).is_null());
}

}  // namespace
}  // namespace ctxmgr::object
