/*
 * Checks the Windows and system directories, both directly and as special folders, against a
 * temporary registry store and a temporary home. Each case writes "SystemRoot" and then reads it
 * back through the functions under test.
 */
#include "platform/shell/system_directories.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"
#include "platform/shell/csidl.h"
#include "platform/shell/folder_path.h"
#include "platform/shell/temporary_home_for_tests.h"

namespace ctxmgr::shell {
namespace {

class SystemDirectoriesTest : public registry::TemporaryStore {
 protected:
  // A failed ASSERT leaves only this helper, not the test that called it.
  void SetSystemRoot(DWORD type, const std::u16string& data) {
    registry::UniqueKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSystemRootKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                              key.put(), nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: "/opt/suite" has 10 characters, so (10 +
    // 1) * 2 = 22.
    ASSERT_EQ(RegSetValueExW(key.get(), kSystemRootValue, 0, type,
                             reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
  }

  TemporaryHome home_;
};

TEST_F(SystemDirectoriesTest, DefaultToTheSystemsOwnTreeWithoutASetting) {
  EXPECT_EQ(WindowsDirectory(), "/usr");
  EXPECT_EQ(SystemDirectory(), "/usr/lib");
  EXPECT_EQ(SpecialFolderPath(CSIDL_WINDOWS), "/usr");
  EXPECT_EQ(SpecialFolderPath(CSIDL_SYSTEM), "/usr/lib");
  EXPECT_EQ(SpecialFolderPath(CSIDL_SYSTEMX86), "/usr/lib");
}

TEST_F(SystemDirectoriesTest, ComeFromSystemRootWhenItHoldsAnAbsolutePath) {
  // Trailing slashes are dropped. A relative path, a drive-letter path, an empty string and a type
  // that is not a string all lead to the default.
  struct Case {
    DWORD type;
    std::u16string data;
    std::string windows;
  } cases[] = {
      {REG_SZ, u"/opt/suite", "/opt/suite"},
      {REG_EXPAND_SZ, u"/opt/suite//", "/opt/suite"},
      {REG_SZ, u"relative/dir", "/usr"},
      {REG_SZ, u"C:\\WINDOWS", "/usr"},
      {REG_SZ, u"", "/usr"},
      {REG_BINARY, u"/opt/suite", "/usr"},
  };
  // Each round overwrites the value of the one before, so the cases share one key.
  for (const auto& c : cases) {
    SetSystemRoot(c.type, c.data);
    EXPECT_EQ(WindowsDirectory(), c.windows) << static_cast<int>(c.type);
    EXPECT_EQ(SystemDirectory(), c.windows + "/lib") << static_cast<int>(c.type);
  }
}

TEST_F(SystemDirectoriesTest, TheSystemFoldersAreCreatedOnlyWhenAsked) {
  // The root itself does not exist yet, so the creating call has to make both "suite" and "lib".
  const std::string root = home_.path() + "/suite";
  SetSystemRoot(REG_SZ, std::u16string(root.begin(), root.end()));
  EXPECT_EQ(SpecialFolderPath(CSIDL_SYSTEM), std::nullopt);
  EXPECT_EQ(SpecialFolderPath(CSIDL_SYSTEM | CSIDL_FLAG_CREATE), root + "/lib");
  EXPECT_TRUE(std::filesystem::is_directory(root + "/lib"));
}

}  // namespace
}  // namespace ctxmgr::shell
