/*
 * Reads the Windows directory from the registry at each call and derives the system directory from
 * it. A failed read comes back as an empty string, which WindowsDirectory turns into the default.
 */
#include "platform/shell/system_directories.h"

#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "platform/shell/internal/path_join.h"
#include "platform/text/utf.h"

namespace ctxmgr::shell {
namespace {

// The longest "SystemRoot" taken; a longer value is not a directory anyone set on purpose.
constexpr DWORD kMaxValueBytes = 4096;

std::string ReadSystemRoot() {
  registry::UniqueKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSystemRootKey, 0, KEY_QUERY_VALUE, key.put()) !=
      ERROR_SUCCESS) {
    return {};
  }
  std::vector<char16_t> data(kMaxValueBytes / sizeof(char16_t) + 1, u'\0');
  DWORD type = REG_NONE;
  // Holds the room in bytes going in and the size of the data coming out; a value over 4096 bytes
  // fails the query and so gives the default.
  DWORD bytes = kMaxValueBytes;
  if (RegQueryValueExW(key.get(), kSystemRootValue, nullptr, &type,
                       reinterpret_cast<BYTE*>(data.data()), &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return {};
  }
  std::u16string_view text(data.data(), bytes / sizeof(char16_t));
  // The size usually counts the terminator: "/usr" is stored as 10 bytes, 5 units, and is cut to
  // 4.
  text = text.substr(0, text.find(u'\0'));
  return text::Utf16ToUtf8(text);
}

}  // namespace

std::string WindowsDirectory() {
  std::string root = ReadSystemRoot();
  if (root.empty() || root.front() != '/') return kDefaultWindowsDirectory;
  return WithoutTrailingSlashes(std::move(root));
}

std::string SystemDirectory() { return JoinPath(WindowsDirectory(), kSystemDirectoryBelowRoot); }

}  // namespace ctxmgr::shell
