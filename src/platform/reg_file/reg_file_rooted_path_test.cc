/*
 * Runs ParseRootedPath over tables of good and bad paths and compares the parts it gives, or its
 * refusal, with what is expected. RootLongName is checked beside it as the way back from a number
 * to the long name. Name length and key depth are tried at the last accepted size and the first
 * refused one.
 */
#include "platform/reg_file/reg_file_rooted_path.h"

#include <gtest/gtest.h>

#include "platform/registry/registry.h"

namespace ctxmgr::registry {
namespace {

TEST(ParseRootedPath, TakesLongAndShortRootsAndNormalisesOneTrailingBackslash) {
  struct Case {
    std::u16string_view path;
    std::u16string_view root;
    std::uint32_t value;
    std::u16string_view sub_key;
  } cases[] = {
      {u"HKEY_LOCAL_MACHINE\\Software\\Mfg", u"HKEY_LOCAL_MACHINE", 0x80000002u, u"Software\\Mfg"},
      {u"hklm\\Software", u"HKEY_LOCAL_MACHINE", 0x80000002u, u"Software"},
      {u"HKCU", u"HKEY_CURRENT_USER", 0x80000001u, u""},
      {u"HKCU\\", u"HKEY_CURRENT_USER", 0x80000001u, u""},
      {u"HKCR\\.ext\\", u"HKEY_CLASSES_ROOT", 0x80000000u, u".ext"},
      {u"HKU\\S-1", u"HKEY_USERS", 0x80000003u, u"S-1"},
      {u"HKEY_CURRENT_CONFIG\\ a b ", u"HKEY_CURRENT_CONFIG", 0x80000005u, u" a b "},
  };
  for (const auto& c : cases) {
    const Result<RootedPath> parsed = ParseRootedPath(c.path);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    EXPECT_EQ(parsed->root, c.root);
    EXPECT_EQ(parsed->root_value, c.value);
    EXPECT_EQ(parsed->sub_key, c.sub_key);
    // The number leads back to the long name even where the path used the short one: hklm gives
    // 0x80000002, and that gives HKEY_LOCAL_MACHINE.
    EXPECT_EQ(RootLongName(c.value), c.root);
  }
  // 0x80000004 lies between two numbers that do have names, so a range check alone would not do.
  EXPECT_TRUE(RootLongName(0x80000004u).empty());
}

TEST(ParseRootedPath, RefusesUnknownRootsAndEmptyOrLongNames) {
  const std::u16string long_name(256, u'n');
  const std::u16string longest(255, u'n');
  // Just one trailing backslash is dropped: HKLM followed by two still leaves an empty name and is
  // refused.
  for (std::u16string_view path : {u"", u"\\HKLM\\A", u"HKLMX\\A", u"Software\\A", u"HKLM\\\\",
                                   u"HKLM\\\\A", u"HKLM\\A\\\\B", u"HKLM\\A\\\\"}) {
    const Result<RootedPath> parsed = ParseRootedPath(path);
    EXPECT_FALSE(parsed.ok()) << std::string(path.begin(), path.end());
    EXPECT_EQ(parsed.code(), E_INVALIDARG);
    EXPECT_FALSE(parsed.message().empty());
  }
  EXPECT_FALSE(ParseRootedPath(u"HKLM\\" + long_name).ok());
  EXPECT_TRUE(ParseRootedPath(u"HKLM\\" + longest).ok());
}

TEST(ParseRootedPath, RefusesAPathDeeperThanTheStoreGoes) {
  std::u16string path = u"HKLM";
  // Each turn adds one name and the root is not counted, so the path ends with exactly
  // kMaxKeyDepth names.
  for (std::uint32_t depth = 0; depth < kMaxKeyDepth; ++depth) path += u"\\k";
  const Result<RootedPath> deepest = ParseRootedPath(path);
  EXPECT_TRUE(deepest.ok()) << deepest.message();
  const Result<RootedPath> deeper = ParseRootedPath(path + u"\\k");
  EXPECT_FALSE(deeper.ok());
  EXPECT_EQ(deeper.message(), "the key path is more than 512 keys deep");
}

}  // namespace
}  // namespace ctxmgr::registry
