// The wide (UTF-16) entry points: names and data pass through as the caller gives them.
#include "platform/registry/internal/reg_forms.h"
#include "platform/registry/registry.h"

namespace ctxmgr {

LSTATUS RegCloseKey(HKEY key) { return registry::CloseKey(key); }

LSTATUS RegOpenKeyExW(HKEY key, const char16_t* subKey, DWORD, REGSAM access, HKEY* result) {
  return registry::OpenKeyIn<registry::WideForm>(key, subKey, access, result);
}

LSTATUS RegCreateKeyExW(HKEY key, const char16_t* subKey, DWORD, char16_t* keyClass, DWORD options,
                        REGSAM access, const void*, HKEY* result, DWORD* disposition) {
  return registry::CreateKeyIn<registry::WideForm>(key, subKey, keyClass, options, access, result,
                                                   disposition);
}

LSTATUS RegQueryValueExW(HKEY key, const char16_t* valueName, DWORD* reserved, DWORD* type,
                         BYTE* data, DWORD* dataBytes) {
  return registry::QueryValueIn<registry::WideForm>(key, valueName, reserved, type, data,
                                                    dataBytes);
}

LSTATUS RegSetValueExW(HKEY key, const char16_t* valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataBytes) {
  return registry::SetValueIn<registry::WideForm>(key, valueName, type, data, dataBytes);
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, char16_t* valueName, DWORD* valueNameChars,
                      DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataBytes) {
  return registry::EnumValueIn<registry::WideForm>(key, index, valueName, valueNameChars, reserved,
                                                   type, data, dataBytes);
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* nameChars, DWORD* reserved,
                      char16_t* keyClass, DWORD* keyClassChars, void* lastWriteTime) {
  return registry::EnumKeyIn<registry::WideForm>(key, index, name, nameChars, reserved, keyClass,
                                                 keyClassChars, lastWriteTime);
}

LSTATUS RegDeleteValueW(HKEY key, const char16_t* valueName) {
  return registry::DeleteValueIn<registry::WideForm>(key, valueName);
}

LSTATUS RegDeleteKeyW(HKEY key, const char16_t* subKey) {
  return registry::DeleteKeyIn<registry::WideForm>(key, subKey);
}

LSTATUS RegDeleteTreeW(HKEY key, const char16_t* subKey) {
  return registry::DeleteTreeIn<registry::WideForm>(key, subKey);
}

LSTATUS RegQueryInfoKeyW(HKEY key, char16_t* keyClass, DWORD* keyClassChars, DWORD* reserved,
                         DWORD* subKeys, DWORD* maxSubKeyChars, DWORD* maxClassChars, DWORD* values,
                         DWORD* maxValueNameChars, DWORD* maxValueBytes,
                         DWORD* securityDescriptorBytes, void* lastWriteTime) {
  return registry::QueryInfoKeyIn<registry::WideForm>(
      key, keyClass, keyClassChars, reserved, subKeys, maxSubKeyChars, maxClassChars, values,
      maxValueNameChars, maxValueBytes, securityDescriptorBytes, lastWriteTime);
}

}  // namespace ctxmgr
