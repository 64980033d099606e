/*
 * Translates between class IDs and ProgIDs by reading two default values under HKEY_CLASSES_ROOT.
 * Both directions build a key path and hand it to one reader, which turns a missing key, a wrong
 * value type or an empty value into the same "no text" answer. Each caller then maps that answer
 * to its own error code, so the cause is not passed on.
 */
#include "platform/object/prog_id.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/object/task_memory.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr {
namespace {

// Counts UTF-16 units without the terminator: 39 pass, 40 are refused.
constexpr std::size_t kMaxProgIdChars = 39;

// The default value of HKCR\<path> as text, if it is a non-empty string.
std::optional<std::u16string> ReadDefaultText(const std::u16string& path) {
  registry::UniqueKey key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = 0;
  DWORD bytes = 0;
  // The null data pointer makes this call report only type and size. The size is in bytes, so a
  // value of 0 or 1 byte holds no character.
  if (RegQueryValueExW(key.get(), nullptr, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      type != REG_SZ || bytes < sizeof(char16_t)) {
    return std::nullopt;
  }
  std::u16string text(bytes / sizeof(char16_t), u'\0');
  if (RegQueryValueExW(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                       &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The second call reports the bytes really read, which may include a terminator: "AB" stored in
  // 6 bytes gives 3 units, and the loop below cuts them to 2.
  text.resize(bytes / sizeof(char16_t));
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* prog_id) {
  if (prog_id == nullptr) return E_INVALIDARG;
  *prog_id = nullptr;
  const auto text = ReadDefaultText(u"CLSID\\" + object::GuidToString(clsid) + u"\\ProgID");
  if (!text) return REGDB_E_CLASSNOTREG;
  // One unit more for the terminator that c_str() supplies: 14 characters take 30 bytes.
  const std::size_t bytes = (text->size() + 1) * sizeof(OLECHAR);
  *prog_id = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (*prog_id == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*prog_id, text->c_str(), bytes);
  return S_OK;
}

HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid) {
  if (prog_id == nullptr || clsid == nullptr) return E_INVALIDARG;
  *clsid = GUID_NULL;
  const std::u16string_view name(prog_id);
  // The name becomes a key path: it must stay one key directly under the root.
  if (name.empty() || name.size() > kMaxProgIdChars ||
      name.find(u'\\') != std::u16string_view::npos) {
    return CO_E_CLASSSTRING;
  }
  const auto text = ReadDefaultText(std::u16string(name) + u"\\CLSID");
  if (!text) return CO_E_CLASSSTRING;
  const auto parsed = object::GuidFromString(*text);
  // Text that is present but does not parse gives the same code as a missing entry.
  if (!parsed) return CO_E_CLASSSTRING;
  *clsid = *parsed;
  return S_OK;
}

}  // namespace ctxmgr
