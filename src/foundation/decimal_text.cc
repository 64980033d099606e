/*
 * Reads a leading signed decimal from 8-bit or 16-bit text through one shared template, and writes
 * 32-bit values back as 16-bit text. The public overloads differ only in character type and in
 * turning a null pointer into 0.
 */
#include "foundation/decimal_text.h"

#include <limits>

namespace ctxmgr {
namespace {

template <typename Char>
bool IsWhiteSpace(Char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <typename Char>
std::int32_t Parse(std::basic_string_view<Char> text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsWhiteSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // Accumulate the magnitude in 64 bits and stop growing once it is out of range.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    // Growth stops above 2147483648, so the magnitude peaks at 21474836489 and cannot overflow 64
    // bits, however many digits follow.
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[pos] - '0');
  }
  if (negative) {
    // A magnitude of 2147483648 is the minimum itself, so this branch covers the exact value as
    // well as anything beyond it.
    return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::min()
                               : static_cast<std::int32_t>(-magnitude);
  }
  return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::max()
                             : static_cast<std::int32_t>(magnitude);
}

}  // namespace

std::int32_t ParseLeadingDecimal(std::u16string_view text) { return Parse(text); }
std::int32_t ParseLeadingDecimal(std::string_view text) { return Parse(text); }
std::int32_t ParseLeadingDecimal(const char16_t* text) {
  return text == nullptr ? 0 : Parse(std::u16string_view(text));
}

std::u16string FormatDecimal(std::int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace ctxmgr
