// The wide (UTF-16) entry points: arguments checked as the platform checks them, then passed to
// the shared key and value operations; data goes out as stored.
#include "platform/registry/registry.h"

#include "platform/registry/buffer_copy.h"
#include "platform/registry/key_calls.h"
#include "platform/registry/value_calls.h"

namespace ctxmgr {

using registry::OptionalView;

namespace {

std::u16string_view NameOrDefault(const char16_t* name) {
  return name == nullptr ? std::u16string_view{} : std::u16string_view(name);
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY key, const char16_t* subKey, DWORD, REGSAM access, HKEY* result) {
  return registry::OpenKey(key, OptionalView(subKey), access, result);
}

LSTATUS RegCreateKeyExW(HKEY key, const char16_t* subKey, DWORD, char16_t* keyClass, DWORD,
                        REGSAM access, const void*, HKEY* result, DWORD* disposition) {
  return registry::CreateKey(key, OptionalView(subKey), OptionalView<char16_t>(keyClass), access,
                             result, disposition);
}

LSTATUS RegCloseKey(HKEY key) { return registry::CloseKey(key); }

LSTATUS RegQueryValueExW(HKEY key, const char16_t* valueName, DWORD* reserved, DWORD* type,
                         BYTE* data, DWORD* dataBytes) {
  if (reserved != nullptr || (data != nullptr && dataBytes == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  registry::ValueRow value;
  const LSTATUS status = registry::ReadValue(key, NameOrDefault(valueName), value);
  if (status != ERROR_SUCCESS) return status;
  if (type != nullptr) *type = value.type;
  return registry::CopyData(value.data, data, dataBytes);
}

LSTATUS RegSetValueExW(HKEY key, const char16_t* valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataBytes) {
  if (data == nullptr && dataBytes != 0) return ERROR_INVALID_PARAMETER;
  const std::string_view bytes(reinterpret_cast<const char*>(data), data == nullptr ? 0 : dataBytes);
  return registry::WriteValue(key, NameOrDefault(valueName), type, bytes);
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, char16_t* valueName, DWORD* valueNameChars,
                      DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataBytes) {
  if (valueName == nullptr || valueNameChars == nullptr || reserved != nullptr ||
      (data != nullptr && dataBytes == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  registry::ValueRow value;
  const LSTATUS status = registry::ReadValueAt(key, index, value);
  if (status != ERROR_SUCCESS) return status;
  const LSTATUS named =
      registry::CopyName(std::u16string_view(value.name), valueName, valueNameChars);
  if (named != ERROR_SUCCESS) return named;
  if (type != nullptr) *type = value.type;
  return registry::CopyData(value.data, data, dataBytes);
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* nameChars, DWORD* reserved,
                      char16_t* keyClass, DWORD* keyClassChars, void* lastWriteTime) {
  if (name == nullptr || nameChars == nullptr || reserved != nullptr ||
      (keyClass != nullptr && keyClassChars == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  registry::SubkeyEntry entry;
  const LSTATUS status = registry::ReadSubkeyAt(key, index, entry);
  if (status != ERROR_SUCCESS) return status;
  const LSTATUS named = registry::CopyName(std::u16string_view(entry.name), name, nameChars);
  if (named != ERROR_SUCCESS) return named;
  const LSTATUS classed = registry::CopyOptionalName(
      std::u16string_view(entry.keyClass.value_or(u"")), keyClass, keyClassChars);
  if (classed != ERROR_SUCCESS) return classed;
  registry::CopyFileTime(entry.lastWrite, lastWriteTime);
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY key, const char16_t* valueName) {
  return registry::DeleteValue(key, NameOrDefault(valueName));
}

LSTATUS RegDeleteKeyW(HKEY key, const char16_t* subKey) {
  return registry::DeleteKey(key, OptionalView(subKey));
}

LSTATUS RegDeleteTreeW(HKEY key, const char16_t* subKey) {
  return registry::DeleteTree(key, OptionalView(subKey));
}

LSTATUS RegQueryInfoKeyW(HKEY key, char16_t* keyClass, DWORD* keyClassChars, DWORD* reserved,
                         DWORD* subKeys, DWORD* maxSubKeyChars, DWORD* maxClassChars,
                         DWORD* values, DWORD* maxValueNameChars, DWORD* maxValueBytes,
                         DWORD* securityDescriptorBytes, void* lastWriteTime) {
  if (reserved != nullptr || (keyClass != nullptr && keyClassChars == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  registry::KeySummary summary;
  const LSTATUS status = registry::ReadKeySummary(key, summary);
  if (status != ERROR_SUCCESS) return status;
  const LSTATUS classed = registry::CopyOptionalName(
      std::u16string_view(summary.keyClass.value_or(u"")), keyClass, keyClassChars);
  if (classed != ERROR_SUCCESS) return classed;
  registry::ReportKeyInfo(registry::CountKeyInfo(summary, false), subKeys, maxSubKeyChars,
                          maxClassChars, values, maxValueNameChars, maxValueBytes);
  // There are no security descriptors: file permissions are the access control.
  if (securityDescriptorBytes != nullptr) *securityDescriptorBytes = 0;
  registry::CopyFileTime(summary.lastWrite, lastWriteTime);
  return ERROR_SUCCESS;
}

}  // namespace ctxmgr
