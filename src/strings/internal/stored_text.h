// The stored text of a registry-backed context string: one REG_SZ value of comma-separated
// fields, in one of four forms (no quoting, no escaping; a missing field counts as empty):
//
//   plain    value                              (no comma)
//   short    ID,value
//   written  ID,flags,value                     (what writing a value stores)
//   link     ID,flags,path,value name,default   (flags & 0x7000 selects the root moved to)
//
// Numbers are read by the leading-decimal rule. This file knows the text only; the context
// string applies what it reads and follows links.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ctxmgr {

// A stored text read back has at most this many characters (UTF-16 units); a longer one counts
// as a failed read.
inline constexpr std::size_t kMaxStoredTextLength = 255;
inline constexpr int kMaxLinkDepth = 2;
inline constexpr std::int32_t kStoredTextDynamicFlag = 0x1;
inline constexpr std::int32_t kStoredTextRootMask = 0x7000;

// Fields 1 to 5 of `text`; text after a fifth comma belongs to no field.
std::array<std::u16string_view, 5> SplitStoredText(std::u16string_view text);

enum class StoredTextForm { kEmpty, kPlain, kShort, kWritten, kLink };

struct StoredText {
  StoredTextForm form = StoredTextForm::kEmpty;
  std::int32_t id = 0;
  std::int32_t is_dynamic = 1;
  std::u16string value;  // plain, short and written forms
  // Link form: the root to move to as its number (kRootValueClassesRoot ...), 0 = the string's own.
  std::uint32_t link_root = 0;
  std::u16string link_path;
  std::u16string link_value_name;
  std::u16string link_default;
};

// Reads a stored text. With `followLinks` false (the string is already two links deep) a link
// form reads as a written form: its third field is the value.
StoredText ParseStoredText(std::u16string_view text, bool follow_links);

// The 8-bit written form "ID,flags,value" (decimal ID and IsDynamic as they stand), or nothing
// when the text could not be read back as written: longer than kMaxStoredTextLength bytes; a
// value holding a comma or a NUL, which the reader would cut; or an empty value, which would
// read back as the short form "ID,flags" with the flags as its value.
std::optional<std::string> ComposeWrittenForm(std::int32_t id, std::int32_t is_dynamic,
                                              std::u16string_view value);

}  // namespace ctxmgr
