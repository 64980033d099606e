// Case-insensitive identity of key and value names: Unicode simple case folding per code point.
// The folded form is what the store looks names up and orders them by; the spelling a name was
// created with is kept beside it.
#pragma once

#include <string>
#include <string_view>

namespace ctxmgr::registry {

std::u16string FoldName(std::u16string_view name);

// The folded name as big-endian UTF-16 bytes: compared bytewise (as SQLite compares blobs) this
// orders names by UTF-16 unit, the order in which subkeys enumerate.
std::string FoldedKey(std::u16string_view name);
// Appends FoldedKey(name) to `bytes`.
void AppendFoldedKey(std::u16string_view name, std::string& bytes);

}  // namespace ctxmgr::registry
