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

[[nodiscard]] LSTATUS OpenKey(HKEY key, OptionalName subKey, REGSAM access, HKEY* result);
[[nodiscard]] LSTATUS CreateKey(HKEY key, OptionalName subKey, OptionalName keyClass, DWORD options,
                                REGSAM access, HKEY* result, DWORD* disposition);
[[nodiscard]] LSTATUS CloseKey(HKEY key);
[[nodiscard]] LSTATUS DeleteKey(HKEY key, OptionalName subKey);
[[nodiscard]] LSTATUS DeleteTree(HKEY key, OptionalName subKey);

struct SubkeyEntry {
  std::u16string name;
  std::optional<std::u16string> keyClass;
  std::int64_t lastWrite = 0;
};
[[nodiscard]] LSTATUS ReadSubkeyAt(HKEY key, DWORD index, SubkeyEntry& entry);

struct KeySummary {
  std::optional<std::u16string> keyClass;
  std::int64_t lastWrite = 0;
  std::vector<SubkeyEntry> subkeys;
  std::vector<ValueRow> values;
};
[[nodiscard]] LSTATUS ReadKeySummary(HKEY key, KeySummary& summary);

// The numbers RegQueryInfoKey reports, with names and string data measured in UTF-16 units
// (wide callers) or in UTF-8 bytes (8-bit callers).
struct KeyInfoNumbers {
  DWORD subKeys = 0;
  DWORD maxSubKeyChars = 0;
  DWORD maxClassChars = 0;
  DWORD values = 0;
  DWORD maxValueNameChars = 0;
  DWORD maxValueBytes = 0;
};
KeyInfoNumbers CountKeyInfo(const KeySummary& summary, bool utf8);
// Writes each number whose pointer is given.
void ReportKeyInfo(const KeyInfoNumbers& numbers, DWORD* subKeys, DWORD* maxSubKeyChars,
                   DWORD* maxClassChars, DWORD* values, DWORD* maxValueNameChars,
                   DWORD* maxValueBytes);

}  // namespace ctxmgr::registry
