/*
 * Checks number lists through a table that gives, for each text, the expected array, count and end
 * position, and then checks the decimal output.
 */
#include "persistence/number_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace ctxmgr::persistence {
namespace {

TEST(ParseNumberList, ReadsAsManyAsTheTextHolds) {
  // Fills the array beforehand, so an entry the parser left alone can be told from one it set to
  // 0.
  constexpr LONG kUntouched = 77;
  struct Case {
    std::string_view text;
    int wanted;
    std::vector<LONG> numbers;
    int parsed;
    std::optional<std::size_t> position;
  } cases[] = {
      {"", 1, {0}, 0, 0},
      {"", 2, {0, 0}, 0, 0},
      {"5", 1, {5}, 1, std::nullopt},
      {"1,2", 3, {1, 2, kUntouched}, 2, std::nullopt},
      {"1,2,", 3, {1, 2, 0}, 2, 4},
      {"1,2,3,4", 2, {1, 2}, 2, 4},
      {" -7 ,\t+8", 2, {-7, 8}, 2, std::nullopt},
      {"0x10,0XfF", 2, {16, 255}, 2, std::nullopt},
      {"0xFFFFFFFF", 1, {-1}, 1, std::nullopt},
      {"0x123456789", 1, {0x12345678}, 1, std::nullopt},
      {"0x,x,12abc", 3, {0, 0, 12}, 3, std::nullopt},
      {"99999999999", 1, {2147483647}, 1, std::nullopt},
      {"-2147483646,x", 1, {-2147483646}, 1, 12},
  };
  for (const Case& c : cases) {
    std::vector<LONG> numbers(static_cast<std::size_t>(c.wanted), kUntouched);
    int count = c.wanted;
    // The count goes in as the numbers wanted and comes back as those parsed: for an empty text it
    // falls from 1 to 0, although a 0 is stored.
    EXPECT_EQ(ParseNumberList(c.text, numbers.data(), count), c.position) << c.text;
    EXPECT_EQ(count, c.parsed) << c.text;
    EXPECT_EQ(numbers, c.numbers) << c.text;
  }
}

TEST(FormatNumberList, WritesDecimalWithCommas) {
  const LONG numbers[] = {7, -1, -2147483646};
  EXPECT_EQ(FormatNumberList(numbers, 3), "7,-1,-2147483646");
  EXPECT_EQ(FormatNumberList(numbers, 1), "7");
  // With a count of 0 no element is read and no comma is written.
  EXPECT_EQ(FormatNumberList(numbers, 0), "");
}

}  // namespace
}  // namespace ctxmgr::persistence
