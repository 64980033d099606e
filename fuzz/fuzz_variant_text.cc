// Texts reach VariantChangeType from dispatch callers (a string where a number or a boolean is
// expected): any text must convert or be refused with the documented codes, leaving the target
// unchanged on refusal, and a converted number must read back from its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/object/variant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ctxmgr;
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
    if (hr != DISP_E_TYPEMISMATCH && hr != DISP_E_OVERFLOW && hr != E_OUTOFMEMORY) std::abort();
    if (dest.type() != VT_I4 || dest.get()->lVal != 12345) std::abort();
    return 0;
  }
  if (dest.type() != target) std::abort();
  if (target == VT_I4) {
    object::UniqueVariant written;
    object::UniqueVariant back;
    if (FAILED(VariantChangeType(written.get(), dest.get(), 0, VT_BSTR))) std::abort();
    if (FAILED(VariantChangeType(back.get(), written.get(), 0, VT_I4)) ||
        back.get()->lVal != dest.get()->lVal) {
      std::abort();
    }
  }
  return 0;
}
