#include "context/manager/registry_text.h"

#include <array>

#include "foundation/registry_access.h"

namespace ctxmgr::manager {

bool ReadBoundedText(HKEY key, const char16_t* value_name, std::u16string* text) {
  std::array<char16_t, kMaxStringBytes / 2> buffer{};
  DWORD type = REG_NONE;
  DWORD bytes = kMaxStringBytes;
  if (QueryRegValue(key, value_name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                    &bytes) != ERROR_SUCCESS) {
    return false;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // The 8-bit form counts 8-bit bytes, so the end is found by the NUL in the zeroed buffer.
  const std::u16string_view held(buffer.data(), buffer.size());
  const std::size_t end = held.find(u'\0');
  if (end == held.npos) return false;
  text->assign(held.substr(0, end));
  return true;
}

}  // namespace ctxmgr::manager
