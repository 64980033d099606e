/*
 * Turns decoded .reg lines into a list of keys with their values. Parse checks the header and then
 * walks the lines, sending each one that is not blank or a comment to KeyLine or ValueLine;
 * ValueLine passes what follows the equals sign to Data, which picks the type by its prefix. The
 * methods share index_, which ByteList moves over continued lines, so the main loop resumes after
 * the data and a failure names the line being read. Fail throws, ParseRegFile catches, and the
 * partly filled model is dropped with the parser.
 */
#include "platform/reg_file/reg_file_parser.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/reg_file/reg_file_bytes.h"
#include "platform/reg_file/reg_file_lines.h"
#include "platform/reg_file/reg_file_rooted_path.h"
#include "platform/registry/registry.h"
#include "platform/text/ascii_case.h"
#include "platform/text/utf.h"

namespace ctxmgr::registry {
namespace {

constexpr std::u16string_view kVersion5Header = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kRegedit4Header = u"REGEDIT4";

// Thrown inside the parser only; ParseRegFile turns it into its result.
struct Malformed {
  std::size_t line;
  std::string message;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool ConsumePrefixIgnoringCase(std::u16string_view& text, std::u16string_view prefix) {
  // substr stops at the end of a shorter text, which then differs from the prefix. On a mismatch
  // the text is left as it was, so Data can try the next form.
  if (!text::EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// 1 to `maxDigits` hex digits making up all of `text`.
std::optional<DWORD> HexNumber(std::u16string_view text, std::size_t max_digits) {
  // The digit limit keeps the value in range: 8 digits fill the 32 bits of a DWORD and 2 digits
  // fill a byte, so the shift below loses nothing.
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  DWORD value = 0;
  for (char16_t c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<DWORD>(digit);
  }
  return value;
}

// Holds the state of one parse and serves for one call of Parse, which moves the model out at the
// end. The views handed between the methods point into lines_, so that vector must not change
// while a parse runs.
class Parser {
 public:
  explicit Parser(std::vector<std::u16string> lines) : lines_(std::move(lines)) {}

  RegFile Parse() {
    const std::u16string_view header = Trim(lines_[0]);
    if (header == kVersion5Header) {
      regedit4_ = false;
    } else if (header == kRegedit4Header) {
      regedit4_ = true;
    } else {
      throw Malformed{1,
                      "the file does not begin with \"Windows Registry Editor Version 5.00\" "
                      "or \"REGEDIT4\""};
    }
    for (index_ = 1; index_ < lines_.size(); ++index_) {
      const std::u16string_view line = Trim(lines_[index_]);
      if (line.empty() || line.front() == u';') continue;
      if (line.front() == u'[') {
        KeyLine(line);
      } else {
        ValueLine(line);
      }
    }
    return std::move(file_);
  }

 private:
  [[noreturn]] void Fail(std::string message) const {
    throw Malformed{index_ + 1, std::move(message)};
  }

  void KeyLine(std::u16string_view line) {
    // Only the last character is tested, so a ] inside a name is kept: [HKLM\Brackets]in]name]
    // yields Brackets]in]name. A lone [ fails here too, which keeps size() - 2 below from wrapping
    // around.
    if (line.back() != u']') Fail("a key line must end with ]");
    std::u16string_view inner = line.substr(1, line.size() - 2);
    RegFileKey key;
    if (!inner.empty() && inner.front() == u'-') {
      key.remove = true;
      inner.remove_prefix(1);
    }
    Result<RootedPath> path = ParseRootedPath(inner);
    if (!path.ok()) Fail(path.message());
    if (key.remove && path->sub_key.empty()) Fail("a root key cannot be deleted");
    key.root = std::move(path->root);
    key.sub_key = std::move(path->sub_key);
    file_.keys.push_back(std::move(key));
  }

  // A quoted string at the start of `text`, with \\ and \" escapes; `text` moves past it.
  std::u16string QuotedString(std::u16string_view& text) const {
    std::u16string value;
    std::size_t i = 1;
    for (; i < text.size() && text[i] != u'"'; ++i) {
      if (text[i] == u'\\') {
        if (i + 1 >= text.size() || (text[i + 1] != u'\\' && text[i + 1] != u'"')) {
          Fail("a backslash in a quoted string must be followed by \\ or \"");
        }
        // Moves onto the escaped character, which is then appended without being tested as the
        // closing quote: a\"b yields a"b.
        ++i;
      }
      value.push_back(text[i]);
    }
    if (i >= text.size()) Fail("a quoted string is not closed");
    text.remove_prefix(i + 1);
    return value;
  }

  void ValueLine(std::u16string_view line) {
    // Values are added to the last key read, so there must be one, and a key marked for deletion
    // takes none.
    if (file_.keys.empty()) Fail("a value line comes before the first key line");
    if (file_.keys.back().remove) Fail("a value line follows a key line that deletes the key");
    RegFileValue value;
    if (line.front() == u'@') {
      line.remove_prefix(1);
    } else if (line.front() == u'"') {
      value.name = QuotedString(line);
      if (value.name.size() > kMaxValueNameChars) Fail("the value name is too long");
    } else {
      Fail("a value line must begin with a quoted name or @");
    }
    line = Trim(line);
    if (line.empty() || line.front() != u'=') Fail("the value name must be followed by =");
    line = Trim(line.substr(1));
    Data(line, value);
    file_.keys.back().values.push_back(std::move(value));
  }

  void Data(std::u16string_view data, RegFileValue& value) {
    if (data == u"-") {
      value.remove = true;
    } else if (!data.empty() && data.front() == u'"') {
      const std::u16string text = QuotedString(data);
      if (!Trim(data).empty()) Fail("unexpected text after the quoted string");
      value.type = REG_SZ;
      value.data = Utf16LeBytes(text, true);
    } else if (ConsumePrefixIgnoringCase(data, u"dword:")) {
      const auto number = HexNumber(data, 8);
      if (!number) Fail("dword: must be followed by 1 to 8 hex digits");
      value.type = REG_DWORD;
      // The low byte goes first: 0000002a becomes 2a 00 00 00.
      for (int shift = 0; shift < 32; shift += 8) value.data.push_back((*number >> shift) & 0xFF);
    } else if (ConsumePrefixIgnoringCase(data, u"hex")) {
      value.type = REG_BINARY;
      if (!data.empty() && data.front() == u'(') {
        const auto close = data.find(u')');
        // For (2) close is 2 and the substring is "2". Empty parentheses give an empty substring,
        // which HexNumber refuses.
        const auto type =
            close == data.npos ? std::nullopt : HexNumber(data.substr(1, close - 1), 8);
        if (!type) Fail("hex( must be followed by a type of 1 to 8 hex digits and )");
        value.type = *type;
        data.remove_prefix(close + 1);
      }
      if (data.empty() || data.front() != u':') Fail("the hex type must be followed by :");
      value.data = ByteList(data.substr(1));
      // This has to wait until ByteList has joined the continued lines, since the bytes of one
      // character may be spread over two of them.
      if (regedit4_ &&
          (value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ)) {
        value.data = EightBitTextAsWide(value.data);
      }
    } else {
      Fail("the value data must be \"text\", dword:, hex:, hex(type): or -");
    }
  }

  // Comma-separated bytes of two hex digits (one is taken too); a line ending in a backslash
  // continues on the next line.
  std::vector<BYTE> ByteList(std::u16string_view list) {
    std::vector<BYTE> bytes;
    for (;;) {
      list = Trim(list);
      const bool continued = !list.empty() && list.back() == u'\\';
      if (continued) list = Trim(list.substr(0, list.size() - 1));
      if (!list.empty() && list.back() == u',') list.remove_suffix(1);
      std::size_t start = 0;
      // For 01,02 end is 2 and then 5, and start moves to 3 and then to 6, past the size of 5. A
      // start equal to the size still gets a round, so the empty item after a second trailing
      // comma is found and refused, as is the one in 01,,02.
      while (!list.empty() && start <= list.size()) {
        const auto end = std::min(list.find(u',', start), list.size());
        const auto byte = HexNumber(Trim(list.substr(start, end - start)), 2);
        if (!byte) Fail("hex data must be bytes of two hex digits separated by commas");
        bytes.push_back(static_cast<BYTE>(*byte));
        start = end + 1;
      }
      if (!continued) return bytes;
      // What follows the file's last line break is no line: a file cut off right after a
      // continued line does not end there.
      const bool last_line =
          index_ + 1 >= lines_.size() || (index_ + 2 == lines_.size() && lines_.back().empty());
      // index_ has not moved yet, so the error names the line that ends in the backslash.
      if (last_line) Fail("the hex data continues past the end of the file");
      ++index_;
      list = lines_[index_];
    }
  }

  // REGEDIT4 files hold string data as 8-bit text; the model holds what the wide form takes.
  std::vector<BYTE> EightBitTextAsWide(const std::vector<BYTE>& bytes) const {
    const std::string_view eight_bit(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::u16string wide = text::Utf8ToUtf16(eight_bit);
    if (text::Utf16ToUtf8(wide) != eight_bit) Fail("the string data is not valid UTF-8 text");
    // No terminator is added because the data has to bring its own: 25 41 00 becomes 25 00 41 00
    // 00 00.
    return Utf16LeBytes(wide, false);
  }

  std::vector<std::u16string> lines_;
  std::size_t index_ = 0;
  bool regedit4_ = false;
  RegFile file_;
};

}  // namespace

Result<RegFile> ParseRegFile(std::string_view bytes) {
  Result<std::vector<std::u16string>> lines = DecodeRegFileLines(bytes);
  if (!lines.ok()) return lines.failure();
  try {
    // Only Malformed is turned into a result; another exception, such as a failed allocation,
    // passes through to the caller.
    return Parser(std::move(lines).value()).Parse();
  } catch (const Malformed& malformed) {
    return Result<>(E_INVALIDARG, malformed.message, malformed.line);
  }
}

}  // namespace ctxmgr::registry
