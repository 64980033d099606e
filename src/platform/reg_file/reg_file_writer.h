// Writing the in-memory model as .reg text with the "Windows Registry Editor Version 5.00"
// header: UTF-8 with LF line ends, or UTF-16LE with a byte-order mark and CRLF line ends as the
// platform's own tools read it. Whatever is written reads back to the same model.
#pragma once

#include <string>

#include "platform/base/result.h"
#include "platform/registry/reg_file_model.h"

namespace ctxmgr::registry {

enum class RegFileEncoding { kUtf8, kUtf16 };

// The bytes of the file, or E_INVALIDARG with the reason when the model holds a name that the
// format cannot carry (a line break or NUL in a key or value name), or when the text would be
// larger than kMaxRegFileBytes.
Result<std::string> WriteRegFile(const RegFile& file, RegFileEncoding encoding);

}  // namespace ctxmgr::registry
