/*
 * Implements the registry helpers of the test fixture. Each call opens its own key and holds it
 * only until it returns. The writing and deleting helpers fail the test on an error, while the
 * reading ones report it through their result.
 */
#include "strings/registry_fixture.h"

#include <vector>

#include "platform/registry/unique_key.h"

namespace ctxmgr {
namespace {

// The roots are passed around as signed LONGs; the cast restores the unsigned root number that the
// conversion takes.
HKEY Root(LONG root) { return RegRootFromValue(static_cast<std::uint32_t>(root)); }

}  // namespace

// Creates the key when it is missing. A failed ASSERT leaves only this helper, so the calling test
// goes on after it.
void RegistryTest::SetValue(LONG root, const std::u16string& path, const std::u16string& name,
                            DWORD type, const std::u16string& data) {
  registry::UniqueKey key;
  ASSERT_EQ(RegCreateKeyExW(Root(root), path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                            nullptr),
            ERROR_SUCCESS);
  const bool text = type == REG_SZ || type == REG_EXPAND_SZ;
  // String types count their terminator in the size: "ab" is stored as 6 bytes for REG_SZ but as 4
  // for a binary type.
  const auto bytes = static_cast<DWORD>((data.size() + (text ? 1 : 0)) * sizeof(char16_t));
  ASSERT_EQ(RegSetValueExW(key.get(), name.c_str(), 0, type,
                           reinterpret_cast<const BYTE*>(data.c_str()), bytes),
            ERROR_SUCCESS);
}

void RegistryTest::SetDword(LONG root, const std::u16string& path, const std::u16string& name,
                            DWORD value) {
  registry::UniqueKey key;
  ASSERT_EQ(RegCreateKeyExW(Root(root), path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&value), sizeof(value)),
            ERROR_SUCCESS);
}

void RegistryTest::DeleteValue(LONG root, const std::u16string& path, const std::u16string& name) {
  registry::UniqueKey key;
  // Opens without creating, so a missing key fails the test, as a missing value does on the next
  // line.
  ASSERT_EQ(RegOpenKeyExW(Root(root), path.c_str(), 0, KEY_WRITE, key.put()), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueW(key.get(), name.c_str()), ERROR_SUCCESS);
}

std::optional<std::u16string> RegistryTest::Text(LONG root, const std::u16string& path,
                                                 const std::u16string& name) {
  registry::UniqueKey key;
  if (RegOpenKeyExW(Root(root), path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD bytes = 0;
  // The first query asks only for the size; the second one fills a buffer of that size.
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, &bytes) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The extra zero unit ends the text even when the value was stored without a terminator.
  std::vector<char16_t> data(bytes / sizeof(char16_t) + 1, u'\0');
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr,
                       reinterpret_cast<BYTE*>(data.data()), &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Reads up to the first NUL and does not check the value's type; an empty value gives an empty
  // string, not nullopt.
  return std::u16string(data.data());
}

bool RegistryTest::KeyExists(LONG root, const std::u16string& path) {
  registry::UniqueKey key;
  // Any failure to open the key for reading counts as missing.
  return RegOpenKeyExW(Root(root), path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

}  // namespace ctxmgr
