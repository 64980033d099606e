/*
 * Pins down the folding of names, the byte order of folded keys and the splitting of paths, on
 * plain strings without a store.
 */
#include "platform/registry/name_fold.h"

#include <gtest/gtest.h>

#include "platform/registry/key_path.h"

namespace ctxmgr::registry {
namespace {

TEST(NameFold, FoldsEveryScriptPerCodePoint) {
  struct Case {
    std::u16string a, b;
    bool same;
  } cases[] = {
      {u"Photoweave", u"PHOTOWEAVE", true},
      {u"\u00c9t\u00e9", u"\u00e9T\u00c9", true},              // Latin-1
      {u"\u0394\u03b5\u03bb\u03c4\u03b1", u"\u03b4\u0395\u039b\u03a4\u0391", true},  // Greek
      {u"\U00010400", u"\U00010428", true},                    // Deseret: a surrogate pair
      {u"stra\u00dfe", u"strasse", false},                     // simple folding: ß stays ß
      {u"a", u"b", false},
      {std::u16string(1, u'\xd800'), std::u16string(1, u'\xd800'), true},  // lone surrogate
  };
  for (const auto& c : cases) {
    // Rows expected to differ matter as much as equal ones: a folding that turned ß into ss would
    // merge two distinct names and fail here.
    EXPECT_EQ(FoldedKey(c.a) == FoldedKey(c.b), c.same);
  }
}

TEST(NameFold, FoldedKeysOrderByUtf16Unit) {
  // Bytewise comparison of the keys must order as the folded UTF-16 units do.
  EXPECT_LT(FoldedKey(u"Alpha"), FoldedKey(u"beta"));
  // The high bytes are equal, so 7A against E9 decides; this holds only while bytes compare as
  // unsigned, since E9 as a signed char is negative.
  EXPECT_LT(FoldedKey(u"z"), FoldedKey(u"\u00e9"));
  EXPECT_LT(FoldedKey(u"\u00ff"), FoldedKey(u"\u0100"));
  EXPECT_LT(FoldedKey(u"ab"), FoldedKey(u"abc"));
}

TEST(KeyPath, SplitsAndRefusesMalformedPaths) {
  struct Case {
    std::u16string path;
    LSTATUS status;
    std::size_t names;
  } cases[] = {
      {u"", ERROR_SUCCESS, 0},
      {u"Software", ERROR_SUCCESS, 1},
      {u"Software\\Mfg\\Photoweave", ERROR_SUCCESS, 3},
      {u"Software\\", ERROR_SUCCESS, 1},
      {u"\\Software", ERROR_BAD_PATHNAME, 0},
      {u"\\", ERROR_BAD_PATHNAME, 0},
      {u"a\\\\b", ERROR_BAD_PATHNAME, 0},
      {u"a\\\\", ERROR_BAD_PATHNAME, 0},
      {std::u16string(255, u'x'), ERROR_SUCCESS, 1},
      {u"a\\" + std::u16string(256, u'x'), ERROR_INVALID_PARAMETER, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string_view> names;
    EXPECT_EQ(SplitKeyPath(c.path, names), c.status);
    // Checked on refusals too: in a\\b the name a has already been stored when the empty one is
    // met, and it must not stay behind.
    EXPECT_EQ(names.size(), c.names);
  }
}

}  // namespace
}  // namespace ctxmgr::registry
