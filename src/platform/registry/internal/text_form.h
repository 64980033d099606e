// The two text forms of the registry calls. A form says how names come in and go out, and how
// value data looks to its caller: the wide form passes both through; the 8-bit form converts
// names and string data between UTF-8 and the stored UTF-16 and measures them in UTF-8 bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/internal/buffer_copy.h"
#include "platform/registry/internal/string_data.h"
#include "platform/registry/internal/value_store.h"
#include "platform/text/utf.h"

namespace ctxmgr::registry {

struct WideForm {
  using Char = char16_t;
  static constexpr bool kUtf8 = false;

  static std::optional<std::u16string> In(const char16_t* text) {
    if (text == nullptr) return std::nullopt;
    return std::u16string(text);
  }
  static const std::u16string& Out(const std::u16string& name) { return name; }
  static std::string DataIn(DWORD, std::string_view bytes) { return std::string(bytes); }
  static const std::string& DataOut(const ValueRow& value) { return value.data; }
};

struct Utf8Form {
  using Char = char;
  static constexpr bool kUtf8 = true;

  static std::optional<std::u16string> In(const char* text) {
    if (text == nullptr) return std::nullopt;
    return text::Utf8ToUtf16(text);
  }
  static std::string Out(const std::u16string& name) { return text::Utf16ToUtf8(name); }
  static std::string DataIn(DWORD type, std::string_view bytes) {
    return IsStringType(type) ? StringDataFromUtf8(bytes) : std::string(bytes);
  }
  static std::string DataOut(const ValueRow& value) { return DataForUtf8Caller(value); }
};

}  // namespace ctxmgr::registry
