// The 8-bit (UTF-8) entry points: names are converted to UTF-16 on the way in and back on the
// way out, string data likewise, and every size is reported in UTF-8 bytes.
#include "platform/registry/registry.h"

#include <optional>
#include <string>

#include "platform/registry/buffer_copy.h"
#include "platform/registry/key_calls.h"
#include "platform/registry/string_data.h"
#include "platform/registry/value_calls.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

std::optional<std::u16string> Widen(const char* text) {
  if (text == nullptr) return std::nullopt;
  return text::Utf8ToUtf16(text);
}

registry::OptionalName View(const std::optional<std::u16string>& text) {
  if (!text) return std::nullopt;
  return std::u16string_view(*text);
}

std::u16string WidenOrDefault(const char* text) {
  return text == nullptr ? std::u16string{} : text::Utf8ToUtf16(text);
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM access, HKEY* result) {
  return registry::OpenKey(key, View(Widen(subKey)), access, result);
}

LSTATUS RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char* keyClass, DWORD,
                        REGSAM access, const void*, HKEY* result, DWORD* disposition) {
  const auto wideKey = Widen(subKey);
  const auto wideClass = Widen(keyClass);
  return registry::CreateKey(key, View(wideKey), View(wideClass), access, result, disposition);
}

LSTATUS RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type,
                         BYTE* data, DWORD* dataBytes) {
  if (reserved != nullptr || (data != nullptr && dataBytes == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  registry::ValueRow value;
  const LSTATUS status = registry::ReadValue(key, WidenOrDefault(valueName), value);
  if (status != ERROR_SUCCESS) return status;
  if (type != nullptr) *type = value.type;
  return registry::CopyData(registry::DataForUtf8Caller(value), data, dataBytes);
}

LSTATUS RegSetValueExA(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataBytes) {
  if (data == nullptr && dataBytes != 0) return ERROR_INVALID_PARAMETER;
  const std::string_view bytes(reinterpret_cast<const char*>(data), data == nullptr ? 0 : dataBytes);
  const std::string stored =
      registry::IsStringType(type) ? registry::StringDataFromUtf8(bytes) : std::string(bytes);
  return registry::WriteValue(key, WidenOrDefault(valueName), type, stored);
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, char* valueName, DWORD* valueNameChars,
                      DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataBytes) {
  if (valueName == nullptr || valueNameChars == nullptr || reserved != nullptr ||
      (data != nullptr && dataBytes == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  registry::ValueRow value;
  const LSTATUS status = registry::ReadValueAt(key, index, value);
  if (status != ERROR_SUCCESS) return status;
  const std::string name = text::Utf16ToUtf8(value.name);
  const LSTATUS named = registry::CopyName(std::string_view(name), valueName, valueNameChars);
  if (named != ERROR_SUCCESS) return named;
  if (type != nullptr) *type = value.type;
  return registry::CopyData(registry::DataForUtf8Caller(value), data, dataBytes);
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameChars, DWORD* reserved,
                      char* keyClass, DWORD* keyClassChars, void* lastWriteTime) {
  if (name == nullptr || nameChars == nullptr || reserved != nullptr ||
      (keyClass != nullptr && keyClassChars == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  registry::SubkeyEntry entry;
  const LSTATUS status = registry::ReadSubkeyAt(key, index, entry);
  if (status != ERROR_SUCCESS) return status;
  const std::string narrowName = text::Utf16ToUtf8(entry.name);
  const LSTATUS named = registry::CopyName(std::string_view(narrowName), name, nameChars);
  if (named != ERROR_SUCCESS) return named;
  const std::string narrowClass = text::Utf16ToUtf8(entry.keyClass.value_or(u""));
  const LSTATUS classed =
      registry::CopyOptionalName(std::string_view(narrowClass), keyClass, keyClassChars);
  if (classed != ERROR_SUCCESS) return classed;
  registry::CopyFileTime(entry.lastWrite, lastWriteTime);
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueA(HKEY key, const char* valueName) {
  return registry::DeleteValue(key, WidenOrDefault(valueName));
}

LSTATUS RegDeleteKeyA(HKEY key, const char* subKey) {
  return registry::DeleteKey(key, View(Widen(subKey)));
}

LSTATUS RegDeleteTreeA(HKEY key, const char* subKey) {
  return registry::DeleteTree(key, View(Widen(subKey)));
}

LSTATUS RegQueryInfoKeyA(HKEY key, char* keyClass, DWORD* keyClassChars, DWORD* reserved,
                         DWORD* subKeys, DWORD* maxSubKeyChars, DWORD* maxClassChars,
                         DWORD* values, DWORD* maxValueNameChars, DWORD* maxValueBytes,
                         DWORD* securityDescriptorBytes, void* lastWriteTime) {
  if (reserved != nullptr || (keyClass != nullptr && keyClassChars == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  registry::KeySummary summary;
  const LSTATUS status = registry::ReadKeySummary(key, summary);
  if (status != ERROR_SUCCESS) return status;
  const std::string narrowClass = text::Utf16ToUtf8(summary.keyClass.value_or(u""));
  const LSTATUS classed =
      registry::CopyOptionalName(std::string_view(narrowClass), keyClass, keyClassChars);
  if (classed != ERROR_SUCCESS) return classed;
  registry::ReportKeyInfo(registry::CountKeyInfo(summary, true), subKeys, maxSubKeyChars,
                          maxClassChars, values, maxValueNameChars, maxValueBytes);
  if (securityDescriptorBytes != nullptr) *securityDescriptorBytes = 0;
  registry::CopyFileTime(summary.lastWrite, lastWriteTime);
  return ERROR_SUCCESS;
}

}  // namespace ctxmgr
