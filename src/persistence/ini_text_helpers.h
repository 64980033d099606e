// Small text steps shared by the INI operations of this folder: the bounded copy into a caller's
// buffer, the file-name check, and the coding of line breaks inside a stored string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/hresult.h"

namespace ctxmgr::persistence {

// Longest INI or strings file name, in UTF-8 bytes: the platform's file-name buffers hold 260
// characters with the terminator. Longer names are refused, never cut into another file's name.
inline constexpr std::size_t kMaxIniFileNameBytes = 259;

// `destination` holds at most `size` - 1 bytes of `source` (never a part of a UTF-8 sequence)
// and a terminator; a null source gives an empty destination; size 0 writes nothing.
void CopyBounded(char* destination, const char* source, std::size_t size);

// The 8-bit form of a file name handed to the system: E_INVALIDARG for an empty name or one
// longer than kMaxIniFileNameBytes, E_OUTOFMEMORY when the copy cannot be had.
[[nodiscard]] HRESULT IniFileNameFromWide(std::u16string_view wide, std::string& file_name);

// A line break cannot stand in an INI value: a carriage return is written as the byte 0xA4 and a
// line feed as 0xA6. Those bytes never stand alone in UTF-8 text, where they only continue a
// sequence ("a with diaeresis" is C3 A4), so decoding turns back only a byte that continues no
// sequence and text without line breaks reads back unchanged.
std::string EncodeLineBreaks(std::string_view utf8);
void DecodeLineBreaks(std::string& text);

}  // namespace ctxmgr::persistence
