/*
 * Table-driven checks of taking a context ID apart, joining its parts again and building registry
 * paths from it, all through the BSTR functions. The tables set inputs beside the expected HRESULT
 * and text, and keep null and empty strings as separate cases. One test passes the parts of a
 * split straight to the join and expects the starting text back. No registry key is opened: the
 * paths are compared as text.
 */
#include "context/context_id.h"

#include <gtest/gtest.h>

#include <optional>

namespace ctxmgr {
namespace {

using object::UniqueBstr;

// Turns each UTF-16 unit into one char, which is readable only for ASCII. That is enough here, as
// the result goes into failure labels and not into a comparison.
std::string Narrow(std::u16string_view text) { return {text.begin(), text.end()}; }

// A BSTR from a literal; nullopt stands for a null BSTR.
UniqueBstr Make(std::optional<std::u16string_view> text) {
  return text ? UniqueBstr::From(*text) : UniqueBstr();
}

// Counting stops at the first empty part. "#A##C" therefore gives 1, and "C" is not reported
// although it stands in third place. A fourth part is ignored: "#A#B#C#D" still gives 3, with "C"
// as the instance.
TEST(ParseContextID, CountsLeadingNonEmptyParts) {
  struct Case {
    std::optional<std::u16string_view> id;
    HRESULT result;
    LONG count;
    std::u16string_view mfg, product_class, instance;
  } cases[] = {
      {u"#A", S_OK, 1, u"A", u"", u""},
      {u"#A#B", S_OK, 2, u"A", u"B", u""},
      {u"#A#B#C", S_OK, 3, u"A", u"B", u"C"},
      {u"#", S_OK, 0, u"", u"", u""},
      {u"##X", S_OK, 0, u"", u"", u""},
      {u"###", S_OK, 0, u"", u"", u""},
      {u"#A#", S_OK, 1, u"A", u"", u""},
      {u"#A#B#", S_OK, 2, u"A", u"B", u""},
      {u"#A##C", S_OK, 1, u"A", u"", u""},
      {u"#A#B#C#D", S_OK, 3, u"A", u"B", u"C"},
      {u"# a #b\\c#", S_OK, 2, u" a ", u"b\\c", u""},  // taken as they stand
      {u"", E_INVALIDARG, 0, u"", u"", u""},
      {u"A#B", E_INVALIDARG, 0, u"", u"", u""},
      {std::nullopt, E_INVALIDARG, 0, u"", u"", u""},
  };
  for (const auto& c : cases) {
    const std::string label = c.id ? Narrow(*c.id) : "(null)";
    UniqueBstr id = Make(c.id);
    UniqueBstr mfg, product_class, instance;
    // No case expects -7, so a call that failed without writing the count would show up against
    // the expected 0.
    LONG count = -7;
    EXPECT_EQ(ParseContextID(id.get(), mfg.put(), product_class.put(), instance.put(), &count),
              c.result)
        << label;
    EXPECT_EQ(count, c.count) << label;
    // Parts not found stay untouched (null here).
    EXPECT_EQ(mfg.is_null(), c.mfg.empty()) << label;
    // A part that is found is never empty, so an empty expected view in the table means "not
    // found" and calls for a null BSTR.
    EXPECT_EQ(product_class.is_null(), c.product_class.empty()) << label;
    EXPECT_EQ(instance.is_null(), c.instance.empty()) << label;
    // A null BSTR also compares equal to u"" here, so the text checks cannot tell null from empty;
    // the null checks above do that.
    EXPECT_EQ(mfg.view(), c.mfg) << label;
    EXPECT_EQ(product_class.view(), c.product_class) << label;
    EXPECT_EQ(instance.view(), c.instance) << label;
  }
}

TEST(ParseContextID, EveryOutputIsOptional) {
  UniqueBstr id = UniqueBstr::From(u"#A#B#C");
  EXPECT_EQ(ParseContextID(id.get(), nullptr, nullptr, nullptr, nullptr), S_OK);
  UniqueBstr instance;
  LONG count = 0;
  // Asks for the third part alone: finding it must not depend on the outputs for the first two
  // being given.
  EXPECT_EQ(ParseContextID(id.get(), nullptr, nullptr, instance.put(), &count), S_OK);
  EXPECT_EQ(instance.view(), u"C");
  EXPECT_EQ(count, 3);
  // A BSTR is counted: text after an embedded NUL still belongs to it.
  UniqueBstr with_nul = UniqueBstr::From(std::u16string_view(u"#A\0B#C", 6));
  UniqueBstr mfg, product_class;
  // The six units are '#', 'A', NUL, 'B', '#', 'C'. A reader that stopped at the NUL would see
  // "#A" and find one part instead of two.
  EXPECT_EQ(ParseContextID(with_nul.get(), mfg.put(), product_class.put(), nullptr, &count), S_OK);
  EXPECT_EQ(mfg.view(), std::u16string_view(u"A\0B", 3));
  EXPECT_EQ(product_class.view(), u"C");
}

// Keeping the instance without a product class would give "#A##C", which parses back as "A" alone,
// so the expected result is "#A".
TEST(ComposeContextID, JoinsPartsAndDropsAnInstanceWithoutAProductClass) {
  struct Case {
    std::optional<std::u16string_view> mfg, product_class, instance;
    HRESULT result;
    std::u16string_view id;
  } cases[] = {
      {u"A", u"B", u"C", S_OK, u"#A#B#C"},       {u"A", u"B", u"", S_OK, u"#A#B"},
      {u"A", u"B", std::nullopt, S_OK, u"#A#B"}, {u"A", u"", u"C", S_OK, u"#A"},
      {u"A", std::nullopt, u"C", S_OK, u"#A"},   {u"A", std::nullopt, std::nullopt, S_OK, u"#A"},
      {u"", u"B", u"C", E_FAIL, u"untouched"},   {std::nullopt, u"B", u"C", E_FAIL, u"untouched"},
  };
  for (const auto& c : cases) {
    UniqueBstr mfg = Make(c.mfg), product_class = Make(c.product_class),
               instance = Make(c.instance);
    // The output starts as a known BSTR, so a failing call that wrote to it would be noticed.
    UniqueBstr id = UniqueBstr::From(u"untouched");
    BSTR out = id.get();
    EXPECT_EQ(ComposeContextID(mfg.get(), product_class.get(), instance.get(), &out), c.result);
    // Only a new pointer is handed over. After a failure `out` still equals the BSTR that `id`
    // owns already.
    if (out != id.get()) id.reset(out);
    EXPECT_EQ(id.view(), c.id);
  }
  // The manufacturer is valid here, so the null output is the only reason left for failing.
  UniqueBstr mfg = UniqueBstr::From(u"A");
  EXPECT_EQ(ComposeContextID(mfg.get(), nullptr, nullptr, nullptr), E_POINTER);
}

// Parts that ParseContextID does not find stay null, and ComposeContextID leaves null parts out,
// so shorter IDs come back without extra separators. The last sample shows that spaces,
// backslashes and dots pass both ways without escaping.
TEST(ComposeContextID, GivesBackWhatParseContextIDTookApart) {
  for (std::u16string_view text : {u"#A", u"#A#B", u"#A#B#C", u"#M f\\g#P.c#0001"}) {
    // Declared inside the loop because parts not found are left untouched: a BSTR kept from an
    // earlier ID would otherwise be joined into the next one.
    UniqueBstr id = UniqueBstr::From(text), mfg, product_class, instance, composed;
    ASSERT_EQ(ParseContextID(id.get(), mfg.put(), product_class.put(), instance.put(), nullptr),
              S_OK);
    ASSERT_EQ(ComposeContextID(mfg.get(), product_class.get(), instance.get(), composed.put()),
              S_OK);
    EXPECT_EQ(composed.view(), text);
  }
}

// Covers the four kinds with and without the "Software\" prefix, then the failures. `append` is
// joined as it stands, so "CtxMgr" without a backslash gives "PhotoweaveCtxMgr". Any nonzero
// `add_software`, such as 7, counts as true. An ID with more parts than the kind needs is
// accepted: "#A#B#C" with kind 1 uses only "A".
TEST(ComposeRegistryPath, BuildsEveryKindAndChecksInOrder) {
  struct Case {
    std::optional<std::u16string_view> id;
    // Held as a LONG so that the table can list values outside the valid range, such as 0, 5 and
    // -1; the call casts it.
    LONG kind;
    BOOL add_software;
    std::optional<std::u16string_view> append;
    HRESULT result;
    std::u16string_view path;
  } cases[] = {
      {u"#A#B#C", 4, 1, std::nullopt, S_OK,
       u"Software\\A\\Photoweave\\B\\DeviceInstances\\C\\Functions"},
      {u"#A#B#C", 4, 0, std::nullopt, S_OK, u"A\\Photoweave\\B\\DeviceInstances\\C\\Functions"},
      {u"#A#B#C", 3, 1, u"\\Strings", S_OK,
       u"Software\\A\\Photoweave\\B\\DeviceInstances\\C\\Strings"},
      {u"#A#B#C", 2, 1, u"", S_OK, u"Software\\A\\Photoweave\\B"},
      {u"#A#B#C", 1, 1, std::nullopt, S_OK, u"Software\\A\\Photoweave"},
      {u"#A", 1, 1, u"\\CtxMgr", S_OK, u"Software\\A\\Photoweave\\CtxMgr"},
      {u"#A", 1, 1, u"CtxMgr", S_OK, u"Software\\A\\PhotoweaveCtxMgr"},
      {u"#A", 1, 7, u"\\CtxInfo\\PlugIns", S_OK, u"Software\\A\\Photoweave\\CtxInfo\\PlugIns"},
      {u"#A#B", 3, 1, std::nullopt, E_FAIL, u""},
      {u"#A#B", 4, 1, std::nullopt, E_FAIL, u""},
      {u"#A", 2, 1, std::nullopt, E_FAIL, u""},
      {u"#", 1, 1, std::nullopt, E_FAIL, u""},
      {u"##X", 1, 1, std::nullopt, E_FAIL, u""},
      {u"###", 1, 1, std::nullopt, E_FAIL, u""},
      {u"#A#B#C", 0, 1, std::nullopt, E_INVALIDARG, u""},
      {u"#A#B#C", 5, 1, std::nullopt, E_INVALIDARG, u""},
      {u"#A#B#C", -1, 1, std::nullopt, E_INVALIDARG, u""},
      {u"#", 0, 1, std::nullopt, E_INVALIDARG, u""},  // the kind is checked before the count
      {u"A#B#C", 1, 1, std::nullopt, E_INVALIDARG, u""},
      {u"", 1, 1, std::nullopt, E_INVALIDARG, u""},
      {std::nullopt, 1, 1, std::nullopt, E_INVALIDARG, u""},
  };
  for (const auto& c : cases) {
    const std::string label = (c.id ? Narrow(*c.id) : "(null)") + " kind " + std::to_string(c.kind);
    UniqueBstr id = Make(c.id), append = Make(c.append), path;
    EXPECT_EQ(ComposeRegistryPath(id.get(), static_cast<QXKVO_RegPathEnum>(c.kind), c.add_software,
                                  append.get(), path.put()),
              c.result)
        << label;
    // `path` is new and null for each case, so it must still be null after a failure.
    EXPECT_EQ(path.is_null(), FAILED(c.result)) << label;
    EXPECT_EQ(path.view(), c.path) << label;
  }
  UniqueBstr id;  // null ID and null output: the output is checked first
  EXPECT_EQ(ComposeRegistryPath(id.get(), QXKVO_RegPathBase, 1, nullptr, nullptr), E_POINTER);
}

}  // namespace
}  // namespace ctxmgr
