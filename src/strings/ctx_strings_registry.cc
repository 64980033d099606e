// CQXKVOCtxStrings::AddFromRegistry: every string value of a context's Strings key.
#include <algorithm>
#include <array>

#include "foundation/call_scope.h"
#include "foundation/call_scope_names.h"
#include "foundation/registry_access.h"
#include "platform/object/bstr.h"
#include "platform/object/guard_memory.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "platform/text/utf.h"
#include "strings/ctx_strings.h"
#include "strings/internal/bstr_text.h"

namespace ctxmgr {
namespace {

// Room for value names and data, in the form the platform version chooses.
constexpr DWORD kWideNameChars = 159 + 1;
constexpr DWORD kAnsiNameChars = 79 + 1;
constexpr DWORD kDataChars = 259 + 1;

struct EnumeratedValue {
  LSTATUS status = ERROR_NO_MORE_ITEMS;
  DWORD type = REG_NONE;
  bool named = true;  // false: the name did not fit its buffer
  std::u16string name;
};

// After ERROR_MORE_DATA the name buffer may be as it was: a name too long leaves it so, and the
// 8-bit form leaves it so when only the data is too long. Asking for the name alone tells which.
template <typename Char, std::size_t kChars, typename EnumValue>
bool NameAlone(EnumValue enum_value, HKEY key, DWORD index, std::array<Char, kChars>& name,
               DWORD& name_chars) {
  name_chars = kChars;
  return enum_value(key, index, name.data(), &name_chars, nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

EnumeratedValue EnumerateValue(HKEY key, DWORD index) {
  EnumeratedValue value;
  if (UseAnsiRegistry()) {
    std::array<char, kAnsiNameChars> name{};
    std::array<BYTE, kDataChars> data{};
    DWORD name_chars = name.size();
    DWORD data_bytes = data.size();
    value.status = RegEnumValueA(key, index, name.data(), &name_chars, nullptr, &value.type,
                                 data.data(), &data_bytes);
    if (value.status == ERROR_MORE_DATA) {
      value.named = NameAlone(&RegEnumValueA, key, index, name, name_chars);
    }
    value.name =
        text::Utf8ToUtf16(std::string_view(name.data(), std::min(name_chars, kAnsiNameChars)));
  } else {
    std::array<char16_t, kWideNameChars> name{};
    std::array<char16_t, kDataChars> data{};
    DWORD name_chars = name.size();
    DWORD data_bytes = sizeof(data);
    value.status = RegEnumValueW(key, index, name.data(), &name_chars, nullptr, &value.type,
                                 reinterpret_cast<BYTE*>(data.data()), &data_bytes);
    if (value.status == ERROR_MORE_DATA) {
      value.named = NameAlone(&RegEnumValueW, key, index, name, name_chars);
    }
    value.name.assign(name.data(), std::min(name_chars, kWideNameChars));
  }
  value.name.resize(std::min(value.name.size(), value.name.find(u'\0')));
  return value;
}

}  // namespace

// Every REG_SZ value is added or refreshed with ID 0 and no value, so that the string loads its
// ID, flags and value from there. A value whose data did not fit the buffer is still added; the
// enumeration goes on past it, so that one long value never hides the strings after it. A value
// whose name did not fit is skipped: there is no name to add it by.
HRESULT CQXKVOCtxStrings::AddFromRegistry(LONG hRegRoot, BSTR bstrRegPath, LONG /*bOverwrite*/) {
  return object::GuardMemory([&] { return AddEachRegistryString(hRegRoot, bstrRegPath); });
}

HRESULT CQXKVOCtxStrings::AddEachRegistryString(LONG hRegRoot, BSTR bstrRegPath) {
  CAPITrace scope(scope_names::kCtxStringsAddFromRegistry, GUID_NULL, GUID_NULL);
  std::u16string path(strings::View(bstrRegPath));
  path += u"\\Strings";
  registry::UniqueKey key;
  if (CreateRegKey(RegRootFromValue(static_cast<std::uint32_t>(hRegRoot)), path.c_str(), 0, nullptr,
                   0, KEY_READ, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
    return scope.result;
  }
  const object::UniqueBstr key_path = object::UniqueBstr::From(path);
  for (DWORD index = 0;; ++index) {
    const EnumeratedValue value = EnumerateValue(key.get(), index);
    if (value.status != ERROR_SUCCESS && value.status != ERROR_MORE_DATA) break;
    if (value.type != REG_SZ || !value.named) continue;
    const object::UniqueBstr name = object::UniqueBstr::From(value.name);
    Add(name.get(), 0, 1, hRegRoot, key_path.get(), name.get(), nullptr, TRUE, nullptr);
  }
  return scope.result;
}

}  // namespace ctxmgr
