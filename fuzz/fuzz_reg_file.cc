// .reg files are outside input: the parser must refuse or accept any bytes without reading out
// of bounds, and whatever it accepts must write out and read back to the same model.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_expect.h"
#include "platform/reg_file/reg_file_parser.h"
#include "platform/reg_file/reg_file_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ctxmgr::registry;
  using ctxmgr::fuzzing::Expect;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RegFileError error;
  const auto file = ParseRegFile(bytes, &error);
  if (!file) {
    Expect(error.line != 0 && !error.message.empty(), "a refusal names its line and its fault");
    return 0;
  }
  for (auto encoding : {RegFileEncoding::kUtf8, RegFileEncoding::kUtf16}) {
    std::string written, problem;
    Expect(WriteRegFile(*file, encoding, &written, &problem), "parsed names are writable");
    const auto again = ParseRegFile(written, &error);
    Expect(again && *again == *file, "what is written reads back to the same model");
  }
  return 0;
}
