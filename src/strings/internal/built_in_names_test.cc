/*
 * Checks the number reader and the path text as plain functions, then whole lookups under a
 * fixture with a temporary home, because a lookup creates the folder it names.
 */
#include "strings/internal/built_in_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/registry/test_store.h"
#include "platform/shell/temporary_home_for_tests.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

// Reading stops at the first character that is not a digit of the chosen base. 65536 is the first
// decimal number past the limit, and 0x12345678 uses all eight digits yet is still too large, so
// both give 0.
TEST(FolderNumberOfName, ReadsHexAfterThePrefixElseLeadingDecimalDigits) {
  struct Case {
    std::u16string_view name;
    std::uint32_t number;
  } cases[] = {
      {u"39", 39},          {u"0x27", 0x27},     {u"0X1c", 0x1C}, {u"007", 7},
      {u"39 and more", 39}, {u"0x27zz", 0x27},   {u"0", 0},       {u"0x", 0},
      {u"0xg", 0},          {u"0xFFFF", 0xFFFF}, {u"65536", 0},   {u"99999999999999", 0},
      {u"0x000000027", 2},  // eight digits after the prefix at most
      {u"0x12345678", 0},   {u"x27", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderNumberOfName(c.name), c.number) << text::Utf16ToUtf8(c.name);
  }
}

TEST(BuiltInPathText, DoublesDollarSignsAndCutsWithoutSplittingAnything) {
  EXPECT_EQ(BuiltInPathText("/home/a$b/$$"), u"/home/a$$b/$$$$");
  EXPECT_EQ(BuiltInPathText(std::string(300, 'p')), std::u16string(259, u'p'));
  // The cut falls inside a doubled sign: the whole pair goes.
  EXPECT_EQ(BuiltInPathText(std::string(258, 'p') + "$"), std::u16string(258, u'p'));
  // 257 letters and a doubled sign make exactly 259 units, so nothing is cut.
  EXPECT_EQ(BuiltInPathText(std::string(257, 'p') + "$"), std::u16string(257, u'p') + u"$$");
  // ... and inside a surrogate pair.
  EXPECT_EQ(BuiltInPathText(std::string(258, 'p') + "\xf0\x9f\x98\x80"), std::u16string(258, u'p'));
}

class BuiltInNamesTest : public registry::TemporaryStore {
 protected:
  // Builds the expected path from the temporary home, whose location is known only at run time.
  std::u16string Home(std::string_view below) const {
    return text::Utf8ToUtf16(home_.path()) + text::Utf8ToUtf16(below);
  }

  // As a member it is constructed after the temporary store of the base class and destroyed before
  // it.
  shell::TemporaryHome home_;
};

// 39 and 0x27 are the same number, so four of the names must lead to one folder.
TEST_F(BuiltInNamesTest, NamesAndNumbersGiveTheirFoldersCreatedWhenMissing) {
  struct Case {
    std::u16string_view name;
    std::u16string expected;
  } cases[] = {
      {u"39", Home("/Pictures")},
      {u"0x27", Home("/Pictures")},
      {u"ImagesDir", Home("/Pictures")},
      {u"My Pictures", Home("/Pictures")},
      {u"Personal", Home("/Documents")},
      {u"5", Home("/Documents")},
      {u"LocalAppDataDir", Home("/.local/share")},
      {u"SharedAppDataDir", u"/var/lib"},
      {u"WindowsRootDir", u"/usr"},
      {u"WindowsSystemDir", u"/usr/lib"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LookupBuiltInName(c.name), c.expected) << text::Utf16ToUtf8(c.name);
  }
  // No test code makes these folders; they exist because the lookups above created them.
  EXPECT_TRUE(std::filesystem::is_directory(home_.path() + "/Pictures"));
  EXPECT_TRUE(std::filesystem::is_directory(home_.path() + "/Documents"));
}

// Table names match exactly, so a change of case or a trailing blank finds nothing. 0x8027 is 0x27
// with the create bit already set, which pushes the sum past the 16-bit limit.
TEST_F(BuiltInNamesTest, OtherNamesAndFolderlessNumbersResolveNothing) {
  for (std::u16string_view name : {u"0", u"0x0", u"1", u"0x8027", u"255", u"windowsrootdir",
                                   u"My pictures", u"Nothing", u"ImagesDir ", u""}) {
    EXPECT_EQ(LookupBuiltInName(name), u"") << text::Utf16ToUtf8(name);
  }
}

TEST_F(BuiltInNamesTest, AFolderWithADollarSignComesBackWithTheSignDoubled) {
  home_.WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/a$b\"\n");
  EXPECT_EQ(LookupBuiltInName(u"My Pictures"), Home("/a$$b"));
  // Only the returned text has the sign doubled; the folder on disk keeps the single one.
  EXPECT_TRUE(std::filesystem::is_directory(home_.path() + "/a$b"));
}

}  // namespace
}  // namespace ctxmgr
