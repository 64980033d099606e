/*
 * Converts between UTF-8 and UTF-16 by way of single code points, and finds cut positions that
 * keep a character whole. DecodeUtf8 and AppendUtf8 handle the 8-bit side, while the surrogate
 * arithmetic sits in the two conversion loops. The overloads that return a string call those that
 * fill a caller's buffer.
 */
#include "platform/text/utf.h"

#include <cstdint>

namespace ctxmgr::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one scalar value at `pos`, advancing it; malformed or overlong input yields U+FFFD and
// advances by one byte, so decoding always makes progress.
char32_t DecodeUtf8(std::string_view in, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(in[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  // The smallest value that needs this many bytes; anything below it was encoded too long.
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  if (pos + length > in.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(in[pos + i]);
    if (!IsContinuation(byte)) {
      ++pos;
      return kReplacement;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
    // sign.
    value = (value << 6) | (byte & 0x3F);
  }
  // C0 AF decodes to 0x2F, below the minimum 0x80, and ED A0 80 to the surrogate 0xD800. Both are
  // refused, and their remaining bytes are then decoded anew.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return value;
}

// Expects `c` to be at most 0x10FFFF and no surrogate, as it checks neither; Utf16ToUtf8 replaces
// lone surrogates before calling it.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  Utf8ToUtf16(utf8, out);
  return out;
}

void Utf8ToUtf16(std::string_view utf8, std::u16string& out) {
  // `utf8` must not point into `out`, which is emptied before the input is read.
  out.clear();
  // Enough for any input, because no byte yields more than one unit: four bytes become at most two
  // units, or four replacements.
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = DecodeUtf8(utf8, pos);
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits 0x200
      // give DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  Utf16ToUtf8(utf16, out);
  return out;
}

void Utf16ToUtf8(std::u16string_view utf16, std::string& out) {
  out.clear();
  // Only a first estimate: one unit can take three bytes, so the text may still grow.
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (IsHighSurrogate(u) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{utf16[i + 1]} - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
}

std::size_t Utf8CutLength(std::string_view utf8, std::size_t max_bytes) {
  if (utf8.size() <= max_bytes) return utf8.size();
  // utf8[cut] is the first byte left out. If it starts a sequence, the cut is already clean.
  std::size_t cut = max_bytes;
  // Step back over continuation bytes to the lead byte of the sequence the cut would split.
  while (cut > 0 && IsContinuation(static_cast<unsigned char>(utf8[cut]))) --cut;
  return cut;
}

std::size_t Utf16CutLength(std::u16string_view utf16, std::size_t max_units) {
  if (utf16.size() <= max_units) return utf16.size();
  // The size test above guarantees that utf16[max_units] exists.
  if (max_units > 0 && IsHighSurrogate(utf16[max_units - 1]) && IsLowSurrogate(utf16[max_units])) {
    return max_units - 1;
  }
  return max_units;
}

}  // namespace ctxmgr::text
