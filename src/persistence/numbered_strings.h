// Numbered strings of an INI file, for its "@" references: strings 1, 2, 3 ... of the file's
// strings file, read from its language section and, where that has none, from the neutral
// section of the INI file itself, up to the first number that has none. The neutral section's
// "FileName" names the strings file: nothing for the INI file itself, ".\" (or "./") and a name
// for a file beside the INI file, any other value as the path itself.
//
// One cache for the process, guarded for use from several threads: it holds the strings of the
// last INI file asked about and is rebuilt whenever another file is asked about, never else (a
// strings file changed on disk is seen only after another INI file was used in between).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace ctxmgr::persistence {

// Copies string `number` of `ini_file_name`, cut to `size` - 1 bytes, into `buffer` and returns
// its length: 0 (an empty buffer) when there is no such string.
int LookupNumberedString(LONG number, char* buffer, std::size_t size, const char* ini_file_name);

// The whole string, or an empty one. File names that are longer than kMaxIniFileNameBytes, or
// that lead to such a strings file name, have no strings. Throws std::bad_alloc.
std::string NumberedString(LONG number, std::string_view ini_file_name);

}  // namespace ctxmgr::persistence
