/*
 * Runs single passes against small lookups: a table of texts for the grammar and its two flags, a
 * recording lookup for which names are asked, and fixed-length values for the limit.
 */
#include "strings/internal/expand_pass.h"

#include <gtest/gtest.h>

#include <map>

namespace ctxmgr {
namespace {

// The transparent comparator lets `find` take a string view without building a string. "E" is
// present but empty, which the pass cannot tell from a missing name.
const std::map<std::u16string, std::u16string, std::less<>> kValues = {
    {u"A", u"alpha"}, {u"B", u"b$C$"}, {u"with blank", u"w"}, {u"E", u""}, {u"pair", u"x$$y"},
};

std::u16string Lookup(std::u16string_view name) {
  const auto found = kValues.find(name);
  return found == kValues.end() ? std::u16string() : found->second;
}

// A sign that closes a name is used up and cannot form a pair with the one after it: in
// "$A$$Nothing$" the third sign opens the second name, and in "$A$$" it is left over and copied.
TEST(ExpandPass, FollowsThePlaceholderGrammar) {
  struct Case {
    std::u16string_view text;
    std::u16string_view out;
    bool substituted;
    bool pending;
  } cases[] = {
      {u"", u"", false, false},
      {u"plain text", u"plain text", false, false},
      {u"$A$", u"alpha", true, false},
      {u"<$A$|$A$>", u"<alpha|alpha>", true, false},
      {u"$$", u"$$", false, false},            // a literal pair, never one sign
      {u"a$$A$$b", u"a$$A$$b", false, false},  // the pairs hide the name
      {u"$$$A$", u"$$alpha", true, false},     // pair, then a place-holder
      {u"abc$def", u"abc$def", false, false},  // unclosed
      {u"$A$ and $A", u"alpha and $A", true, false},
      {u"trailing $", u"trailing $", false, false},
      {u"$with blank$", u"w", true, false},  // blanks belong to the name
      {u"$a$", u"$a$", false, true},         // case-sensitive
      {u"$Nothing$", u"$Nothing$", false, true},
      {u"$E$", u"$E$", false, true},  // an empty value resolves nothing
      {u"$B$", u"b$C$", true, true},  // a value that brings a sign in
      {u"$pair$", u"x$$y", true, true},
      {u"$A$$Nothing$", u"alpha$Nothing$", true, true},
      {u"$A$$", u"alpha$", true, false},
  };
  for (const auto& c : cases) {
    const ExpandPassResult r = ExpandPass(c.text, Lookup, 1000);
    // Narrows each unit to a char, which is enough for the ASCII texts of this table.
    const std::string label(c.text.begin(), c.text.end());
    EXPECT_EQ(r.text, c.out) << label;
    EXPECT_EQ(r.substituted, c.substituted) << label;
    EXPECT_EQ(r.pending, c.pending) << label;
    EXPECT_FALSE(r.too_long) << label;
  }
}

// The doubled signs keep y from being a name and the last sign is never closed, so only "x" and "z
// z" are looked up, in text order.
TEST(ExpandPass, LooksEachNameUpOnceWhereItStands) {
  std::u16string seen;
  const PlaceholderLookup record = [&seen](std::u16string_view name) {
    seen.append(name).push_back(u'|');
    return std::u16string();
  };
  ExpandPass(u"$x$ $$y$$ $z z$ $tail", record, 1000);
  EXPECT_EQ(seen, u"x|z z|");
}

TEST(ExpandPass, StopsAtTheLengthLimit) {
  const PlaceholderLookup ten_units = [](std::u16string_view) { return std::u16string(10, u'x'); };
  // Two values of ten units fill the limit of 20 exactly; the "!" below is the 21st unit and is
  // refused when the tail is copied.
  EXPECT_EQ(ExpandPass(u"$a$$b$", ten_units, 20).text, std::u16string(20, u'x'));
  const ExpandPassResult over = ExpandPass(u"$a$$b$!", ten_units, 20);
  EXPECT_TRUE(over.too_long);
  EXPECT_TRUE(over.text.empty());
  // Without any place-holder the limit still applies, through the copy of the tail.
  EXPECT_TRUE(ExpandPass(std::u16string(21, u'y'), ten_units, 20).too_long);
  // A shorter value may bring a text that starts over the limit back under it.
  const PlaceholderLookup one = [](std::u16string_view) { return std::u16string(u"1"); };
  EXPECT_EQ(ExpandPass(u"$" + std::u16string(30, u'n') + u"$", one, 20).text, u"1");
}

}  // namespace
}  // namespace ctxmgr
