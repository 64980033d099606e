// Reading .reg text into the in-memory model. The whole text is checked before anything is
// returned, so a caller that applies the result never applies half a file. Read: UTF-16LE with a
// byte-order mark, UTF-8 with or without one; the "Windows Registry Editor Version 5.00" and the
// "REGEDIT4" headers. The accepted forms and corner cases are listed in docs/reg-files.md.
#pragma once

#include <string_view>

#include "platform/base/result.h"
#include "platform/registry/reg_file_model.h"

namespace ctxmgr::registry {

// The model of `bytes`, or E_INVALIDARG with the message and the line of the first malformed line.
Result<RegFile> ParseRegFile(std::string_view bytes);

}  // namespace ctxmgr::registry
