// The user-dirs.dirs parser on arbitrary file contents: it must never crash or read past the
// text, and every directory it accepts is an absolute path without a trailing slash or a NUL.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/shell/user_dirs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string_view home : {std::string_view("/home/fuzz"), std::string_view()}) {
    for (const auto& [name, path] : ctxmgr::shell::ParseUserDirs(text, home)) {
      if (name.empty() || path.empty() || path.front() != '/') __builtin_trap();
      if (path.size() > 1 && path.back() == '/') __builtin_trap();
      if (path.find('\0') != std::string::npos) __builtin_trap();
    }
  }
  return 0;
}
