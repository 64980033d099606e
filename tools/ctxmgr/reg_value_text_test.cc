#include "reg_value_text.h"

#include <gtest/gtest.h>

#include "platform/reg_file/reg_file_bytes.h"
#include "platform/registry/registry.h"

namespace ctxmgr::cli {
namespace {

using Strings = std::vector<std::string>;

TEST(MultiStringTextTest, EveryListShowsUnambiguouslyAndReadsBack) {
  struct Case {
    Strings strings;
    std::string separator;
    std::string shown;
  } cases[] = {
      {{"a", "b"}, "\\0", "a\\0b"},
      {{"a\\0b"}, "\\0", "a\\\\0b"},  // the text \0 inside one string
      {{"C:\\dir", "x"}, "\\0", "C:\\\\dir\\0x"},
      {{"a\\", "b"}, "\\0", "a\\\\\\0b"},  // a string ending in a backslash
      {{"a,b", "c"}, ",", "a\\,b,c"},
      {{"a", "", "b"}, ",", "a,,b"},
      {{"x; y", "z;"}, "; ", "x\\; y; z\\;"},
      {{"\\"}, ",", "\\\\"},
      // A string's end and the separator would make a separator one character early.
      {{"a", "x"}, "aa", "\\aaax"},
      {{"ab", "b"}, "bb", "a\\bbb\\b"},
      {{}, ",", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(JoinStrings(c.strings, c.separator), c.shown);
    EXPECT_EQ(SplitStrings(c.shown, c.separator), c.strings);
  }
  // A separator beginning with a backslash reads right when a second one does not follow.
  EXPECT_EQ(SplitStrings(JoinStrings({"\\", "", "x"}, "\\|"), "\\|"), (Strings{"\\", "", "x"}));
  for (const std::string_view bad : {"", "\\", "\\\\", "\\\\0"})
    EXPECT_FALSE(IsUsableSeparator(bad)) << bad;
  for (const std::string_view good : {",", "\\0", "\\|", "; ", "a\\"})
    EXPECT_TRUE(IsUsableSeparator(good)) << good;
  // A backslash that escapes nothing stands for itself, so a path may be typed as it is.
  EXPECT_EQ(SplitStrings("C:\\dir\\0D:\\x", "\\0"), (Strings{"C:\\dir", "D:\\x"}));
}

TEST(RegValueTextTest, TypesAreTakenInAnyCaseAndDataShowsAsTextAndJson) {
  EXPECT_EQ(TypeFromName("reg_dword"), REG_DWORD);
  EXPECT_EQ(TypeFromName("Reg_Multi_Sz"), REG_MULTI_SZ);
  EXPECT_EQ(TypeFromName("REG_WORD"), std::nullopt);
  EXPECT_EQ(TypeName(0x1234), "0x1234");

  struct Case {
    std::string type, data;
    std::string shown;
    nlohmann::ordered_json json;
  } cases[] = {
      {"reg_sz", "hello", "hello", "hello"},
      {"REG_EXPAND_SZ", "%HOME%", "%HOME%", "%HOME%"},
      {"REG_DWORD", "255", "0xff", 255},
      {"REG_QWORD", "0x100000000", "0x100000000", 4294967296ULL},
      {"REG_QWORD", "18446744073709551615", "0xffffffffffffffff", 18446744073709551615ULL},
      {"REG_BINARY", "00ff10", "00FF10", "00FF10"},
      {"REG_NONE", "", "", ""},
      {"REG_MULTI_SZ", "a\\0b\\\\0c", "a\\0b\\\\0c", nlohmann::ordered_json::array({"a", "b\\0c"})},
      {"REG_MULTI_SZ", "", "", nlohmann::ordered_json::array()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + c.data);
    registry::RegFileValue value;
    ASSERT_EQ(ParseTypeAndData(c.type, c.data, kDefaultSeparator, &value).code(), S_OK);
    EXPECT_EQ(DisplayData(value, kDefaultSeparator), c.shown);
    EXPECT_EQ(JsonData(value), c.json);
  }
  // Bytes that do not make the type's number show as bytes, in the text and in JSON alike.
  const registry::RegFileValue odd{u"", false, REG_DWORD, {1, 2, 3}};
  EXPECT_EQ(DisplayData(odd, kDefaultSeparator), "010203");
  EXPECT_EQ(JsonData(odd), "010203");
  // A multi-string is stored with each string's NUL and the list's closing one.
  registry::RegFileValue multi;
  ASSERT_EQ(ParseTypeAndData("REG_MULTI_SZ", "a,b", ",", &multi).code(), S_OK);
  EXPECT_EQ(multi.data, registry::Utf16LeBytes(std::u16string(u"a\0b\0", 4), true));
}

TEST(RegValueTextTest, RefusesDataThatIsNotOfTheType) {
  const struct {
    std::string type, data, error;
  } cases[] = {
      {"REG_WORD", "1", "--type REG_WORD is not a known type"},
      {"REG_DWORD", "4294967296", "--data 4294967296 is not a 32-bit number"},
      {"REG_DWORD", "-1", "--data -1 is not a 32-bit number"},
      {"REG_DWORD", "0x", "--data 0x is not a 32-bit number"},
      {"REG_BINARY", "0g", "--data must be pairs of hex digits"},
      {"REG_BINARY", "012", "--data must be pairs of hex digits"},
      {"REG_SZ", "\xff", "--data is not valid UTF-8 text"},
  };
  for (const auto& c : cases) {
    registry::RegFileValue value;
    const Outcome outcome = ParseTypeAndData(c.type, c.data, kDefaultSeparator, &value);
    EXPECT_TRUE(outcome.usage()) << c.data;
    EXPECT_TRUE(outcome.message().starts_with(c.error)) << outcome.message();
  }
}

}  // namespace
}  // namespace ctxmgr::cli
