/*
 * Runs tables of word pairs through the 16-bit and the 8-bit comparison and checks each pair in
 * both orders, since equality must not depend on which side comes first.
 */
#include "platform/text/ascii_case.h"

#include <gtest/gtest.h>

namespace ctxmgr::text {
namespace {

// '@' and '[' stand directly before 'A' and after 'Z', and '`' and '{' lie 32 above them. A fold
// that merely set that bit, or whose range was one too wide, would call them equal.
TEST(EqualsIgnoringAsciiCase, FoldsOnlyAsciiLetters) {
  struct Case {
    std::u16string_view a, b;
    bool equal;
  } cases[] = {
      {u"GetCount", u"getcount", true},
      {u"#TRUE#", u"#true#", true},
      {u"", u"", true},
      {u"Count", u"Counts", false},
      // Neighbours of the letter ranges and letters outside ASCII keep their case.
      {u"@[", u"`{", false},
      {u"\u00C4", u"\u00E4", false},
      {u"\u0130", u"i", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal);
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal);
  }
}

TEST(EqualsIgnoringAsciiCase, FoldsOnlyAsciiLettersOf8BitWords) {
  struct Case {
    std::string_view a, b;
    bool equal;
  } cases[] = {
      {"REG_DWORD", "reg_dword", true}, {"Functions", "FUNCTIONS", true},
      {"REG_SZ", "REG_SZX", false},     {"@[", "`{", false},
      {"\xC3\x84", "\xC3\xA4", false},  // Ä and ä in UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a;
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal) << c.a;
  }
}

}  // namespace
}  // namespace ctxmgr::text
