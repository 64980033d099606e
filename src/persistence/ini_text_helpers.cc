/*
 * Cuts text to a caller's buffer, turns wide file names into length-checked UTF-8, and swaps line
 * breaks for single bytes an INI value can hold. Encoding replaces byte for byte; decoding must
 * walk the UTF-8 sequences to tell a coded break from a continuation byte.
 */
#include "persistence/ini_text_helpers.h"

#include <cstring>
#include <new>

#include "platform/text/utf.h"

namespace ctxmgr::persistence {
namespace {

constexpr char kEncodedCarriageReturn = '\xA4';
constexpr char kEncodedLineFeed = '\xA6';

// How many continuation bytes follow a lead byte of UTF-8; 0 for any other byte.
std::size_t ContinuationsAfter(unsigned char lead) {
  // C0, C1 and F5 upward begin no valid sequence, so they count as single bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void CopyBounded(char* destination, const char* source, std::size_t size) {
  if (destination == nullptr || size == 0) return;
  const std::string_view text = source == nullptr ? "" : source;
  const std::size_t length = text::Utf8CutLength(text, size - 1);
  if (length > 0) std::memcpy(destination, text.data(), length);
  destination[length] = '\0';
}

HRESULT IniFileNameFromWide(std::u16string_view wide, std::string& file_name) {
  try {
    file_name = text::Utf16ToUtf8(wide);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The converted name is already stored when it is refused, so callers must go by the result.
  return file_name.empty() || file_name.size() > kMaxIniFileNameBytes ? E_INVALIDARG : S_OK;
}

std::string EncodeLineBreaks(std::string_view utf8) {
  std::string encoded(utf8);
  for (char& c : encoded) {
    if (c == '\r') c = kEncodedCarriageReturn;
    if (c == '\n') c = kEncodedLineFeed;
  }
  return encoded;
}

void DecodeLineBreaks(std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t continuations = ContinuationsAfter(static_cast<unsigned char>(text[at]));
    std::size_t whole = 0;
    // The bounds test keeps a sequence cut off at the end of the text from being read past it.
    while (whole < continuations && at + 1 + whole < text.size() &&
           IsContinuation(text[at + 1 + whole])) {
      ++whole;
    }
    // Only a complete sequence is skipped: in C3 A4 A4 the first A4 stays and the second becomes a
    // carriage return.
    if (continuations > 0 && whole == continuations) {
      at += 1 + continuations;
      continue;
    }
    if (text[at] == kEncodedCarriageReturn) text[at] = '\r';
    if (text[at] == kEncodedLineFeed) text[at] = '\n';
    ++at;
  }
}

}  // namespace ctxmgr::persistence
