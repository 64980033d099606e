/*
 * Converts string value data between UTF-16 bytes and UTF-8 and hands other types through
 * unchanged; the text library does the conversion itself.
 */
#include "platform/registry/internal/string_data.h"

#include <cstring>

#include "platform/registry/internal/buffer_copy.h"
#include "platform/text/utf.h"

namespace ctxmgr::registry {

std::string StringDataToUtf8(std::string_view utf16_bytes) {
  // Five bytes give 5 / 2 = 2 units, and 4 bytes are copied. Copying also means the view need not
  // be aligned for char16_t.
  std::u16string units(utf16_bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(units.data(), utf16_bytes.data(), units.size() * sizeof(char16_t));
  return text::Utf16ToUtf8(units);
}

std::string StringDataFromUtf8(std::string_view utf8_bytes) {
  const std::u16string units = text::Utf8ToUtf16(utf8_bytes);
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
}

std::string DataForUtf8Caller(const ValueRow& value) {
  return IsStringType(value.type) ? StringDataToUtf8(value.data) : value.data;
}

std::string_view DataForUtf8Caller(DWORD type, std::string_view stored) {
  if (!IsStringType(type)) return stored;
  thread_local std::u16string units;
  thread_local std::string converted;
  // Shrinking keeps the capacity, so shorter data reuses the memory.
  units.resize(stored.size() / sizeof(char16_t));
  std::memcpy(units.data(), stored.data(), units.size() * sizeof(char16_t));
  text::Utf16ToUtf8(units, converted);
  return converted;
}

}  // namespace ctxmgr::registry
