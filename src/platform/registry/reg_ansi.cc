// The 8-bit (UTF-8) entry points: names and string data are converted to and from the stored
// UTF-16, and every size is reported in UTF-8 bytes.
#include "platform/registry/internal/reg_forms.h"
#include "platform/registry/registry.h"

namespace ctxmgr {

LSTATUS RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM access, HKEY* result) {
  return registry::OpenKeyIn<registry::Utf8Form>(key, subKey, access, result);
}

LSTATUS RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char* keyClass, DWORD options,
                        REGSAM access, const void*, HKEY* result, DWORD* disposition) {
  return registry::CreateKeyIn<registry::Utf8Form>(key, subKey, keyClass, options, access, result,
                                                   disposition);
}

LSTATUS RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* dataBytes) {
  return registry::QueryValueIn<registry::Utf8Form>(key, valueName, reserved, type, data,
                                                    dataBytes);
}

LSTATUS RegSetValueExA(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataBytes) {
  return registry::SetValueIn<registry::Utf8Form>(key, valueName, type, data, dataBytes);
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, char* valueName, DWORD* valueNameChars,
                      DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataBytes) {
  return registry::EnumValueIn<registry::Utf8Form>(key, index, valueName, valueNameChars, reserved,
                                                   type, data, dataBytes);
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameChars, DWORD* reserved,
                      char* keyClass, DWORD* keyClassChars, void* lastWriteTime) {
  return registry::EnumKeyIn<registry::Utf8Form>(key, index, name, nameChars, reserved, keyClass,
                                                 keyClassChars, lastWriteTime);
}

LSTATUS RegDeleteValueA(HKEY key, const char* valueName) {
  return registry::DeleteValueIn<registry::Utf8Form>(key, valueName);
}

LSTATUS RegDeleteKeyA(HKEY key, const char* subKey) {
  return registry::DeleteKeyIn<registry::Utf8Form>(key, subKey);
}

LSTATUS RegDeleteTreeA(HKEY key, const char* subKey) {
  return registry::DeleteTreeIn<registry::Utf8Form>(key, subKey);
}

LSTATUS RegQueryInfoKeyA(HKEY key, char* keyClass, DWORD* keyClassChars, DWORD* reserved,
                         DWORD* subKeys, DWORD* maxSubKeyChars, DWORD* maxClassChars, DWORD* values,
                         DWORD* maxValueNameChars, DWORD* maxValueBytes,
                         DWORD* securityDescriptorBytes, void* lastWriteTime) {
  return registry::QueryInfoKeyIn<registry::Utf8Form>(
      key, keyClass, keyClassChars, reserved, subKeys, maxSubKeyChars, maxClassChars, values,
      maxValueNameChars, maxValueBytes, securityDescriptorBytes, lastWriteTime);
}

}  // namespace ctxmgr
