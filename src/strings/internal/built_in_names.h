// The place-holder names that expansion knows without any context string: folder numbers
// ("39", "0x27") and a few named folders and directories. A collection consults them only for a
// name it has no string of.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ctxmgr {

// A path handed out for a built-in name is cut to this many UTF-16 units.
inline constexpr std::size_t kMaxBuiltInPathLength = 259;

// The folder number a name starting with a digit stands for: hexadecimal after "0x" or "0X" (up
// to eight digits), else the decimal number its leading digits form; 0 = no folder. A number
// too large for a folder reads as 0.
std::uint32_t FolderNumberOfName(std::u16string_view name);

// A path as a built-in name hands it out: every dollar sign doubled, so the path never opens a
// place-holder, then cut to kMaxBuiltInPathLength units without splitting a surrogate pair or a
// doubled sign.
std::u16string BuiltInPathText(std::string_view path);

// The path for `name` (the special folder created if missing), or empty when `name` is not a
// built-in name or its folder has no path.
std::u16string LookupBuiltInName(std::u16string_view name);

}  // namespace ctxmgr
