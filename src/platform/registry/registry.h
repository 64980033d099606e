// The registry as the system calls it: hierarchical keys holding typed values, reached through
// HKEY handles, in a wide (UTF-16) and an 8-bit (UTF-8) form. The store behind it is a SQLite
// database per hive (see docs/registry.md); the status codes, sizes and orders are those that
// callers of the platform's registry rely on.
#pragma once

#include <cstdint>

#include "platform/base/system_error.h"
#include "platform/base/types.h"

struct HKEY__;

namespace ctxmgr {

using REGSAM = std::uint32_t;
using HKEY = ::HKEY__*;

extern HKEY const HKEY_CLASSES_ROOT;
extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;
extern HKEY const HKEY_USERS;
extern HKEY const HKEY_CURRENT_CONFIG;

// The predefined roots' numbers, as carried in arguments, stored texts and .reg files.
inline constexpr std::uint32_t kRootValueClassesRoot = 0x80000000u;
inline constexpr std::uint32_t kRootValueCurrentUser = 0x80000001u;
inline constexpr std::uint32_t kRootValueLocalMachine = 0x80000002u;
inline constexpr std::uint32_t kRootValueUsers = 0x80000003u;
inline constexpr std::uint32_t kRootValueCurrentConfig = 0x80000005u;

// One of the numbers above → its predefined root, or nullptr for any other number.
HKEY RegRootFromValue(std::uint32_t value);
// The number of a predefined root, 0 for any other handle.
std::uint32_t RegRootValue(HKEY root);

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x1;
inline constexpr REGSAM KEY_SET_VALUE = 0x2;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x4;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x8;
inline constexpr REGSAM KEY_NOTIFY = 0x10;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
// Asks for a key that vanishes at restart. The store keeps no such keys: create refuses to make
// one with ERROR_NOT_SUPPORTED (docs/registry.md).
inline constexpr DWORD REG_OPTION_VOLATILE = 1;

// Longest key name (one path component) and value name, in UTF-16 units.
inline constexpr std::uint32_t kMaxKeyNameChars = 255;
inline constexpr std::uint32_t kMaxValueNameChars = 16383;
// Deepest key, in names below a hive's top key: create refuses to go further, and a walk of the
// tree (export, recursive query, import) refuses a branch that does, so that every key path the
// walks write has a bounded length.
inline constexpr std::uint32_t kMaxKeyDepth = 512;
// Largest value data, in bytes as stored (string data as UTF-16, whichever form set it): a set or
// an import of more gives ERROR_INVALID_PARAMETER and stores nothing. A .reg file holding one
// value of this size in its longest form (hex, UTF-16) stays within what reg import reads, so
// every value the store holds can be exported and imported back.
inline constexpr std::uint32_t kMaxValueBytes = 8u << 20;

LSTATUS RegOpenKeyExW(HKEY key, const char16_t* sub_key, DWORD options, REGSAM access,
                      HKEY* result);
LSTATUS RegCreateKeyExW(HKEY key, const char16_t* sub_key, DWORD reserved, char16_t* key_class,
                        DWORD options, REGSAM access, const void* security, HKEY* result,
                        DWORD* disposition);
LSTATUS RegCloseKey(HKEY key);
LSTATUS RegQueryValueExW(HKEY key, const char16_t* value_name, DWORD* reserved, DWORD* type,
                         BYTE* data, DWORD* data_bytes);
LSTATUS RegSetValueExW(HKEY key, const char16_t* value_name, DWORD reserved, DWORD type,
                       const BYTE* data, DWORD data_bytes);
LSTATUS RegEnumValueW(HKEY key, DWORD index, char16_t* value_name, DWORD* value_name_chars,
                      DWORD* reserved, DWORD* type, BYTE* data, DWORD* data_bytes);
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* name_chars, DWORD* reserved,
                      char16_t* key_class, DWORD* key_class_chars, void* last_write_time);
LSTATUS RegDeleteValueW(HKEY key, const char16_t* value_name);
// Deletes a key that has no subkeys.
LSTATUS RegDeleteKeyW(HKEY key, const char16_t* sub_key);
// Deletes a key with everything below it; a null sub_key empties `key` and keeps it.
LSTATUS RegDeleteTreeW(HKEY key, const char16_t* sub_key);
LSTATUS RegQueryInfoKeyW(HKEY key, char16_t* key_class, DWORD* key_class_chars, DWORD* reserved,
                         DWORD* sub_keys, DWORD* max_sub_key_chars, DWORD* max_class_chars,
                         DWORD* values, DWORD* max_value_name_chars, DWORD* max_value_bytes,
                         DWORD* security_descriptor_bytes, void* last_write_time);

// The 8-bit forms: names and string data in UTF-8, sizes of names and string data in bytes of
// UTF-8. String data is still stored as UTF-16, so either form reads what the other wrote.
LSTATUS RegOpenKeyExA(HKEY key, const char* sub_key, DWORD options, REGSAM access, HKEY* result);
LSTATUS RegCreateKeyExA(HKEY key, const char* sub_key, DWORD reserved, char* key_class,
                        DWORD options, REGSAM access, const void* security, HKEY* result,
                        DWORD* disposition);
LSTATUS RegQueryValueExA(HKEY key, const char* value_name, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* data_bytes);
LSTATUS RegSetValueExA(HKEY key, const char* value_name, DWORD reserved, DWORD type,
                       const BYTE* data, DWORD data_bytes);
LSTATUS RegEnumValueA(HKEY key, DWORD index, char* value_name, DWORD* value_name_chars,
                      DWORD* reserved, DWORD* type, BYTE* data, DWORD* data_bytes);
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* name_chars, DWORD* reserved,
                      char* key_class, DWORD* key_class_chars, void* last_write_time);
LSTATUS RegDeleteValueA(HKEY key, const char* value_name);
LSTATUS RegDeleteKeyA(HKEY key, const char* sub_key);
LSTATUS RegDeleteTreeA(HKEY key, const char* sub_key);
LSTATUS RegQueryInfoKeyA(HKEY key, char* key_class, DWORD* key_class_chars, DWORD* reserved,
                         DWORD* sub_keys, DWORD* max_sub_key_chars, DWORD* max_class_chars,
                         DWORD* values, DWORD* max_value_name_chars, DWORD* max_value_bytes,
                         DWORD* security_descriptor_bytes, void* last_write_time);

}  // namespace ctxmgr
