// The two text forms of the registry calls. A form says how names come in and go out, and how
// value data looks to its caller: the wide form passes both through; the 8-bit form converts
// names and string data between UTF-8 and the stored UTF-16 and measures them in UTF-8 bytes.
#pragma once

#include <cstring>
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
  // REG_SZ text whose count leaves out the NUL unit right after it is taken with that NUL.
  static DWORD WithFollowingNul(const BYTE* data, DWORD bytes) {
    if (bytes == 0 || bytes % sizeof(char16_t) != 0) return bytes;
    char16_t last = 0, next = 0;
    std::memcpy(&last, data + bytes - sizeof last, sizeof last);
    if (last == u'\0') return bytes;  // the count takes in a NUL: nothing after it is read
    std::memcpy(&next, data + bytes, sizeof next);
    return next == u'\0' ? bytes + sizeof next : bytes;
  }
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
  static DWORD WithFollowingNul(const BYTE* data, DWORD bytes) {
    if (bytes == 0) return bytes;
    return data[bytes - 1] != 0 && data[bytes] == 0 ? bytes + 1 : bytes;
  }
};

}  // namespace ctxmgr::registry
