/*
 * Feeds .reg text to ParseRegFile and compares the model it returns, or for malformed text the
 * error code and the line. Tests of accepted text go through ParseOk, which reports an unexpected
 * refusal with its message. Refused texts sit in one table that a single loop runs through.
 * Expected string data is built with Utf16LeBytes, so a fault in that function can show up here as
 * well.
 */
#include "platform/reg_file/reg_file_parser.h"

#include <gtest/gtest.h>

#include "platform/reg_file/reg_file_bytes.h"
#include "platform/registry/registry.h"

namespace ctxmgr::registry {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00\n\n";

// EXPECT_TRUE does not end the test, so a refusal is recorded and an empty model is returned in
// place of a value that does not exist.
RegFile ParseOk(std::string_view text) {
  Result<RegFile> file = ParseRegFile(text);
  EXPECT_TRUE(file.ok()) << "line " << file.line() << ": " << file.message() << "\n" << text;
  return file.ok() ? std::move(file).value() : RegFile{};
}

// ASCII text as UTF-16LE bytes.
std::string Utf16Le(std::string_view ascii) {
  std::string bytes;
  // The two bytes are appended as a list because a NUL in a C string would end it.
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}

std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> bytes;
  for (int v : values) bytes.push_back(static_cast<BYTE>(v));
  return bytes;
}

// One key carries each form of data, mixed with a comment, CRLF breaks and blanks around the parts
// of a line. Two cases are easily confused: an empty quoted string still holds its terminator, two
// zero bytes, while hex(0): with nothing after the colon holds no bytes. The deleted value keeps
// type 0 and empty data, since the parser only sets its remove flag.
TEST(ParseRegFile, ReadsEveryValueForm) {
  const RegFile file = ParseOk(
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; a comment\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Mfg]\r\n"
      "@=\"default\"\r\n"
      "\"Path\"=\"C:\\\\dir \\\"q\\\"\"\r\n"
      "\"Empty\"=\"\"\r\n"
      "\"Count\"=dword:0000002a\r\n"
      "\"Bin\"=hex:01,ff,0A\r\n"
      "\"None\"=hex(0):\r\n"
      "\"Expand\"=hex(2):25,00,41,00,00,00\r\n"
      "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
      "\"Q\"=hex(b):01,00,00,00,00,00,00,00\r\n"
      "\"Gone\"=-\r\n"
      "  \"Spaced\" = \"x\"  \r\n"
      "\"Gr\xC3\xBC\xC3\x9F\"=\"\xE2\x82\xAC\"\r\n");
  ASSERT_EQ(file.keys.size(), 1u);
  const RegFileKey& key = file.keys[0];
  EXPECT_EQ(key.root, u"HKEY_LOCAL_MACHINE");
  EXPECT_EQ(key.sub_key, u"Software\\Mfg");
  EXPECT_FALSE(key.remove);
  const std::vector<RegFileValue> expected = {
      {u"", false, REG_SZ, Utf16LeBytes(u"default", true)},
      {u"Path", false, REG_SZ, Utf16LeBytes(u"C:\\dir \"q\"", true)},
      {u"Empty", false, REG_SZ, Bytes({0, 0})},
      {u"Count", false, REG_DWORD, Bytes({0x2a, 0, 0, 0})},
      {u"Bin", false, REG_BINARY, Bytes({1, 0xff, 0x0a})},
      {u"None", false, REG_NONE, {}},
      {u"Expand", false, REG_EXPAND_SZ, Utf16LeBytes(u"%A", true)},
      {u"Multi", false, REG_MULTI_SZ, Bytes({0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0})},
      {u"Q", false, REG_QWORD, Bytes({1, 0, 0, 0, 0, 0, 0, 0})},
      {u"Gone", true, 0, {}},
      {u"Spaced", false, REG_SZ, Utf16LeBytes(u"x", true)},
      {u"Gr\u00fc\u00df", false, REG_SZ, Utf16LeBytes(u"\u20ac", true)},
  };
  EXPECT_EQ(key.values, expected);
}

// Short and lower-case root names come back as the long upper-case name, and one trailing
// backslash is dropped. The repeated [HKLM\A] gives a second entry instead of joining the first,
// so the model keeps the order of the file.
TEST(ParseRegFile, ReadsKeyLinesDeletionsAndRoots) {
  const RegFile file = ParseOk(
      "REGEDIT4\n"
      "[HKLM\\A]\n"
      "[-HKEY_CURRENT_USER\\B\\C]\n"
      "[hkey_classes_root\\.ext]\n"
      "[HKEY_USERS]\n"
      "[HKCC\\Trailing\\]\n"
      "[HKLM\\Brackets]in]name]\n"
      "[HKLM\\A]\n"
      "@=-\n");
  const std::vector<RegFileKey> expected = {
      {u"HKEY_LOCAL_MACHINE", u"A", false, {}},
      {u"HKEY_CURRENT_USER", u"B\\C", true, {}},
      {u"HKEY_CLASSES_ROOT", u".ext", false, {}},
      {u"HKEY_USERS", u"", false, {}},
      {u"HKEY_CURRENT_CONFIG", u"Trailing", false, {}},
      {u"HKEY_LOCAL_MACHINE", u"Brackets]in]name", false, {}},
      {u"HKEY_LOCAL_MACHINE", u"A", false, {{u"", true, 0, {}}}},
  };
  EXPECT_EQ(file.keys, expected);
}

// The data of C continues onto an empty line, which ends it with no bytes, and D shows that one
// trailing comma is accepted. Finding all three values also shows that the parser resumes on the
// line after the continued data.
TEST(ParseRegFile, JoinsContinuedHexLines) {
  const RegFile file = ParseOk(std::string(kHeader) +
                               "[HKLM\\K]\n"
                               "\"B\"=hex:01,02,\\\n"
                               "  03,04,\\\n"
                               "\t05\n"
                               "\"C\"=hex:\\\n"
                               "\n"
                               "\"D\"=hex:0a,\n");
  ASSERT_EQ(file.keys.size(), 1u);
  ASSERT_EQ(file.keys[0].values.size(), 3u);
  EXPECT_EQ(file.keys[0].values[0].data, Bytes({1, 2, 3, 4, 5}));
  EXPECT_TRUE(file.keys[0].values[1].data.empty());
  EXPECT_EQ(file.keys[0].values[2].data, Bytes({0x0a}));
}

// The bytes c3 a4 are one character in UTF-8, so under a string type they become the single unit
// 00E4, while under plain hex: they stay two bytes.
TEST(ParseRegFile, Regedit4StringDataIsEightBitText) {
  const RegFile file = ParseOk(
      "REGEDIT4\n\n[HKLM\\K]\n"
      "\"E\"=hex(2):25,41,00\n"
      "\"M\"=hex(7):c3,a4,00,62,00,00\n"
      "\"B\"=hex:c3,a4\n");
  ASSERT_EQ(file.keys[0].values.size(), 3u);
  EXPECT_EQ(file.keys[0].values[0].data, Utf16LeBytes(u"%A", true));
  // The length 4 keeps the NULs inside the literal. With the added terminator that makes five
  // units: E4, 0, b, 0, 0.
  EXPECT_EQ(file.keys[0].values[1].data, Utf16LeBytes(std::u16string(u"\u00e4\0b\0", 4), true));
  EXPECT_EQ(file.keys[0].values[2].data, Bytes({0xc3, 0xa4}));  // binary stays as it is
}

TEST(ParseRegFile, ReadsEveryEncoding) {
  const std::string utf8 = std::string(kHeader) + "[HKLM\\K]\n\"\xC3\xA4\"=\"v\"\n";
  std::string utf16 = "\xFF\xFE";
  for (char16_t unit : std::u16string(u"Windows Registry Editor Version 5.00\r\n\r\n"
                                      u"[HKLM\\K]\r\n\"\u00e4\"=\"v\"\r\n")) {
    // The units are split by hand because Utf16Le takes ASCII only, and the name needs a character
    // outside ASCII for a wrong decoding to show.
    utf16 += static_cast<char>(unit & 0xFF);
    utf16 += static_cast<char>(unit >> 8);
  }
  // The same content is read as UTF-8 without a mark, as UTF-8 with one and as UTF-16LE, and must
  // give the same value name.
  for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8, utf16}) {
    const RegFile file = ParseOk(bytes);
    ASSERT_EQ(file.keys.size(), 1u);
    ASSERT_EQ(file.keys[0].values.size(), 1u);
    EXPECT_EQ(file.keys[0].values[0].name, u"\u00e4");
  }
}

TEST(ParseRegFile, RefusesMalformedTextWithItsLine) {
  const std::string h(kHeader);  // two lines
  struct Case {
    std::string text;
    std::size_t line;
  } cases[] = {
      {"", 1},
      {"Windows Registry Editor Version 4.00\n", 1},
      {"\xFE\xFFsomething", 1},
      {std::string("\xFF\xFE"
                   "a",
                   3),
       1},
      {h + "\"v\"=\"x\"\n", 3},
      {h + "[HKLM\\K\n", 3},
      {h + "[NOROOT\\K]\n", 3},
      {h + "[HKLM\\\\K]\n", 3},
      {h + "[HKLM\\K\\\\]\n", 3},
      {h + "[HKLM\\" + std::string(256, 'k') + "]\n", 3},
      {h + "[-HKLM]\n", 3},
      {h + "[-HKLM\\K]\n\"v\"=\"x\"\n", 4},
      {h + "[HKLM\\K]\nv=\"x\"\n", 4},
      {h + "[HKLM\\K]\n\"v\"\"x\"\n", 4},
      {h + "[HKLM\\K]\n\"v=\"x\"\n", 4},
      {h + "[HKLM\\K]\n\"v\"=\"x\n", 4},
      {h + "[HKLM\\K]\n\"v\"=\"a\\nb\"\n", 4},
      {h + "[HKLM\\K]\n\"v\"=\"x\" tail\n", 4},
      {h + "[HKLM\\K]\n\"v\"=dword:\n", 4},
      {h + "[HKLM\\K]\n\"v\"=dword:123456789\n", 4},
      {h + "[HKLM\\K]\n\"v\"=dword:12g\n", 4},
      {h + "[HKLM\\K]\n\"v\"=hex:1,2,300\n", 4},
      {h + "[HKLM\\K]\n\"v\"=hex:01,,02\n", 4},
      {h + "[HKLM\\K]\n\"v\"=hex(2:00\n", 4},
      {h + "[HKLM\\K]\n\"v\"=hex(123456789):00\n", 4},
      {h + "[HKLM\\K]\n\"v\"=hex(2)00\n", 4},
      {h + "[HKLM\\K]\n\"v\"=text\n", 4},
      {h + "[HKLM\\K]\n\"v\"=\n", 4},
      {h + "[HKLM\\K]\n\"v\"=hex:01,\\\n02,zz\n", 5},
      {h + "[HKLM\\K]\n\"v\"=hex:01,\\", 4},  // the file ends inside the data
      // ...or right after the continued line's break
      {h + "[HKLM\\K]\n\"v\"=hex:01,\\\n", 4},
      {h + "[HKLM\\K]\n\"v\"=hex:01,\\\r\n", 4},
      {"\xFF\xFE" +
           Utf16Le("Windows Registry Editor Version 5.00\r\n[HKLM\\K]\r\n\"v\"=hex:01,\\\r\n"),
       3},
      {h + "[HKLM\\K]\n\"" + std::string(16384, 'n') + "\"=\"x\"\n", 4},
      {h + "[HKLM\\K]\n\"v\"=\"\xC3\"\n", 4},
      {h + "[HKLM\\K]\n\"v\"=\"\xED\xA0\x80\"\n", 4},
      {h + std::string("[HKLM\\K]\n\"v\"=\"a\0b\"\n", 18), 4},
      {"REGEDIT4\n[HKLM\\K]\n\"v\"=hex(2):c3,00\n", 3},
      {h + "[HKLM\\K]\n\"a\rb\"=\"x\"\n", 4},
  };
  // The text is added to the messages because the rows share these checks and a bare failure would
  // not tell which one it was.
  for (const auto& c : cases) {
    const Result<RegFile> parsed = ParseRegFile(c.text);
    EXPECT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.code(), E_INVALIDARG) << c.text;
    EXPECT_EQ(parsed.line(), c.line) << c.text << " -> " << parsed.message();
    EXPECT_FALSE(parsed.message().empty());
  }
}

}  // namespace
}  // namespace ctxmgr::registry
