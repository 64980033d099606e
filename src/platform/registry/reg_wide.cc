// The wide (UTF-16) entry points: names and data pass through as the caller gives them.
#include "platform/registry/internal/reg_forms.h"
#include "platform/registry/registry.h"

namespace ctxmgr {

// Closing involves no text, so this one function serves the callers of both forms and needs no
// form parameter.
LSTATUS RegCloseKey(HKEY key) { return registry::CloseKey(key); }

// The options argument is unnamed and dropped, so its value has no effect on the open.
LSTATUS RegOpenKeyExW(HKEY key, const char16_t* sub_key, DWORD, REGSAM access, HKEY* result) {
  return registry::OpenKeyIn<registry::WideForm>(key, sub_key, access, result);
}

// The reserved and security arguments are dropped. The options do go on, because a request for a
// volatile key has to be refused further down.
LSTATUS RegCreateKeyExW(HKEY key, const char16_t* sub_key, DWORD, char16_t* key_class,
                        DWORD options, REGSAM access, const void*, HKEY* result,
                        DWORD* disposition) {
  return registry::CreateKeyIn<registry::WideForm>(key, sub_key, key_class, options, access, result,
                                                   disposition);
}

// data_bytes counts bytes even for text: the capacity on the way in, the size of the value on the
// way out.
LSTATUS RegQueryValueExW(HKEY key, const char16_t* value_name, DWORD* reserved, DWORD* type,
                         BYTE* data, DWORD* data_bytes) {
  return registry::QueryValueIn<registry::WideForm>(key, value_name, reserved, type, data,
                                                    data_bytes);
}

// Only the reserved argument is dropped. For text the caller's byte count should take in the NUL:
// u"hello" is 12.
LSTATUS RegSetValueExW(HKEY key, const char16_t* value_name, DWORD, DWORD type, const BYTE* data,
                       DWORD data_bytes) {
  return registry::SetValueIn<registry::WideForm>(key, value_name, type, data, data_bytes);
}

// The two sizes use different units: the name is counted in UTF-16 units and the data in bytes.
LSTATUS RegEnumValueW(HKEY key, DWORD index, char16_t* value_name, DWORD* value_name_chars,
                      DWORD* reserved, DWORD* type, BYTE* data, DWORD* data_bytes) {
  return registry::EnumValueIn<registry::WideForm>(key, index, value_name, value_name_chars,
                                                   reserved, type, data, data_bytes);
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* name_chars, DWORD* reserved,
                      char16_t* key_class, DWORD* key_class_chars, void* last_write_time) {
  return registry::EnumKeyIn<registry::WideForm>(key, index, name, name_chars, reserved, key_class,
                                                 key_class_chars, last_write_time);
}

// An empty name selects the key's default value.
LSTATUS RegDeleteValueW(HKEY key, const char16_t* value_name) {
  return registry::DeleteValueIn<registry::WideForm>(key, value_name);
}

LSTATUS RegDeleteKeyW(HKEY key, const char16_t* sub_key) {
  return registry::DeleteKeyIn<registry::WideForm>(key, sub_key);
}

// A null sub_key is passed on unchecked, since it has a meaning of its own here: the key is
// emptied but kept.
LSTATUS RegDeleteTreeW(HKEY key, const char16_t* sub_key) {
  return registry::DeleteTreeIn<registry::WideForm>(key, sub_key);
}

// A caller passes null for each figure it does not want; asking for just the number of values and
// the longest value name is enough to get those two.
LSTATUS RegQueryInfoKeyW(HKEY key, char16_t* key_class, DWORD* key_class_chars, DWORD* reserved,
                         DWORD* sub_keys, DWORD* max_sub_key_chars, DWORD* max_class_chars,
                         DWORD* values, DWORD* max_value_name_chars, DWORD* max_value_bytes,
                         DWORD* security_descriptor_bytes, void* last_write_time) {
  return registry::QueryInfoKeyIn<registry::WideForm>(
      key, key_class, key_class_chars, reserved, sub_keys, max_sub_key_chars, max_class_chars,
      values, max_value_name_chars, max_value_bytes, security_descriptor_bytes, last_write_time);
}

}  // namespace ctxmgr
