/*
 * Reads comma-separated numbers from INI text into a caller's array and writes such an array back
 * as decimal text. ParseNumberList finds the commas; ParseOne gets all the remaining text and
 * stops by itself where the number ends.
 */
#include "persistence/number_list.h"

#include "foundation/decimal_text.h"

namespace ctxmgr::persistence {
namespace {

constexpr int kMaxHexDigits = 8;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

LONG ParseOne(std::string_view text) {
  const auto start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    DWORD value = 0;
    // Eight digits fill the 32 bits, so the value cannot overflow: "0x123456789" reads as
    // 0x12345678.
    for (std::size_t at = 2; at < text.size() && at < 2 + kMaxHexDigits; ++at) {
      const int digit = HexDigit(text[at]);
      if (digit < 0) break;
      value = value * 16u + static_cast<DWORD>(digit);
    }
    return static_cast<LONG>(value);
  }
  return ParseLeadingDecimal(text);
}

}  // namespace

std::optional<std::size_t> ParseNumberList(std::string_view text, LONG* numbers, int& count) {
  const int wanted = count;
  count = 0;
  std::size_t position = 0;
  for (int i = 0; i < wanted; ++i) {
    // With "1,2," and three wanted, position 4 is the end of the text, so the third number becomes
    // 0 and is not counted.
    if (position >= text.size()) {
      numbers[i] = 0;
      continue;
    }
    numbers[i] = ParseOne(text.substr(position));
    ++count;
    const auto comma = text.find(',', position);
    if (comma == std::string_view::npos) return std::nullopt;
    position = comma + 1;
  }
  return position;
}

std::string FormatNumberList(const LONG* numbers, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += std::to_string(numbers[i]);
  }
  return text;
}

}  // namespace ctxmgr::persistence
