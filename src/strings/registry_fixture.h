// Registry helpers for the tests of this folder: a temporary home and store, and direct reads
// and writes of values under any root, so that a test can arrange stored texts and check what
// was written.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/test_store.h"
#include "platform/shell/temporary_home_for_tests.h"

namespace ctxmgr {

inline constexpr LONG kHkcr = static_cast<LONG>(kRootValueClassesRoot);
inline constexpr LONG kHkcu = static_cast<LONG>(kRootValueCurrentUser);
inline constexpr LONG kHklm = static_cast<LONG>(kRootValueLocalMachine);

class RegistryTest : public registry::TemporaryStore {
 protected:
  // Writes `data` (without a terminator of its own; one is added for string types).
  static void SetValue(LONG root, const std::u16string& path, const std::u16string& name,
                       DWORD type, const std::u16string& data);
  static void SetText(LONG root, const std::u16string& path, const std::u16string& name,
                      const std::u16string& text) {
    SetValue(root, path, name, REG_SZ, text);
  }
  static void SetDword(LONG root, const std::u16string& path, const std::u16string& name,
                       DWORD value);
  static void DeleteValue(LONG root, const std::u16string& path, const std::u16string& name);
  // The text of a value, or nothing when the key or value is missing.
  static std::optional<std::u16string> Text(LONG root, const std::u16string& path,
                                            const std::u16string& name);
  static bool KeyExists(LONG root, const std::u16string& path);

  shell::TemporaryHome home_;
};

}  // namespace ctxmgr
