// Test fixture: every test gets a fresh, empty store in its own temporary directory (machine
// database and users/), so no test sees the machine's store, the user's, or another test's.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/store_location.h"
#include "platform/registry/unique_key.h"
#include "platform/test_support/temporary_directory.h"

namespace ctxmgr::registry {

class TemporaryStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Readable by others, as the machine store directory is.
    ::chmod(directory_.path().c_str(), 0755);
    UseStateDirectory(directory_.path());
  }

  // Creates (or opens) HKLM\<path> with full access.
  UniqueKey Create(const char16_t* path) {
    UniqueKey key;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.put(), nullptr),
              ERROR_SUCCESS);
    return key;
  }

  static void SetString(HKEY key, const char16_t* name, std::u16string_view text) {
    std::u16string data(text);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * 2)),
              ERROR_SUCCESS);
  }

  const std::string& directory() const { return directory_.path(); }
  std::string MachineDatabase() const { return directory_.Path("machine.db"); }

 private:
  test_support::TemporaryDirectory directory_{"ctxmgr-reg"};
};

}  // namespace ctxmgr::registry
