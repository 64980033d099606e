// How every string value read from an INI file is resolved before the system uses it: a comment
// is cut off, blanks and tabs around it are dropped, and a reference is replaced by what it
// names: "#" and a number by that entry of the string table (on a thread whose string-reference
// context has a module), "@" and a number by that numbered string of the file's strings
// (numbered_strings.h). A reference that names nothing stays as it was.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/hresult.h"

namespace ctxmgr::persistence {

// Ends `text` before the first `comment_character` outside double quotes. Two double quotes in a
// row change nothing; any other double quote opens or closes a quoted part. Quotes stay.
void CutIniComment(std::string& text, char comment_character);

// Resolves `text` (left cut and trimmed) and replaces `output` with the result as wide text.
// `ini_file_name` may be empty: "@" references then stay. E_OUTOFMEMORY, or S_OK.
[[nodiscard]] HRESULT ResolveIniValue(std::string& text, std::u16string& output,
                                      std::string_view ini_file_name);

}  // namespace ctxmgr::persistence
