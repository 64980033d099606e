// Registry value data as bytes and back: wide text as the little-endian UTF-16 the wide registry
// functions take, and the checks that tell whether bytes hold text that a quoted .reg string or a
// query listing can show as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace ctxmgr::registry {

// `text` as UTF-16LE bytes, with a NUL unit appended when `terminate` is set.
std::vector<BYTE> Utf16LeBytes(std::u16string_view text, bool terminate);

// The units of UTF-16LE bytes; an odd last byte is dropped.
std::u16string UnitsOfUtf16LeBytes(const std::vector<BYTE>& bytes);

// True when `text` holds no unpaired surrogate.
bool IsWellFormedUtf16(std::u16string_view text);

// The text of a string value that ends with its one terminator and holds no other NUL, no line
// break and no unpaired surrogate; nullopt for anything else.
std::optional<std::u16string> PlainStringOfValue(const std::vector<BYTE>& data);

// "01,a0,ff": each byte as two lower-case hex digits.
std::string HexByteList(const std::vector<BYTE>& data, std::string_view separator);

}  // namespace ctxmgr::registry
