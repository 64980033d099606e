// The predefined root handles and their numbers.
#include <cstdint>

#include "platform/registry/registry.h"

namespace ctxmgr {
namespace {

HKEY FromNumber(std::uint32_t value) { return reinterpret_cast<HKEY>(std::uintptr_t{value}); }

}  // namespace

HKEY const HKEY_CLASSES_ROOT = FromNumber(0x80000000u);
HKEY const HKEY_CURRENT_USER = FromNumber(0x80000001u);
HKEY const HKEY_LOCAL_MACHINE = FromNumber(0x80000002u);
HKEY const HKEY_USERS = FromNumber(0x80000003u);
HKEY const HKEY_CURRENT_CONFIG = FromNumber(0x80000005u);

HKEY RegRootFromValue(std::uint32_t value) {
  switch (value) {
    case 0x80000000u:
    case 0x80000001u:
    case 0x80000002u:
    case 0x80000003u:
    case 0x80000005u:
      return FromNumber(value);
    default:
      return nullptr;
  }
}

std::uint32_t RegRootValue(HKEY root) {
  const auto value = reinterpret_cast<std::uintptr_t>(root);
  return RegRootFromValue(static_cast<std::uint32_t>(value)) != nullptr && value <= 0xFFFFFFFFu
             ? static_cast<std::uint32_t>(value)
             : 0;
}

}  // namespace ctxmgr
