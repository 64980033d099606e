/*
 * Checks WriteRegFile from two sides: its output must parse back to an equal model in both
 * encodings, and the text itself must have the expected layout. SampleFile supplies the values for
 * both, chosen so that they take the quoted, dword, plain hex, typed hex and deletion forms. Names
 * that cannot be written are tried separately, in values and in keys.
 */
#include "platform/reg_file/reg_file_writer.h"

#include <gtest/gtest.h>

#include "platform/reg_file/reg_file_bytes.h"
#include "platform/reg_file/reg_file_parser.h"
#include "platform/registry/registry.h"

namespace ctxmgr::registry {
namespace {

std::string Write(const RegFile& file, RegFileEncoding encoding = RegFileEncoding::kUtf8) {
  Result<std::string> bytes = WriteRegFile(file, encoding);
  EXPECT_TRUE(bytes.ok()) << bytes.message();
  return bytes.ok() ? std::move(bytes).value() : std::string();
}

RegFile SampleFile() {
  // 200 bytes come to 599 characters of hex with their commas, so this value has to be wrapped
  // over several lines.
  std::vector<BYTE> long_binary;
  for (int i = 0; i < 200; ++i) long_binary.push_back(static_cast<BYTE>(i));
  // ShortDword has two bytes instead of four, and Line, Unterminated, Odd and Zero are strings
  // that the quoted form could not give back exactly, so hex has to carry them.
  return RegFile{{
      {u"HKEY_LOCAL_MACHINE",
       u"Software\\Mfg",
       false,
       {
           {u"", false, REG_SZ, Utf16LeBytes(u"default", true)},
           {u"Quote\"and\\", false, REG_SZ, Utf16LeBytes(u"C:\\x \"y\"", true)},
           {u"Number", false, REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
           {u"ShortDword", false, REG_DWORD, {1, 2}},
           {u"Long", false, REG_BINARY, long_binary},
           {u"Expand", false, REG_EXPAND_SZ, Utf16LeBytes(u"%PATH%", true)},
           {u"Multi", false, REG_MULTI_SZ, Utf16LeBytes(std::u16string(u"a\0b\0", 4), true)},
           {u"Line", false, REG_SZ, Utf16LeBytes(u"two\r\nlines", true)},
           {u"Unterminated", false, REG_SZ, Utf16LeBytes(u"abc", false)},
           {u"Odd", false, REG_SZ, {0x41}},
           {u"Zero", false, REG_SZ, {}},
           {u"Custom", false, 0x12345678u, {9}},
           {u"\u00e4\u20ac\U0001F600", false, REG_SZ, Utf16LeBytes(u"\u00fc", true)},
           {u"Gone", true, 0, {}},
       }},
      {u"HKEY_CURRENT_USER", u"Old", true, {}},
      {u"HKEY_USERS", u"", false, {{u"OnRoot", false, REG_SZ, Utf16LeBytes(u"", true)}}},
  }};
}

TEST(WriteRegFile, WritesTheFormsTheParserReadsBackExactly) {
  const RegFile file = SampleFile();
  for (auto encoding : {RegFileEncoding::kUtf8, RegFileEncoding::kUtf16}) {
    const std::string bytes = Write(file, encoding);
    const Result<RegFile> parsed = ParseRegFile(bytes);
    ASSERT_TRUE(parsed.ok()) << parsed.line() << ": " << parsed.message() << "\n" << bytes;
    EXPECT_EQ(*parsed, file);
  }
}

TEST(WriteRegFile, LaysOutLinesAsThePlatformsToolsDo) {
  const std::string text = Write(SampleFile());
  // Number is stored low byte first, so 78 56 34 12 must come out as dword:12345678, while the
  // two-byte ShortDword falls back to hex(4).
  EXPECT_TRUE(
      text.starts_with("Windows Registry Editor Version 5.00\n\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Mfg]\n"
                       "@=\"default\"\n"
                       "\"Quote\\\"and\\\\\"=\"C:\\\\x \\\"y\\\"\"\n"
                       "\"Number\"=dword:12345678\n"
                       "\"ShortDword\"=hex(4):01,02\n"
                       "\"Long\"=hex:00,01,02,"))
      << text;
  EXPECT_NE(text.find("\"Expand\"=hex(2):25,00,50,00,41,00,54,00,48,00,25,00,00,00\n"), text.npos);
  EXPECT_NE(text.find("\"Line\"=hex(1):"), text.npos);
  EXPECT_NE(text.find("\"Zero\"=hex(1):\n"), text.npos);
  EXPECT_NE(text.find("\"Custom\"=hex(12345678):09\n"), text.npos);
  EXPECT_NE(text.find("\"Gone\"=-\n\n[-HKEY_CURRENT_USER\\Old]\n\n[HKEY_USERS]\n\"OnRoot\"=\"\"\n"),
            text.npos);
  // A wrapped line may pass the writer's limit of 77 a little: "Long"=hex: takes 11 characters, 22
  // bytes with their commas bring it to 77, and the backslash makes 78, which the bound of 80
  // allows.
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 1;
  }
  const std::string utf16 = Write(SampleFile(), RegFileEncoding::kUtf16);
  EXPECT_TRUE(utf16.starts_with(std::string("\xFF\xFEW\0", 4)));
  EXPECT_NE(utf16.find(std::string("\r\0\n\0", 4)), utf16.npos);
}

TEST(WriteRegFile, RefusesNamesTheFormatCannotCarry) {
  // A line feed, a carriage return, a NUL (its length is given, or the literal would end there)
  // and a lone high surrogate, which is not well-formed UTF-16.
  const std::u16string bad[] = {u"a\nb", u"a\rb", std::u16string(u"a\0b", 3), u"\xD800"};
  for (const auto& name : bad) {
    RegFile value_name{{{u"HKEY_LOCAL_MACHINE", u"K", false, {{name, false, REG_SZ, {0, 0}}}}}};
    const Result<std::string> value = WriteRegFile(value_name, RegFileEncoding::kUtf8);
    EXPECT_FALSE(value.ok());
    EXPECT_EQ(value.code(), E_INVALIDARG);
    EXPECT_FALSE(value.message().empty());
    RegFile key_name{{{u"HKEY_LOCAL_MACHINE", u"K\\" + name, false, {}}}};
    EXPECT_FALSE(WriteRegFile(key_name, RegFileEncoding::kUtf16).ok());
  }
}

}  // namespace
}  // namespace ctxmgr::registry
