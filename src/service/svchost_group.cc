/*
 * Keeps one service name in a multi-string registry value by reading the whole list, changing it
 * in memory and writing the whole list back. ReadList fetches the raw characters, Entries splits
 * them at the nulls, and WriteList joins them again with their terminators. Both public functions
 * take the value's name and the service name from Names(), and they write only when the list has
 * to change.
 */
#include "service/svchost_group.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "platform/text/ascii_case.h"
#include "service/module_names.h"

namespace ctxmgr::service {
namespace {

// The list's value as stored, or nothing when it is missing or not a multi-string.
std::optional<std::u16string> ReadList(HKEY key, const std::u16string& name) {
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      type != REG_MULTI_SZ) {
    return std::nullopt;
  }
  std::u16string data(bytes / sizeof(char16_t), u'\0');
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                       &bytes) != ERROR_SUCCESS ||
      type != REG_MULTI_SZ) {
    return std::nullopt;
  }
  // The second query sets bytes to what it copied, which is less than first reported if the value
  // shrank in between.
  data.resize(bytes / sizeof(char16_t));
  return data;
}

// The entries of a multi-string: up to the empty entry that ends it, or the data's end.
std::vector<std::u16string> Entries(const std::u16string& data) {
  std::vector<std::u16string> entries;
  std::size_t start = 0;
  while (start < data.size()) {
    // For "a", null, "b", null, null the entries are a and b, and the scan stops at index 4, where
    // the next entry would be empty. A last entry without its null still counts.
    std::size_t end = data.find(u'\0', start);
    if (end == std::u16string::npos) end = data.size();
    if (end == start) break;
    entries.emplace_back(data, start, end - start);
    start = end + 1;
  }
  return entries;
}

LSTATUS WriteList(HKEY key, const std::u16string& name,
                  const std::vector<std::u16string>& entries) {
  std::u16string data;
  for (const std::u16string& entry : entries) data.append(entry).push_back(u'\0');
  // The extra null is the empty entry that ends the list: two one-letter names make 5 characters,
  // 10 bytes.
  data.push_back(u'\0');
  return RegSetValueExW(key, name.c_str(), 0, REG_MULTI_SZ,
                        reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(data.size() * sizeof(char16_t)));
}

bool NamesTheService(const std::u16string& entry) {
  return text::EqualsIgnoringAsciiCase(entry, service::Names().service_name);
}

}  // namespace

LSTATUS AddServiceToGroup() {
  const ModuleNames& names = service::Names();
  registry::UniqueKey key;
  // A store that never held a group has no SvcHost key yet; it is made here.
  const LSTATUS opened = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSvcHostKey, 0, nullptr, 0,
                                         KEY_READ | KEY_WRITE, nullptr, key.put(), nullptr);
  if (opened != ERROR_SUCCESS) return opened;
  const std::optional<std::u16string> data = ReadList(key.get(), names.group_name);
  if (!data || data->size() < 2)
    return WriteList(key.get(), names.group_name, {names.service_name});
  std::vector<std::u16string> entries = Entries(*data);
  for (const std::u16string& entry : entries) {
    if (NamesTheService(entry)) return ERROR_SUCCESS;
  }
  entries.push_back(names.service_name);
  return WriteList(key.get(), names.group_name, entries);
}

LSTATUS RemoveServiceFromGroup() {
  const ModuleNames& names = service::Names();
  registry::UniqueKey key;
  // Opens without creating, so a store with no SvcHost key answers the open's error, while a key
  // without the list answers success below.
  const LSTATUS opened =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSvcHostKey, 0, KEY_READ | KEY_WRITE, key.put());
  if (opened != ERROR_SUCCESS) return opened;
  const std::optional<std::u16string> data = ReadList(key.get(), names.group_name);
  if (!data) return ERROR_SUCCESS;
  std::vector<std::u16string> entries = Entries(*data);
  const std::size_t before = entries.size();
  // Erases each match, so duplicates that differ only in case go together.
  std::erase_if(entries, NamesTheService);
  if (entries.size() == before) return ERROR_SUCCESS;
  if (entries.empty()) return RegDeleteValueW(key.get(), names.group_name.c_str());
  return WriteList(key.get(), names.group_name, entries);
}

}  // namespace ctxmgr::service
