/*
 * Checks the text helpers at their edges: the bounded copy where a cut would split a character,
 * the file-name limit at its last allowed byte and one beyond, and the line-break coding in both
 * directions.
 */
#include "persistence/ini_text_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/text/utf.h"

namespace ctxmgr::persistence {
namespace {

TEST(CopyBounded, KeepsSizeLessOneBytesAndNeverSplitsASequence) {
  struct Case {
    const char* source;
    std::size_t size;
    std::string_view copied;
  } cases[] = {
      {"abcdef", 4, "abc"}, {"abc", 64, "abc"},     {nullptr, 8, ""},
      {"abc", 1, ""},       {"a\xC3\xA9z", 3, "a"}, {"a\xC3\xA9z", 4, "a\xC3\xA9"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    // The filler holds no zero byte, so the comparison ends only at a terminator that CopyBounded
    // wrote.
    std::memset(buffer, '#', sizeof buffer);
    CopyBounded(buffer, c.source, c.size);
    EXPECT_EQ(std::string_view(buffer), c.copied) << c.size;
  }
  char untouched[] = "xyz";
  CopyBounded(untouched, "abc", 0);
  EXPECT_STREQ(untouched, "xyz");
}

TEST(IniFileNameFromWide, RefusesEmptyAndOverlongNamesRatherThanCuttingThem) {
  std::string name;
  EXPECT_EQ(IniFileNameFromWide(u"", name), E_INVALIDARG);
  // The slash and 258 letters make exactly 259 bytes; one letter more is refused.
  const std::u16string longest = u"/" + std::u16string(kMaxIniFileNameBytes - 1, u'a');
  EXPECT_EQ(IniFileNameFromWide(longest, name), S_OK);
  EXPECT_EQ(name.size(), kMaxIniFileNameBytes);
  EXPECT_EQ(IniFileNameFromWide(longest + u"b", name), E_INVALIDARG);
  // The limit counts UTF-8 bytes: 130 letters of two bytes each are too many.
  EXPECT_EQ(IniFileNameFromWide(std::u16string(130, u'\u00E9'), name), E_INVALIDARG);
}

TEST(LineBreaks, RoundTripEveryTextAndCodeOnlyTheBreaks) {
  // Some texts hold A4 and A6 as continuation bytes (U+00E4 is C3 A4), and one puts a coded break
  // directly after such a character.
  const std::u16string texts[] = {
      u"plain",
      u"two\r\nlines",
      u"\n\n",
      u"end\r",
      u"\u00E4\u00E6\u00A4\u00A6 a\u0308",
      u"\u00E4\r\u00E6\n\u20AC",
      u"\U0001F600\n",
  };
  for (const std::u16string& original : texts) {
    const std::string utf8 = text::Utf16ToUtf8(original);
    std::string coded = EncodeLineBreaks(utf8);
    EXPECT_EQ(coded.find_first_of("\r\n"), std::string::npos);
    DecodeLineBreaks(coded);
    EXPECT_EQ(text::Utf8ToUtf16(coded), original);
  }
  std::string coded = EncodeLineBreaks("a\r\nb");
  EXPECT_EQ(coded,
            "a\xA4\xA6"
            "b");
  // A file of the platform holds the bytes alone, after 8-bit characters of its own code page.
  std::string foreign = "\xE9\xA4x\xA6";
  // E9 announces two continuation bytes but only A4 follows, so E9 is passed over alone and A4 is
  // decoded.
  DecodeLineBreaks(foreign);
  EXPECT_EQ(foreign, "\xE9\rx\n");
}

}  // namespace
}  // namespace ctxmgr::persistence
