// The 8-bit (UTF-8) entry points: names and string data are converted to and from the stored
// UTF-16, and every size is reported in UTF-8 bytes.
#include "platform/registry/internal/reg_forms.h"
#include "platform/registry/registry.h"

namespace ctxmgr {

// The unnamed DWORD is ignored, so no value passed there changes the outcome. As in each function
// of this file, the template argument alone selects 8-bit text, and the shared template's status
// is returned unchanged.
LSTATUS RegOpenKeyExA(HKEY key, const char* sub_key, DWORD, REGSAM access, HKEY* result) {
  return registry::OpenKeyIn<registry::Utf8Form>(key, sub_key, access, result);
}

// Both unnamed parameters, the DWORD after the name and the pointer after `access`, are dropped
// here and cannot influence the key. `disposition` may be null when the caller does not need it.
LSTATUS RegCreateKeyExA(HKEY key, const char* sub_key, DWORD, char* key_class, DWORD options,
                        REGSAM access, const void*, HKEY* result, DWORD* disposition) {
  return registry::CreateKeyIn<registry::Utf8Form>(key, sub_key, key_class, options, access, result,
                                                   disposition);
}

// A null `data` asks for the size alone. When the buffer is too small the result is
// ERROR_MORE_DATA and `data_bytes` receives the size needed, so the same variable can serve for
// the retry.
LSTATUS RegQueryValueExA(HKEY key, const char* value_name, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* data_bytes) {
  return registry::QueryValueIn<registry::Utf8Form>(key, value_name, reserved, type, data,
                                                    data_bytes);
}

// For string types `data_bytes` counts UTF-8 bytes with the terminator, and the stored size
// differs: 14 bytes of mixed text can become 20 in UTF-16. Other types, such as REG_BINARY, must
// arrive byte for byte.
LSTATUS RegSetValueExA(HKEY key, const char* value_name, DWORD, DWORD type, const BYTE* data,
                       DWORD data_bytes) {
  return registry::SetValueIn<registry::Utf8Form>(key, value_name, type, data, data_bytes);
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, char* value_name, DWORD* value_name_chars,
                      DWORD* reserved, DWORD* type, BYTE* data, DWORD* data_bytes) {
  return registry::EnumValueIn<registry::Utf8Form>(key, index, value_name, value_name_chars,
                                                   reserved, type, data, data_bytes);
}

// On entry `name_chars` must leave room for the NUL: a name of 4 UTF-8 bytes needs 5, and with 4
// the call gives ERROR_MORE_DATA and sets it to 5.
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* name_chars, DWORD* reserved,
                      char* key_class, DWORD* key_class_chars, void* last_write_time) {
  return registry::EnumKeyIn<registry::Utf8Form>(key, index, name, name_chars, reserved, key_class,
                                                 key_class_chars, last_write_time);
}

LSTATUS RegDeleteValueA(HKEY key, const char* value_name) {
  return registry::DeleteValueIn<registry::Utf8Form>(key, value_name);
}

LSTATUS RegDeleteKeyA(HKEY key, const char* sub_key) {
  return registry::DeleteKeyIn<registry::Utf8Form>(key, sub_key);
}

LSTATUS RegDeleteTreeA(HKEY key, const char* sub_key) {
  return registry::DeleteTreeIn<registry::Utf8Form>(key, sub_key);
}

// The name maxima leave out the NUL, so a caller adds one when sizing a buffer, while
// `max_value_bytes` includes a string's terminator.
LSTATUS RegQueryInfoKeyA(HKEY key, char* key_class, DWORD* key_class_chars, DWORD* reserved,
                         DWORD* sub_keys, DWORD* max_sub_key_chars, DWORD* max_class_chars,
                         DWORD* values, DWORD* max_value_name_chars, DWORD* max_value_bytes,
                         DWORD* security_descriptor_bytes, void* last_write_time) {
  return registry::QueryInfoKeyIn<registry::Utf8Form>(
      key, key_class, key_class_chars, reserved, sub_keys, max_sub_key_chars, max_class_chars,
      values, max_value_name_chars, max_value_bytes, security_descriptor_bytes, last_write_time);
}

}  // namespace ctxmgr
