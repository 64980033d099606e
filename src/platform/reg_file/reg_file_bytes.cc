/*
 * Turns wide text into little-endian bytes and back by explicit shifts, so the result does not
 * depend on the byte order of the machine. PlainStringOfValue builds on the other functions: it
 * decodes the bytes, strips the terminator and then asks IsWellFormedUtf16 about the rest.
 */
#include "platform/reg_file/reg_file_bytes.h"

namespace ctxmgr::registry {

std::vector<BYTE> Utf16LeBytes(std::u16string_view text, bool terminate) {
  std::vector<BYTE> bytes;
  bytes.reserve((text.size() + 1) * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  if (terminate) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

std::u16string UnitsOfUtf16LeBytes(const std::vector<BYTE>& bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Testing i + 1 leaves an odd last byte unread and ends the loop at once for empty input. The
  // bytes AC 20 become the unit 0x20AC.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return units;
}

bool IsWellFormedUtf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

std::optional<std::u16string> PlainStringOfValue(const std::vector<BYTE>& data) {
  if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
  std::u16string units = UnitsOfUtf16LeBytes(data);
  if (units.back() != 0) return std::nullopt;
  units.pop_back();
  // The length 3 is needed because the literal starts with NUL: without it the view would be empty
  // and no character would be searched for.
  if (units.find_first_of(std::u16string_view(u"\0\r\n", 3)) != std::u16string::npos) {
    return std::nullopt;
  }
  if (!IsWellFormedUtf16(units)) return std::nullopt;
  return units;
}

std::string HexByteList(const std::vector<BYTE>& data, std::string_view separator) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(data.size() * (2 + separator.size()));
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i > 0) text += separator;
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0xF];
  }
  return text;
}

}  // namespace ctxmgr::registry
