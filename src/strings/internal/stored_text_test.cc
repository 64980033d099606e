#include "strings/internal/stored_text.h"

#include <gtest/gtest.h>

#include "foundation/decimal_text.h"

namespace ctxmgr {
namespace {

TEST(SplitStoredText, SplitsAtEveryCommaIntoFiveFields) {
  using Fields = std::array<std::u16string_view, 5>;
  EXPECT_EQ(SplitStoredText(u""), (Fields{u"", u"", u"", u"", u""}));
  EXPECT_EQ(SplitStoredText(u"a"), (Fields{u"a", u"", u"", u"", u""}));
  EXPECT_EQ(SplitStoredText(u",b,,d"), (Fields{u"", u"b", u"", u"d", u""}));
  EXPECT_EQ(SplitStoredText(u"1,2,3,4,5,6,7"), (Fields{u"1", u"2", u"3", u"4", u"5"}));
}

TEST(ParseStoredText, ReadsEachForm) {
  struct Case {
    std::u16string_view text;
    StoredTextForm form;
    std::int32_t id;
    std::int32_t is_dynamic;
    std::u16string_view value;
  } cases[] = {
      {u"", StoredTextForm::kEmpty, 0, 1, u""},
      {u",x,y", StoredTextForm::kEmpty, 0, 1, u""},  // an empty first field ends the reading
      {u"hello", StoredTextForm::kPlain, 0, 1, u"hello"},
      {u"12", StoredTextForm::kPlain, 0, 1, u"12"},  // a plain number is a value, not an ID
      {u"7,hello", StoredTextForm::kShort, 7, 1, u"hello"},
      {u"7,0,hello", StoredTextForm::kWritten, 7, 0, u"hello"},
      {u"7,1,hello", StoredTextForm::kWritten, 7, 1, u"hello"},
      {u"7,hello,", StoredTextForm::kShort, 7, 1, u"hello"},
      {u" -3x,2,v", StoredTextForm::kWritten, -3, 0, u"v"},  // leading-decimal ID, flags bit 0
      {u"abc,5,v", StoredTextForm::kWritten, 0, 1, u"v"},
      {u"7,1,a,b", StoredTextForm::kWritten, 7, 1, u"a"},  // a comma in a value cuts it
      {u"7,1,", StoredTextForm::kShort, 7, 1, u"1"},       // why an empty value is not written
  };
  for (const auto& c : cases) {
    const StoredText s = ParseStoredText(c.text, true);
    const std::string label(c.text.begin(), c.text.end());
    EXPECT_EQ(s.form, c.form) << label;
    EXPECT_EQ(s.id, c.id) << label;
    EXPECT_EQ(s.is_dynamic, c.is_dynamic) << label;
    EXPECT_EQ(s.value, c.value) << label;
  }
}

TEST(ParseStoredText, ReadsLinksAndTheirRootSelector) {
  struct Case {
    std::int32_t flags;
    std::uint32_t root;
  } cases[] = {
      {0x1000, 0x80000000U}, {0x2001, 0x80000001U},          {0x3000, 0x80000002U},
      {0x4000, 0x80000003U}, {0x5000, 0x80000005U},          {0x6000, 0},
      {0x7001, 0},           {0x8000 | 0x3000, 0x80000002U},
  };
  for (const auto& c : cases) {
    const std::u16string text = u"4," + FormatDecimal(c.flags) + u",P2,N2,def";
    const StoredText s = ParseStoredText(text, true);
    EXPECT_EQ(s.form, StoredTextForm::kLink) << c.flags;
    EXPECT_EQ(s.link_root, c.root) << c.flags;
    EXPECT_EQ(s.id, 4) << c.flags;
    EXPECT_EQ(s.is_dynamic, c.flags & 1) << c.flags;
    EXPECT_EQ(s.link_path, u"P2");
    EXPECT_EQ(s.link_value_name, u"N2");
    EXPECT_EQ(s.link_default, u"def");
  }
  const StoredText short_link = ParseStoredText(u"0,8193,P2", true);
  EXPECT_EQ(short_link.form, StoredTextForm::kLink);
  EXPECT_EQ(short_link.link_value_name, u"");
  EXPECT_EQ(short_link.link_default, u"");

  // Two links deep, a link reads as a written form whose value is the path field.
  const StoredText deep = ParseStoredText(u"0,8193,P2,N2,def", false);
  EXPECT_EQ(deep.form, StoredTextForm::kWritten);
  EXPECT_EQ(deep.value, u"P2");
  EXPECT_EQ(deep.is_dynamic, 1);
}

TEST(ComposeWrittenForm, WritesWhatTheReaderTakesBackAndRefusesTheRest) {
  EXPECT_EQ(ComposeWrittenForm(7, 1, u"abc"), "7,1,abc");
  EXPECT_EQ(ComposeWrittenForm(-2, 5, u"\u00e9"), "-2,5,\xc3\xa9");  // IsDynamic as it stands
  EXPECT_EQ(ComposeWrittenForm(0, 1, u"$My Pictures$"), "0,1,$My Pictures$");

  // 255 bytes in all is the longest; counted in UTF-8 bytes, so a two-byte character counts twice.
  const std::u16string fits(251, u'x');
  EXPECT_EQ(ComposeWrittenForm(0, 1, fits)->size(), 255U);
  EXPECT_EQ(ComposeWrittenForm(0, 1, fits + u"x"), std::nullopt);
  EXPECT_EQ(ComposeWrittenForm(0, 1, std::u16string(125, u'\u00e9'))->size(), 254U);
  EXPECT_EQ(ComposeWrittenForm(0, 1, std::u16string(126, u'\u00e9')), std::nullopt);
  EXPECT_EQ(ComposeWrittenForm(10, 1, fits), std::nullopt);  // a longer ID leaves less room

  for (std::u16string_view value :
       {std::u16string_view(u"a,b"), std::u16string_view(u"a\0b", 3), std::u16string_view(u"")}) {
    EXPECT_EQ(ComposeWrittenForm(0, 1, value), std::nullopt) << value.size();
  }

  // What is written reads back the same.
  const std::string written = *ComposeWrittenForm(12, 0, u"C:/some path/$x$");
  const StoredText back = ParseStoredText(std::u16string(written.begin(), written.end()), true);
  EXPECT_EQ(back.form, StoredTextForm::kWritten);
  EXPECT_EQ(back.id, 12);
  EXPECT_EQ(back.is_dynamic, 0);
  EXPECT_EQ(back.value, u"C:/some path/$x$");
}

}  // namespace
}  // namespace ctxmgr
