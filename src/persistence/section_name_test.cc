#include "persistence/section_name.h"

#include <gtest/gtest.h>

#include "platform/profile/temporary_folder_for_tests.h"

namespace ctxmgr::persistence {
namespace {

TEST(ComposeSectionName, StartsFromThePrefix) {
  struct Case {
    std::u16string_view prefix, own;
    std::string_view name;
  } cases[] = {
      {u"", u"ContextManager", ".ContextManager"},
      {u"^", u"ContextManager", "ContextManager"},
      {u"A.B", u"ContextManager", "A.B.ContextManager"},
      {u"", u"", "."},
      {u"^^", u"X", "^^.X"},
      {u"P", u"", "P."},
      {u"\u00C9", u"X", "\xC3\x89.X"},
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeSectionName(c.prefix, c.own), c.name);
}

TEST(AppendSectionIndex, AddsANonNegativeIndex) {
  EXPECT_EQ(AppendSectionIndex("S", 0), "S:0");
  EXPECT_EQ(AppendSectionIndex("S", 12), "S:12");
  EXPECT_EQ(AppendSectionIndex("S", -1), "S");
  EXPECT_EQ(AppendSectionIndex("S", -2147483647 - 1), "S");
}

TEST(ResolveSameAs, FollowsOneStepOnly) {
  profile::TemporaryFolder folder;
  folder.Write("f.ini", "[A]\nSameAs=B\n[B]\nsameas=C\n[Empty]\nSameAs=\n[Long]\nSameAs=" +
                            std::string(300, 'x') + "\n");
  const std::string file = folder.File("f.ini");
  EXPECT_EQ(ResolveSameAs("A", file), "B");
  EXPECT_EQ(ResolveSameAs("a", file), "B");
  EXPECT_EQ(ResolveSameAs("B", file), "C");
  EXPECT_EQ(ResolveSameAs("Empty", file), "Empty");
  EXPECT_EQ(ResolveSameAs("None", file), "None");
  EXPECT_EQ(ResolveSameAs("A", folder.File("missing.ini")), "A");
  // Taken whole: a cut would name another section.
  EXPECT_EQ(ResolveSameAs("Long", file), std::string(300, 'x'));
}

}  // namespace
}  // namespace ctxmgr::persistence
