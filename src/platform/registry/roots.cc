// The predefined root handles and their numbers.
#include <cstdint>

#include "platform/registry/predefined_roots.h"
#include "platform/registry/registry.h"

namespace ctxmgr {
namespace {

// Goes through the unsigned uintptr_t so that the number is extended with zeros: with 64-bit
// pointers 0x80000002 becomes 0x0000000080000002.
HKEY FromNumber(std::uint32_t value) { return reinterpret_cast<HKEY>(std::uintptr_t{value}); }

}  // namespace

HKEY const HKEY_CLASSES_ROOT = FromNumber(kRootValueClassesRoot);
HKEY const HKEY_CURRENT_USER = FromNumber(kRootValueCurrentUser);
HKEY const HKEY_LOCAL_MACHINE = FromNumber(kRootValueLocalMachine);
HKEY const HKEY_USERS = FromNumber(kRootValueUsers);
HKEY const HKEY_CURRENT_CONFIG = FromNumber(kRootValueCurrentConfig);

HKEY RegRootFromValue(std::uint32_t value) {
  return registry::FindPredefinedRoot(value) != nullptr ? FromNumber(value) : nullptr;
}

// The lookup sees only the low 32 bits, so the range check is needed too: a 64-bit handle of
// 0x180000002 would otherwise pass for HKEY_LOCAL_MACHINE.
std::uint32_t RegRootValue(HKEY root) {
  const auto value = reinterpret_cast<std::uintptr_t>(root);
  return RegRootFromValue(static_cast<std::uint32_t>(value)) != nullptr && value <= 0xFFFFFFFFu
             ? static_cast<std::uint32_t>(value)
             : 0;
}

}  // namespace ctxmgr
