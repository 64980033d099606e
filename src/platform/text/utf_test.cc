/*
 * Checks the conversions in both directions, the replacement of malformed input and the cut
 * lengths at and around a character's edges.
 */
#include "platform/text/utf.h"

#include <gtest/gtest.h>

namespace ctxmgr::text {
namespace {

TEST(Utf, RoundTripsEveryPlane) {
  // One character for each UTF-8 length from one to four bytes; the last also needs a surrogate
  // pair.
  const std::u16string wide = u"a\u00e9\u20ac\U0001F600z";
  EXPECT_EQ(Utf16ToUtf8(wide), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z");
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(wide)), wide);
}

// The decoder moves on by one byte after an error, so a refused three-byte sequence yields three
// replacement characters.
TEST(Utf, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  } cases[] = {
      {"\xff", u"\ufffd"},                      // never a lead byte
      {"a\xc3", u"a\ufffd"},                    // truncated at the end
      {"\xc0\xaf", u"\ufffd\ufffd"},            // overlong slash
      {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},  // encoded surrogate
      {"\xe2\x82x", u"\ufffd\ufffdx"},          // broken continuation
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.wide) << c.utf8;
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xd800')), "\xef\xbf\xbd");
}

TEST(Utf, CutsNeverSplitASequence) {
  const std::string text = "ab\xe2\x82\xac";  // "ab€": the euro sign takes three bytes
  EXPECT_EQ(Utf8CutLength(text, 10), 5u);
  EXPECT_EQ(Utf8CutLength(text, 5), 5u);
  // Byte 4 and byte 3 are continuation bytes, so the cut moves back to the lead byte at 2.
  EXPECT_EQ(Utf8CutLength(text, 4), 2u);
  EXPECT_EQ(Utf8CutLength(text, 3), 2u);
  EXPECT_EQ(Utf8CutLength(text, 2), 2u);
  const std::u16string pair = u"a\U0001F600";
  // Two units would end between the halves of the pair, so only "a" remains.
  EXPECT_EQ(Utf16CutLength(pair, 2), 1u);
  EXPECT_EQ(Utf16CutLength(pair, 3), 3u);
}

}  // namespace
}  // namespace ctxmgr::text
