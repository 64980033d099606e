// Numbers kept as text (registry REG_SZ values, INI fields, context strings) are written in
// decimal and read back leniently: leading white space is skipped, an optional sign is taken and
// the digits run up to the first other character. Text without digits reads as 0, so a stored
// value never makes a read fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ctxmgr {

// A value beyond the 32-bit range reads as the nearest end of the range.
std::int32_t ParseLeadingDecimal(std::u16string_view text);
std::int32_t ParseLeadingDecimal(std::string_view text);
// A null text reads as 0, like an empty one.
std::int32_t ParseLeadingDecimal(const char16_t* text);

// Base-10 text of a signed 32-bit value: "-1", "0", "12".
std::u16string FormatDecimal(std::int32_t value);

}  // namespace ctxmgr
