// ASCII-only case rules for the names and words the platform compares without regard to case
// (member names of a type library, "true"/"false" in a VARIANT text): only A-Z fold, so the
// result never depends on a locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ctxmgr::text {

constexpr char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

constexpr bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// The same rules for 8-bit words (type and kind names typed on a command line).
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// `text` with A-Z lowered: the key of a table whose names compare without regard to ASCII case.
inline std::u16string AsciiLowered(std::u16string_view text) {
  std::u16string lowered(text);
  for (char16_t& unit : lowered) unit = AsciiLower(unit);
  return lowered;
}

}  // namespace ctxmgr::text
