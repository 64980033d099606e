// The user-dirs.dirs parser on arbitrary file contents: it must never crash or read past the
// text, and every directory it accepts is an absolute path without a trailing slash or a NUL.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_expect.h"
#include "platform/shell/user_dirs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ctxmgr::fuzzing::Expect;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string_view home : {std::string_view("/home/fuzz"), std::string_view()}) {
    for (const auto& [name, path] : ctxmgr::shell::ParseUserDirs(text, home)) {
      Expect(!name.empty(), "a named directory has a name");
      Expect(!path.empty() && path.front() == '/', "a directory is an absolute path");
      Expect(path.size() == 1 || path.back() != '/', "a directory has no trailing slash");
      Expect(path.find('\0') == std::string::npos, "a directory holds no NUL");
    }
  }
  return 0;
}
