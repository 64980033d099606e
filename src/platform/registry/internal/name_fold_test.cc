/*
 * Checks the in-place ASCII fold and the general ICU fold against a plain reference. The reference
 * folds each code point with u_foldCase and is then written out as bytes, so FoldName, FoldedKey
 * and AppendFoldedKey can be compared with it exactly. Separate cases cover which spellings share
 * an identity and how keys sort.
 */
#include "platform/registry/internal/name_fold.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <string>
#include <vector>

namespace ctxmgr::registry {
namespace {

TEST(NameFold, FoldsEveryScriptPerCodePoint) {
  struct Case {
    std::u16string a, b;
    bool same;
  } cases[] = {
      {u"Photoweave", u"PHOTOWEAVE", true},
      {u"\u00c9t\u00e9", u"\u00e9T\u00c9", true},                                    // Latin-1
      {u"\u0394\u03b5\u03bb\u03c4\u03b1", u"\u03b4\u0395\u039b\u03a4\u0391", true},  // Greek
      {u"\U00010400", u"\U00010428", true},  // Deseret: a surrogate pair
      {u"stra\u00dfe", u"strasse", false},   // simple folding: ß stays ß
      {u"a", u"b", false},
      {std::u16string(1, u'\xd800'), std::u16string(1, u'\xd800'), true},  // lone surrogate
  };
  for (const auto& c : cases) {
    // Equality itself is compared, so a row with `same` false fails if its two names fold
    // together.
    EXPECT_EQ(FoldedKey(c.a) == FoldedKey(c.b), c.same);
  }
}

// The fold done code point by code point through ICU, with no shortcut for ASCII: what every
// name's fold must agree with.
std::u16string FoldThroughIcu(std::u16string_view name) {
  std::u16string folded;
  std::size_t i = 0;
  while (i < name.size()) {
    UChar32 c = name[i++];
    // The size test must precede name[i]; an unpaired surrogate skips this branch and is folded
    // alone.
    if (U16_IS_LEAD(c) && i < name.size() && U16_IS_TRAIL(name[i])) {
      c = U16_GET_SUPPLEMENTARY(c, name[i]);
      ++i;
    }
    const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (f <= 0xFFFF) {
      folded.push_back(static_cast<char16_t>(f));
    } else {
      folded.push_back(static_cast<char16_t>(U16_LEAD(f)));
      folded.push_back(static_cast<char16_t>(U16_TRAIL(f)));
    }
  }
  return folded;
}

std::string BigEndianBytes(std::u16string_view units) {
  std::string bytes;
  for (const char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  }
  return bytes;
}

TEST(NameFold, AgreesWithIcuOnAsciiAndOtherNames) {
  std::vector<std::u16string> names;
  for (char16_t unit = 0; unit < 0x80; ++unit) names.emplace_back(1, unit);
  for (const char16_t* name :
       {u"DeviceInstances", u"OSDeviceString", u"@[`{", u"Z\u00c0z\u00e0", u"K\u212a",
        u"Mfg\u0130x", u"I\u0131i", u"\u00c9t\u00e9 Photoweave", u"\U00010400abc\U00010428XYZ",
        u"x\xd800Y", u"\xdc00Q", u"\u1e9e\u00df", u"\u03a3\u03c3\u03c2", u""}) {
    names.emplace_back(name);
  }
  for (const auto& name : names) {
    const std::u16string expected = FoldThroughIcu(name);
    EXPECT_EQ(FoldName(name), expected);
    EXPECT_EQ(FoldedKey(name), BigEndianBytes(expected));
    // A non-empty start shows that growing and cutting back the string leaves earlier bytes
    // intact.
    std::string appended = "prefix";
    AppendFoldedKey(name, appended);
    EXPECT_EQ(appended, "prefix" + BigEndianBytes(expected));
  }
}

TEST(NameFold, FoldedKeysOrderByUtf16Unit) {
  // Bytewise comparison of the keys must order as the folded UTF-16 units do.
  EXPECT_LT(FoldedKey(u"Alpha"), FoldedKey(u"beta"));
  EXPECT_LT(FoldedKey(u"z"), FoldedKey(u"\u00e9"));
  // The high byte decides, 00 FF against 01 00; low byte first, FF 00 against 00 01 would reverse
  // the order.
  EXPECT_LT(FoldedKey(u"\u00ff"), FoldedKey(u"\u0100"));
  EXPECT_LT(FoldedKey(u"ab"), FoldedKey(u"abc"));
}

}  // namespace
}  // namespace ctxmgr::registry
