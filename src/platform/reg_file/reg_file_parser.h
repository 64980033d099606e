// Reading .reg text into the in-memory model. The whole text is checked before anything is
// returned, so a caller that applies the result never applies half a file. Read: UTF-16LE with a
// byte-order mark, UTF-8 with or without one; the "Windows Registry Editor Version 5.00" and the
// "REGEDIT4" headers. The accepted forms and corner cases are listed in docs/reg-files.md.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/reg_file_model.h"

namespace ctxmgr::registry {

struct RegFileError {
  std::size_t line = 0;  // 1-based line of the file
  std::string message;
};

// The model of `bytes`, or nullopt with `error` naming the first malformed line.
std::optional<RegFile> ParseRegFile(std::string_view bytes, RegFileError* error);

}  // namespace ctxmgr::registry
