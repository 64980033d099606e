/*
 * Checks that a result holds either a value or a failure, that a failure crosses from one value
 * type to another intact, and that a move-only value can be taken out.
 */
#include "platform/base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ctxmgr {
namespace {

Result<int> HalfOf(int number) {
  // The Result<> converts to Result<int> through the failure constructor, which asserts that the
  // code is a failing one.
  if (number % 2 != 0) return Result<>(E_INVALIDARG, "the number is odd", 7);
  return number / 2;
}

// Hands a failure on unchanged, as the layers above a parser do.
Result<std::string> HalfAsText(int number) {
  Result<int> half = HalfOf(number);
  if (!half.ok()) return half.failure();
  return std::to_string(*half);
}

TEST(ResultTest, CarriesAValueOrTheFailureWithItsLine) {
  const Result<std::string> half = HalfAsText(8);
  ASSERT_TRUE(half.ok());
  EXPECT_EQ(half.code(), S_OK);
  EXPECT_EQ(*half, "4");
  EXPECT_TRUE(half.message().empty());

  const Result<std::string> odd = HalfAsText(3);
  EXPECT_FALSE(odd.ok());
  EXPECT_EQ(odd.failure(), Result<>(E_INVALIDARG, "the number is odd", 7));
  EXPECT_EQ(odd.value_or("none"), "none");
  EXPECT_EQ(half.value_or("none"), "4");
}

TEST(ResultTest, AnotherSuccessCodeIsASuccessWithANote) {
  // S_FALSE is 1, and success means not negative, so it counts as ok although it carries a
  // message.
  const Result<> cases[] = {{}, {S_FALSE, "nothing to do"}, {E_FAIL, "x"}, {E_INVALIDARG, ""}};
  const bool ok[] = {true, true, false, false};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].ok(), ok[i]) << cases[i].message();
    EXPECT_EQ(cases[i].ok(), SUCCEEDED(cases[i].code()));
  }
  EXPECT_EQ(Result<>().line(), 0u);
}

TEST(ResultTest, AValueThatOnlyMovesIsMovedOut) {
  Result<std::unique_ptr<int>> owned = std::make_unique<int>(5);
  ASSERT_TRUE(owned.ok());
  // std::move selects the rvalue overload of value(); the lvalue one returns a reference, from
  // which a unique_ptr cannot be copied.
  const std::unique_ptr<int> taken = std::move(owned).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 5);
}

}  // namespace
}  // namespace ctxmgr
