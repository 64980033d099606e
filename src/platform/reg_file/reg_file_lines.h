// The first step of reading a .reg file: its bytes decoded into lines of wide text, whatever the
// encoding, with the line breaks (LF or CRLF) removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace ctxmgr::registry {

// UTF-16LE after its byte-order mark, or UTF-8 with or without one. Invalid UTF-8, unpaired
// surrogates, NUL characters, a CR not followed by LF and UTF-16 of an odd byte count are
// refused (E_INVALIDARG) with their line.
Result<std::vector<std::u16string>> DecodeRegFileLines(std::string_view bytes);

}  // namespace ctxmgr::registry
