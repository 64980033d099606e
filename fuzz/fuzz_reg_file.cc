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
  const ctxmgr::Result<RegFile> file = ParseRegFile(bytes);
  if (!file.ok()) {
    Expect(file.line() != 0 && !file.message().empty(), "a refusal names its line and its fault");
    return 0;
  }
  for (auto encoding : {RegFileEncoding::kUtf8, RegFileEncoding::kUtf16}) {
    const ctxmgr::Result<std::string> written = WriteRegFile(*file, encoding);
    Expect(written.ok(), "parsed names are writable");
    const ctxmgr::Result<RegFile> again = ParseRegFile(*written);
    Expect(again.ok() && *again == *file, "what is written reads back to the same model");
  }
  return 0;
}
