// Lists of numbers in INI text: decimal, or "0x"/"0X" and up to 8 hexadecimal digits, separated
// by commas ("7", "-1", "0x10,2").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace ctxmgr::persistence {

// Reads up to `count` numbers from `text` into `numbers` and sets `count` to how many it parsed.
// Past the end of the text each remaining number is 0. A number that no comma follows is the
// last: the rest stay as they were and the result is nothing; otherwise the result is the
// position just past the comma after the last number parsed.
std::optional<std::size_t> ParseNumberList(std::string_view text, LONG* numbers, int& count);

// The numbers in decimal, separated by commas.
std::string FormatNumberList(const LONG* numbers, int count);

}  // namespace ctxmgr::persistence
