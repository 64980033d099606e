/*
 * Serves registry reads and writes for a caller, with content crossing as .reg text in both
 * directions. A method first checks its arguments, the root and, for a change, the right to write,
 * and touches the store only when these pass; the first failing check ends the call with its
 * HRESULT. Reads set their output to null before anything else, so a failed read hands out no
 * string.
 */
#include "service/registry_object.h"

#include <string>

#include "platform/object/bstr.h"
#include "platform/object/guard_memory.h"
#include "platform/registry/reg_file_store.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "platform/text/utf.h"
#include "service/registry_arguments.h"
#include "service/registry_rights.h"

namespace ctxmgr {
namespace {

using service::CheckRegistryRoot;
using service::CheckRegistryWrite;
using service::RegistryKeyArgument;

// ERROR_SUCCESS becomes S_OK, so a status can be returned through here without testing it first;
// ERROR_FILE_NOT_FOUND (2) becomes 0x80070002.
HRESULT FromStatus(LSTATUS status) { return HRESULT_FROM_WIN32(static_cast<DWORD>(status)); }

HRESULT ReadValueText(const service::RegistryKey& where, const std::u16string& name, BSTR* output) {
  registry::UniqueKey key;
  LSTATUS status = RegOpenKeyExW(RegRootFromValue(where.root_value), where.sub_key.c_str(), 0,
                                 KEY_READ, key.put());
  if (status != ERROR_SUCCESS) return FromStatus(status);
  registry::RegFileValue value{name, false, REG_NONE, {}};
  DWORD bytes = 0;
  // Asks for type and size only, as no buffer is passed; the second query then fills a buffer of
  // that size.
  status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, nullptr, &bytes);
  if (status == ERROR_SUCCESS) {
    value.data.resize(bytes);
    status =
        RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, value.data.data(), &bytes);
    // The second query sets bytes to what it delivered, so a value that shrank in between loses
    // its surplus. One that grew fails with ERROR_MORE_DATA and is not retried.
    value.data.resize(bytes);
  }
  if (status != ERROR_SUCCESS) return FromStatus(status);
  // One key holding one value, under the name the caller passed rather than the spelling in the
  // store.
  registry::RegFile file{{{where.root, where.sub_key, false, {std::move(value)}}}};
  return service::RegTextOut(file, output);
}

}  // namespace

std::span<const object::InterfaceEntry> CQXKVORegistry::InterfaceMap() {
  using Self = CQXKVORegistry;
  // Static storage keeps the returned span valid after the call.
  static constexpr object::InterfaceEntry kMap[] = {
      object::InterfaceOf<Self, IQXKVORegistry>(),
      object::InterfaceOf<Self, ISupportErrorInfo>(),
  };
  return kMap;
}

HRESULT CQXKVORegistry::InterfaceSupportsErrorInfo(REFIID iid) {
  return iid == IID_IQXKVORegistry ? S_OK : S_FALSE;
}

HRESULT CQXKVORegistry::ReadBranch(LONG hRegRoot, BSTR bstrSubKey, LONG lLevels,
                                   BSTR* pbstrRegText) {
  if (pbstrRegText == nullptr) return E_POINTER;
  *pbstrRegText = nullptr;
  return object::GuardMemory([&]() -> HRESULT {
    service::RegistryKey where;
    HRESULT hr = RegistryKeyArgument(hRegRoot, bstrSubKey, &where);
    if (FAILED(hr) || FAILED(hr = CheckRegistryRoot(where.root_value))) return hr;
    // Must come before the cast below: -2 would turn into 4294967294 levels instead of being
    // refused.
    if (lLevels < -1) return service::RegistryRefusal(E_INVALIDARG, "lLevels: below -1");
    const std::uint32_t levels =
        lLevels == -1 ? registry::kWholeBranch : static_cast<std::uint32_t>(lLevels);
    const Result<registry::RegFile> branch =
        registry::ReadRegFileBranch(where.root_value, where.sub_key, levels);
    // A failure of the store is its status alone, without a record: the caller words it.
    if (!branch.ok()) return branch.code();
    return service::RegTextOut(*branch, pbstrRegText);
  });
}

HRESULT CQXKVORegistry::ReadValue(LONG hRegRoot, BSTR bstrSubKey, BSTR bstrValueName,
                                  BSTR* pbstrRegText) {
  if (pbstrRegText == nullptr) return E_POINTER;
  *pbstrRegText = nullptr;
  return object::GuardMemory([&]() -> HRESULT {
    service::RegistryKey where;
    std::u16string name;
    HRESULT hr = RegistryKeyArgument(hRegRoot, bstrSubKey, &where);
    if (FAILED(hr) || FAILED(hr = service::ValueNameArgument(bstrValueName, &name)) ||
        FAILED(hr = CheckRegistryRoot(where.root_value))) {
      return hr;
    }
    return ReadValueText(where, name, pbstrRegText);
  });
}

HRESULT CQXKVORegistry::Apply(BSTR bstrRegText) {
  return object::GuardMemory([&]() -> HRESULT {
    // Checked before the text is parsed, so a caller without the right gets E_ACCESSDENIED
    // whatever the text holds.
    HRESULT hr = CheckRegistryWrite();
    if (FAILED(hr)) return hr;
    registry::RegFile file;
    if (FAILED(hr = service::RegTextArgument(bstrRegText, &file)) ||
        FAILED(hr = service::CheckRegFileRoots(file))) {
      return hr;
    }
    return registry::ApplyRegFile(file).code();
  });
}

HRESULT CQXKVORegistry::DeleteValue(LONG hRegRoot, BSTR bstrSubKey, BSTR bstrValueName) {
  return object::GuardMemory([&]() -> HRESULT {
    service::RegistryKey where;
    std::u16string name;
    HRESULT hr = RegistryKeyArgument(hRegRoot, bstrSubKey, &where);
    if (FAILED(hr) || FAILED(hr = service::ValueNameArgument(bstrValueName, &name)) ||
        FAILED(hr = CheckRegistryRoot(where.root_value)) || FAILED(hr = CheckRegistryWrite())) {
      return hr;
    }
    registry::UniqueKey key;
    // Opens, never creates: a missing key fails here, and its status is returned just as that of a
    // missing value is.
    LSTATUS status = RegOpenKeyExW(RegRootFromValue(where.root_value), where.sub_key.c_str(), 0,
                                   KEY_SET_VALUE, key.put());
    if (status == ERROR_SUCCESS) status = RegDeleteValueW(key.get(), name.c_str());
    return FromStatus(status);
  });
}

HRESULT CQXKVORegistry::DeleteTree(LONG hRegRoot, BSTR bstrSubKey) {
  return object::GuardMemory([&]() -> HRESULT {
    service::RegistryKey where;
    HRESULT hr = RegistryKeyArgument(hRegRoot, bstrSubKey, &where);
    if (FAILED(hr) || FAILED(hr = CheckRegistryRoot(where.root_value)) ||
        FAILED(hr = CheckRegistryWrite())) {
      return hr;
    }
    // An empty sub key stands for the root itself, so it must not reach RegDeleteTreeW. The rights
    // come first: a caller who may not write gets E_ACCESSDENIED even for the root.
    if (where.sub_key.empty()) {
      return service::RegistryRefusal(E_INVALIDARG, "bstrSubKey: a root key cannot be deleted");
    }
    return FromStatus(RegDeleteTreeW(RegRootFromValue(where.root_value), where.sub_key.c_str()));
  });
}

}  // namespace ctxmgr
