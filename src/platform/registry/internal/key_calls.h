// The key operations once, on wide names; the wide entry points pass their arguments through and
// the 8-bit ones convert theirs first. Each returns the registry status and never throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/internal/value_store.h"
#include "platform/registry/registry.h"

namespace ctxmgr::registry {

using OptionalName = std::optional<std::u16string_view>;

[[nodiscard]] LSTATUS OpenKey(HKEY key, OptionalName sub_key, REGSAM access, HKEY* result);
[[nodiscard]] LSTATUS CreateKey(HKEY key, OptionalName sub_key, OptionalName key_class,
                                DWORD options, REGSAM access, HKEY* result, DWORD* disposition);
[[nodiscard]] LSTATUS CloseKey(HKEY key);
[[nodiscard]] LSTATUS DeleteKey(HKEY key, OptionalName sub_key);
[[nodiscard]] LSTATUS DeleteTree(HKEY key, OptionalName sub_key);

struct SubkeyEntry {
  std::u16string name;
  std::optional<std::u16string> key_class;
  std::int64_t last_write = 0;
};
[[nodiscard]] LSTATUS ReadSubkeyAt(HKEY key, DWORD index, SubkeyEntry& entry);

struct KeySummary {
  std::optional<std::u16string> key_class;
  std::int64_t last_write = 0;
  std::vector<SubkeyEntry> subkeys;
  std::vector<ValueRow> values;
};
[[nodiscard]] LSTATUS ReadKeySummary(HKEY key, KeySummary& summary);

// The numbers RegQueryInfoKey reports, with names and string data measured in UTF-16 units
// (wide callers) or in UTF-8 bytes (8-bit callers).
struct KeyInfoNumbers {
  DWORD sub_keys = 0;
  DWORD max_sub_key_chars = 0;
  DWORD max_class_chars = 0;
  DWORD values = 0;
  DWORD max_value_name_chars = 0;
  DWORD max_value_bytes = 0;
};
KeyInfoNumbers CountKeyInfo(const KeySummary& summary, bool utf8);
// Writes each number whose pointer is given.
void ReportKeyInfo(const KeyInfoNumbers& numbers, DWORD* sub_keys, DWORD* max_sub_key_chars,
                   DWORD* max_class_chars, DWORD* values, DWORD* max_value_name_chars,
                   DWORD* max_value_bytes);

}  // namespace ctxmgr::registry
