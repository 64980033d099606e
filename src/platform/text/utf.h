// Conversions between the two text forms the system speaks: wide text (UTF-16, char16_t) and
// 8-bit text (UTF-8). Malformed input never fails a conversion: each bad sequence becomes
// U+FFFD, so a caller always gets text back and no byte is read past the input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ctxmgr::text {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// The same into `out`, whose text is replaced: a caller that converts again and again keeps one
// buffer, and allocates only when it has to grow.
void Utf8ToUtf16(std::string_view utf8, std::u16string& out);
void Utf16ToUtf8(std::u16string_view utf16, std::string& out);

// The longest prefix of `utf8` of at most `max_bytes` bytes that does not split a UTF-8 sequence.
std::size_t Utf8CutLength(std::string_view utf8, std::size_t max_bytes);

// The longest prefix of `utf16` of at most `max_units` units that does not split a surrogate pair.
std::size_t Utf16CutLength(std::u16string_view utf16, std::size_t max_units);

}  // namespace ctxmgr::text
