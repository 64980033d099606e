// The predefined root keys in one table: their numbers, the names that .reg files and the
// command line write for them, and where each lives in the store. Every list of the roots in the
// registry and the .reg format reads this one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/registry/registry.h"

namespace ctxmgr::registry {

struct PredefinedRoot {
  std::uint32_t value;                             // kRootValueClassesRoot ...
  std::u16string_view long_name;                   // HKEY_CLASSES_ROOT
  std::u16string_view short_name;                  // HKCR
  std::u16string_view top_key;                     // the top key row of the store that holds it
  std::span<const std::u16string_view> below_top;  // its key path below that row, if any
  bool user;  // in the user's own database (HKCU) rather than the machine's
};

inline constexpr std::u16string_view kClassesBelowMachine[] = {u"Software", u"Classes"};

// The top keys first, in the order a new store creates them (the same in every database); then
// HKEY_CLASSES_ROOT, which is HKLM\Software\Classes.
inline constexpr PredefinedRoot kPredefinedRoots[] = {
    {kRootValueLocalMachine, u"HKEY_LOCAL_MACHINE", u"HKLM", u"HKEY_LOCAL_MACHINE", {}, false},
    {kRootValueUsers, u"HKEY_USERS", u"HKU", u"HKEY_USERS", {}, false},
    {kRootValueCurrentConfig, u"HKEY_CURRENT_CONFIG", u"HKCC", u"HKEY_CURRENT_CONFIG", {}, false},
    {kRootValueCurrentUser, u"HKEY_CURRENT_USER", u"HKCU", u"HKEY_CURRENT_USER", {}, true},
    {kRootValueClassesRoot, u"HKEY_CLASSES_ROOT", u"HKCR", u"HKEY_LOCAL_MACHINE",
     kClassesBelowMachine, false},
};

// The root numbered `value`, or null.
constexpr const PredefinedRoot* FindPredefinedRoot(std::uint32_t value) {
  for (const PredefinedRoot& root : kPredefinedRoots) {
    if (root.value == value) return &root;
  }
  return nullptr;
}

// The root whose long name is `long_name` (as spelled above), or null.
constexpr const PredefinedRoot* FindPredefinedRootByName(std::u16string_view long_name) {
  for (const PredefinedRoot& root : kPredefinedRoots) {
    if (root.long_name == long_name) return &root;
  }
  return nullptr;
}

}  // namespace ctxmgr::registry
