// Texts reach VariantChangeType from dispatch callers (a string where a number or a boolean is
// expected): any text must convert or be refused with the documented codes, leaving the target
// unchanged on refusal, and a converted number must read back from its own text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_expect.h"
#include "platform/object/variant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ctxmgr;
  using fuzzing::Expect;
  if (size < 1) return 0;
  static constexpr VARTYPE kTargets[] = {VT_I2,   VT_I4,   VT_UI4,   VT_INT,
                                         VT_BOOL, VT_BSTR, VT_EMPTY, VT_ERROR};
  const VARTYPE target = kTargets[data[0] % (sizeof kTargets / sizeof kTargets[0])];
  std::u16string text;
  for (std::size_t i = 1; i < size; ++i)
    text.push_back(static_cast<char16_t>(data[i] < 0x80 ? data[i] : 0x100 + data[i]));
  object::UniqueVariant source = object::UniqueVariant::FromText(text);
  object::UniqueVariant dest = object::UniqueVariant::FromI4(12345);
  const HRESULT hr = VariantChangeType(dest.get(), source.get(), 0, target);
  if (FAILED(hr)) {
    Expect(hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW || hr == E_OUTOFMEMORY,
           "a refusal uses a documented code");
    Expect(dest.type() == VT_I4 && dest.get()->lVal == 12345, "a refusal leaves the target");
    return 0;
  }
  Expect(dest.type() == target, "the converted value has the asked type");
  if (target == VT_I4) {
    object::UniqueVariant written;
    object::UniqueVariant back;
    Expect(SUCCEEDED(VariantChangeType(written.get(), dest.get(), 0, VT_BSTR)),
           "a number converts to text");
    Expect(SUCCEEDED(VariantChangeType(back.get(), written.get(), 0, VT_I4)) &&
               back.get()->lVal == dest.get()->lVal,
           "a number reads back from its own text");
  }
  return 0;
}
