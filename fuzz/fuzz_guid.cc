// Class-ID texts come from callers and from the registry (plug-in class IDs, ProgID entries):
// any text must either be refused or convert to a GUID whose text reads back to the same GUID.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_expect.h"
#include "platform/base/hresult.h"
#include "platform/object/guid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ctxmgr::fuzzing::Expect;
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  // Short inputs of odd length are read as 8-bit text without their last byte, which is where
  // the braced form is found.
  if (size <= 65 && (size & 1) != 0) text.assign(data, data + size - 1);
  ctxmgr::CLSID clsid = ctxmgr::GUID_NULL;
  const ctxmgr::HRESULT hr = ctxmgr::CLSIDFromString(text.c_str(), &clsid);
  if (hr == ctxmgr::S_OK) {
    ctxmgr::CLSID again = ctxmgr::GUID_NULL;
    const std::u16string written = ctxmgr::object::GuidToString(clsid);
    Expect(ctxmgr::CLSIDFromString(written.c_str(), &again) == ctxmgr::S_OK && again == clsid,
           "a GUID's text reads back to the same GUID");
  } else {
    Expect(hr == ctxmgr::CO_E_CLASSSTRING && clsid == ctxmgr::GUID_NULL,
           "a refused text gives CO_E_CLASSSTRING and GUID_NULL");
  }
  return 0;
}
