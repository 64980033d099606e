/*
 * Reads and writes the comma-separated stored text. Parsing splits the text into five fields and
 * picks the form from the first empty field and the root bits of the flags; composing refuses a
 * value that parsing would not give back.
 */
#include "strings/internal/stored_text.h"

#include "foundation/decimal_text.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

std::uint32_t RootOfSelector(std::int32_t flags) {
  switch (flags & kStoredTextRootMask) {
    case 0x1000:
      return kRootValueClassesRoot;
    case 0x2000:
      return kRootValueCurrentUser;
    case 0x3000:
      return kRootValueLocalMachine;
    case 0x4000:
      return kRootValueUsers;
    case 0x5000:
      return kRootValueCurrentConfig;
    default:
      return 0;  // 0x6000, 0x7000: the string's current root
  }
}

}  // namespace

std::array<std::u16string_view, 5> SplitStoredText(std::u16string_view text) {
  std::array<std::u16string_view, 5> fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::size_t comma = text.find(u',');
    fields[i] = text.substr(0, comma);
    // Without this stop, npos + 1 would wrap to 0, remove nothing, and repeat the last field in
    // all the following ones.
    if (comma == std::u16string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return fields;
}

StoredText ParseStoredText(std::u16string_view text, bool follow_links) {
  const auto f = SplitStoredText(text);
  StoredText stored;
  if (f[0].empty()) return stored;
  stored.id = ParseLeadingDecimal(f[0]);
  // Only the second field decides here, so "7,,x" is plain with the value "7"; the number read
  // from it is dropped again.
  if (f[1].empty()) {
    stored.form = StoredTextForm::kPlain;
    stored.id = 0;
    stored.value = f[0];
    return stored;
  }
  if (f[2].empty()) {
    stored.form = StoredTextForm::kShort;
    stored.value = f[1];
    return stored;
  }
  const std::int32_t flags = ParseLeadingDecimal(f[1]);
  // Only bit 0 counts: flags of 2 give 0, flags of 5 give 1.
  stored.is_dynamic = flags & kStoredTextDynamicFlag;
  if ((flags & kStoredTextRootMask) == 0 || !follow_links) {
    stored.form = StoredTextForm::kWritten;
    stored.value = f[2];
    return stored;
  }
  stored.form = StoredTextForm::kLink;
  stored.link_root = RootOfSelector(flags);
  stored.link_path = f[2];
  stored.link_value_name = f[3];
  stored.link_default = f[4];
  return stored;
}

std::optional<std::string> ComposeWrittenForm(std::int32_t id, std::int32_t is_dynamic,
                                              std::u16string_view value) {
  // The explicit length of 2 keeps the NUL in the search set; a view built from the bare literal
  // would end before it.
  if (value.empty() ||
      value.find_first_of(std::u16string_view(u",\0", 2)) != std::u16string_view::npos) {
    return std::nullopt;
  }
  std::string form = text::Utf16ToUtf8(FormatDecimal(id));
  form += ',';
  form += text::Utf16ToUtf8(FormatDecimal(is_dynamic));
  form += ',';
  form += text::Utf16ToUtf8(value);
  // The limit is compared in UTF-8 bytes, which are never fewer than the UTF-16 units the reader
  // counts, so a form that fits here fits there too.
  if (form.size() > kMaxStoredTextLength) return std::nullopt;
  return form;
}

}  // namespace ctxmgr
