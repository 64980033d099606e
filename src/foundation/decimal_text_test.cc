/*
 * Checks the lenient decimal reader against a table of texts, then checks that formatted values
 * read back unchanged. The table covers signs, white space, trailing text and both ends of the
 * 32-bit range.
 */
#include "foundation/decimal_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace ctxmgr {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(ParseLeadingDecimal, ReadsLeadingDigitsLeniently) {
  struct Case {
    std::u16string_view text;
    std::int32_t value;
  } cases[] = {
      {u"0", 0},
      {u"12", 12},
      {u"-5", -5},
      {u"+7", 7},
      {u"  \t\r\n42", 42},
      {u"12abc", 12},
      {u"12 34", 12},
      {u"abc", 0},
      {u"", 0},
      {u"-", 0},
      {u"- 5", 0},  // white space is skipped only before the sign
      {u"--5", 0},
      {u"0x1F", 0},
      {u"007", 7},
      {u"2147483647", kMax},
      {u"-2147483648", kMin},
      {u"2147483648", kMax},
      {u"-2147483649", kMin},
      {u"99999999999999999999999", kMax},
      {u"\u00a012", 0},  // only ASCII white space is skipped
      {u"\uff11", 0},    // a full-width digit is not a digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseLeadingDecimal(c.text), c.value) << std::string(c.text.begin(), c.text.end());
    const std::string narrow(c.text.begin(), c.text.end());
    // Each wide text is also tried as 8-bit text by keeping the low byte of every unit. U+FF11
    // becomes 0x11, still not a digit, so it stays in; U+00A0 becomes byte A0 and is left out.
    if (narrow.find_first_of("\xa0\xff") == std::string::npos) {
      EXPECT_EQ(ParseLeadingDecimal(std::string_view(narrow)), c.value) << narrow;
    }
  }
  EXPECT_EQ(ParseLeadingDecimal(static_cast<const char16_t*>(nullptr)), 0);
  EXPECT_EQ(ParseLeadingDecimal(u" -31x"), -31);
}

TEST(FormatDecimal, WritesBaseTenAndReadsBack) {
  for (std::int32_t value : {0, -1, 12, -5, kMax, kMin}) {
    const std::u16string text = FormatDecimal(value);
    // The minimum matters most here, because its magnitude is one more than the maximum can hold.
    EXPECT_EQ(ParseLeadingDecimal(text), value);
  }
  EXPECT_EQ(FormatDecimal(0), u"0");
  EXPECT_EQ(FormatDecimal(-5), u"-5");
  EXPECT_EQ(FormatDecimal(kMin), u"-2147483648");
}

}  // namespace
}  // namespace ctxmgr
