/*
 * Turns value data into text or JSON and typed text back into data, with one table of type names
 * serving both directions. DisplayData and JsonData choose by type in the same way and share the
 * helpers that decode the bytes; they part over a multi-string, which the text joins, and over
 * numbers, which the text shows in hex. ParseTypeAndData goes the other way and resolves the type
 * first, since the type decides how the data is read. JoinStrings and SplitStrings must keep to
 * the same escape rules, or a shown list would not read back.
 */
#include "reg_value_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "command_line.h"
#include "platform/reg_file/reg_file_bytes.h"
#include "platform/registry/registry.h"
#include "platform/text/ascii_case.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
namespace {

struct TypeEntry {
  DWORD type;
  std::string_view name;
};

// Both lookups walk this table, so a type added here gains its name in each direction. A type left
// out still shows, as TypeName's hex number, but TypeFromName does not take that number back.
constexpr TypeEntry kTypes[] = {
    {REG_NONE, "REG_NONE"},     {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"}, {REG_DWORD, "REG_DWORD"}, {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

std::uint64_t LittleEndian(const std::vector<BYTE>& data) {
  std::uint64_t number = 0;
  // Runs from the last byte, the highest one, down to the first: {0x00, 0x01} gives 1 << 8 = 256.
  // Callers check IsWholeNumber first; beyond 8 bytes the top ones would be shifted out.
  for (std::size_t i = data.size(); i-- > 0;) number = (number << 8) | data[i];
  return number;
}

std::string UpperHex(const std::vector<BYTE>& data) {
  std::string hex = registry::HexByteList(data, "");
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

// Whether the data of a number type has the size of its number.
bool IsWholeNumber(const registry::RegFileValue& value) {
  return (value.type == REG_DWORD && value.data.size() == 4) ||
         (value.type == REG_QWORD && value.data.size() == 8);
}

// The text of a string value, up to its terminator.
std::string StringText(const std::vector<BYTE>& data) {
  std::u16string units = registry::UnitsOfUtf16LeBytes(data);
  // Without a NUL, find gives npos and the full size is kept, so unterminated data shows whole.
  units.resize(std::min(units.find(u'\0'), units.size()));
  return text::Utf16ToUtf8(units);
}

// The strings of a multi-string: split at each NUL, the terminating NULs left out.
std::vector<std::string> MultiStrings(const std::vector<BYTE>& data) {
  std::u16string units = registry::UnitsOfUtf16LeBytes(data);
  while (!units.empty() && units.back() == u'\0') units.pop_back();
  std::vector<std::string> strings;
  // An empty list has to leave here, since the loop below would make one empty string of it. Empty
  // strings between others survive: a, NUL, NUL, b gives three strings, the middle one empty.
  if (units.empty()) return strings;
  std::size_t start = 0;
  for (;;) {
    const auto end = std::min(units.find(u'\0', start), units.size());
    strings.push_back(text::Utf16ToUtf8(std::u16string_view(units).substr(start, end - start)));
    if (end == units.size()) return strings;
    start = end + 1;
  }
}

// A whole decimal or 0x-hex number that fits in `bits` bits.
bool ParseNumber(std::string_view text, int bits, std::uint64_t* number) {
  // strtoull would skip leading spaces and accept a sign, wrapping -1 to a huge number, so the
  // first character must be a digit.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const std::string copy(text);
  const bool hex = copy.starts_with("0x") || copy.starts_with("0X");
  if (hex && copy.size() == 2) return false;
  char* end = nullptr;
  errno = 0;
  // The base is passed outright, not left to strtoull as 0, so that 010 is ten and not octal
  // eight. Overflow shows only in errno, which a successful call does not reset; hence the
  // clearing above.
  const unsigned long long value = std::strtoull(copy.c_str(), &end, hex ? 16 : 10);
  if (errno != 0 || end != copy.c_str() + copy.size()) return false;
  // Shifting a 64-bit number by 64 is undefined, hence the guard. For 32 bits, 4294967296 >> 32 is
  // 1, so that number is refused.
  if (bits < 64 && value >> bits != 0) return false;
  *number = value;
  return true;
}

}  // namespace

std::string TypeName(DWORD type) {
  for (const auto& entry : kTypes) {
    if (entry.type == type) return std::string(entry.name);
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(type));
  return text;
}

std::optional<DWORD> TypeFromName(std::string_view name) {
  for (const auto& entry : kTypes) {
    if (text::EqualsIgnoringAsciiCase(entry.name, name)) return entry.type;
  }
  return std::nullopt;
}

std::string DisplayData(const registry::RegFileValue& value, std::string_view separator) {
  switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      return StringText(value.data);
    case REG_MULTI_SZ:
      return JoinStrings(MultiStrings(value.data), separator);
    default:
      if (IsWholeNumber(value)) {
        char number[24];
        std::snprintf(number, sizeof number, "0x%llx",
                      static_cast<unsigned long long>(LittleEndian(value.data)));
        return number;
      }
      return UpperHex(value.data);
  }
}

nlohmann::ordered_json JsonData(const registry::RegFileValue& value) {
  switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      return StringText(value.data);
    case REG_MULTI_SZ:
      return MultiStrings(value.data);
    default:
      if (IsWholeNumber(value)) return LittleEndian(value.data);
      return UpperHex(value.data);
  }
}

bool IsUsableSeparator(std::string_view separator) {
  return !separator.empty() && separator != "\\" && !separator.starts_with("\\\\");
}

// Inside a string, a backslash and the separator's first character are escaped with a backslash:
// reading from the left, a separator can then begin only where one was put.
std::string JoinStrings(const std::vector<std::string>& strings, std::string_view separator) {
  std::string text;
  for (std::size_t s = 0; s < strings.size(); ++s) {
    if (s > 0) text += separator;
    for (const char c : strings[s]) {
      // Needs a separator that is not empty. With the separator aa, the strings a and x become
      // \aaax: the escaped a, then aa, then x. Unescaped, aaax would split one character early.
      if (c == '\\' || c == separator.front()) text += '\\';
      text += c;
    }
  }
  return text;
}

std::vector<std::string> SplitStrings(std::string_view text, std::string_view separator) {
  std::vector<std::string> strings;
  // Empty text is a list of no strings, not a list of one empty string.
  if (text.empty()) return strings;
  strings.emplace_back();
  for (std::size_t i = 0; i < text.size();) {
    const std::string_view rest = text.substr(i);
    // Tested before the separator, so that an escaped character cannot begin one. With the
    // separator \0, the text \\0 reads as a backslash followed by 0, not as a break.
    if (rest.size() >= 2 && rest[0] == '\\' && (rest[1] == '\\' || rest[1] == separator.front())) {
      strings.back() += rest[1];
      i += 2;
    } else if (rest.starts_with(separator)) {
      strings.emplace_back();
      i += separator.size();
    } else {
      strings.back() += text[i++];
    }
  }
  return strings;
}

Outcome ParseTypeAndData(std::string_view type_name, std::string_view data,
                         std::string_view separator, registry::RegFileValue* value) {
  const auto type = TypeFromName(type_name);
  if (!type) return UsageError(Concatenate({"--type ", type_name, " is not a known type"}));
  // From here on `value` has the new type, even when the data is refused further down.
  value->type = *type;
  const auto wide = WideArgument(data);
  if (!wide) return UsageError("--data is not valid UTF-8 text");
  switch (*type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      value->data = registry::Utf16LeBytes(*wide, true);
      return {};
    case REG_MULTI_SZ: {
      // Each string with its NUL; the list ends with an empty string.
      std::u16string list;
      for (const auto& string : SplitStrings(data, separator)) {
        list += text::Utf8ToUtf16(string);
        list.push_back(u'\0');
      }
      value->data = registry::Utf16LeBytes(list, true);
      return {};
    }
    case REG_DWORD:
    case REG_QWORD: {
      const int bits = *type == REG_DWORD ? 32 : 64;
      std::uint64_t number = 0;
      if (!ParseNumber(data, bits, &number)) {
        return UsageError(Concatenate({"--data ", data, " is not a ", std::to_string(bits),
                                       "-bit number (decimal or 0x hex)"}));
      }
      value->data.clear();
      // Lowest byte first, the order LittleEndian reads back: 255 as a REG_DWORD is stored as ff
      // 00 00 00.
      for (int shift = 0; shift < bits; shift += 8) value->data.push_back((number >> shift) & 0xFF);
      return {};
    }
    default: {
      if (data.size() % 2 != 0) return UsageError("--data must be pairs of hex digits");
      value->data.clear();
      for (std::size_t i = 0; i < data.size(); i += 2) {
        std::uint64_t byte = 0;
        // The prefix makes ParseNumber read hex, and it insists on using up the whole text: 0g
        // becomes 0x0g, parsing stops at the g, and the pair is refused.
        if (!ParseNumber(Concatenate({"0x", data.substr(i, 2)}), 8, &byte)) {
          return UsageError("--data must be pairs of hex digits");
        }
        value->data.push_back(static_cast<BYTE>(byte));
      }
      return {};
    }
  }
}

}  // namespace ctxmgr::cli
