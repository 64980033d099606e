#include "strings/expand_chain.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace ctxmgr {
namespace {

// Collections as maps; parent[i] is the index of collection i's parent, -1 for none.
class FakeChain : public ExpansionChain {
 public:
  FakeChain(std::vector<std::map<std::u16string, std::u16string, std::less<>>> collections,
            std::vector<int> parent)
      : collections_(std::move(collections)), parent_(std::move(parent)) {}

  const void* Start() override {
    current_ = 0;
    return &collections_[0];
  }
  std::u16string Lookup(std::u16string_view name) override {
    ++lookups;
    const auto& strings = collections_[static_cast<std::size_t>(current_)];
    const auto found = strings.find(name);
    return found == strings.end() ? std::u16string() : found->second;
  }
  const void* MoveToParent() override {
    current_ = parent_[static_cast<std::size_t>(current_)];
    return current_ < 0 ? nullptr : &collections_[static_cast<std::size_t>(current_)];
  }

  int lookups = 0;

 private:
  std::vector<std::map<std::u16string, std::u16string, std::less<>>> collections_;
  std::vector<int> parent_;
  int current_ = 0;
};

TEST(ExpandAlongChain, RepeatsPassesUntilNothingIsPendingOrFivePassesRan) {
  struct Case {
    const char* what;
    std::u16string_view source;
    std::u16string_view text;
    ExpansionOutcome outcome;
    int passes;
  } cases[] = {
      {"no signs", u"C:/plain", u"C:/plain", ExpansionOutcome::kComplete, 1},
      {"a pair", u"a$$b", u"a$$b", ExpansionOutcome::kComplete, 1},
      {"empty", u"", u"", ExpansionOutcome::kComplete, 1},
      {"a value is expanded on up the chain", u"$X$", u"parent's", ExpansionOutcome::kComplete, 1},
      {"self reference", u"$Z$", u"$Z$", ExpansionOutcome::kPending, 5},
      {"unknown", u"$Nothing$", u"$Nothing$", ExpansionOutcome::kPending, 1},
      {"known and unknown", u"$Y$/$Nothing$", u"abc/$Nothing$", ExpansionOutcome::kPending, 5},
      {"parent resolves", u"$P$", u"from parent", ExpansionOutcome::kComplete, 1},
      {"own before parent", u"$Y$", u"abc", ExpansionOutcome::kComplete, 1},
      {"doubled signs stay doubled", u"$Q$", u"$$Y$$", ExpansionOutcome::kComplete, 2},
  };
  for (const auto& c : cases) {
    FakeChain chain({{{u"X", u"$Y$"}, {u"Y", u"abc"}, {u"Z", u"$Z$"}},
                     {{u"Y", u"parent's"}, {u"P", u"from parent"}, {u"Q", u"$$Y$$"}}},
                    {1, -1});
    const Expansion e = ExpandAlongChain(c.source, chain);
    EXPECT_EQ(e.text, c.text) << c.what;
    EXPECT_EQ(e.outcome, c.outcome) << c.what;
    EXPECT_EQ(e.passes, c.passes) << c.what;
  }
}

TEST(ExpandAlongChain, AValueFromTheTopIsExpandedFromTheBottomAgainInTheNextPass) {
  // The top's value names a string that only the bottom collection has.
  FakeChain chain({{{u"Leaf", u"leaf"}}, {}, {{u"Top", u"$Leaf$"}}}, {1, 2, -1});
  const Expansion e = ExpandAlongChain(u"$Top$", chain);
  EXPECT_EQ(e.text, u"leaf");
  EXPECT_EQ(e.outcome, ExpansionOutcome::kComplete);
  EXPECT_EQ(e.passes, 2);
}

TEST(ExpandAlongChain, AParentChainThatLoopsEndsTheWalk) {
  // A's parent is B and B's parent is A; and a collection that is its own parent.
  FakeChain loop({{{u"A", u"a"}}, {{u"B", u"b"}}}, {1, 0});
  const Expansion e = ExpandAlongChain(u"$A$$B$$C$", loop);
  EXPECT_EQ(e.text, u"ab$C$");
  EXPECT_EQ(e.outcome, ExpansionOutcome::kPending);
  EXPECT_EQ(e.passes, 5);
  // Each pass visits each collection once: A, B, C in A and B, C in B; then C in both, 4 times.
  EXPECT_EQ(loop.lookups, 3 + 2 + 4 * 2);

  FakeChain self({{{u"S", u"s"}}}, {0});
  EXPECT_EQ(ExpandAlongChain(u"$S$", self).text, u"s");
}

TEST(ExpandAlongChain, TextThatMultipliesStopsAtTheLimitAsTooLong) {
  std::u16string fifty;
  for (int i = 0; i < 50; ++i) fifty += u"$M$";
  FakeChain chain({{{u"M", fifty}}}, {-1});
  const Expansion e = ExpandAlongChain(u"$M$", chain);
  EXPECT_EQ(e.outcome, ExpansionOutcome::kTooLong);
  EXPECT_TRUE(e.text.empty());

  // Growth that stays within the limit finishes normally after five passes.
  FakeChain small({{{u"M", u"$M$$M$"}}}, {-1});
  const Expansion fits = ExpandAlongChain(u"$M$", small);
  EXPECT_EQ(fits.outcome, ExpansionOutcome::kPending);
  EXPECT_EQ(fits.text.size(), 32U * 3);  // 2^5 copies of "$M$"
}

}  // namespace
}  // namespace ctxmgr
