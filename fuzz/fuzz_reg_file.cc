// .reg files are outside input: the parser must refuse or accept any bytes without reading out
// of bounds, and whatever it accepts must write out and read back to the same model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/reg_file/reg_file_parser.h"
#include "platform/reg_file/reg_file_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ctxmgr::registry;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RegFileError error;
  const auto file = ParseRegFile(bytes, &error);
  if (!file) {
    if (error.line == 0 || error.message.empty()) std::abort();
    return 0;
  }
  for (auto encoding : {RegFileEncoding::kUtf8, RegFileEncoding::kUtf16}) {
    std::string written, problem;
    if (!WriteRegFile(*file, encoding, &written, &problem))
      std::abort();  // parsed names are writable
    const auto again = ParseRegFile(written, &error);
    if (!again || !(*again == *file)) std::abort();
  }
  return 0;
}
