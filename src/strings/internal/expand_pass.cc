/*
 * Copies the text from left to right into a result, replacing each place-holder the lookup
 * resolves. Values are appended without being scanned again, so a caller that wants nested names
 * expanded has to run another pass; `pending` tells it that signs may remain.
 */
#include "strings/internal/expand_pass.h"

namespace ctxmgr {
namespace {

constexpr char16_t kDollar = u'$';

}  // namespace

ExpandPassResult ExpandPass(std::u16string_view text, const PlaceholderLookup& lookup,
                            std::size_t max_length) {
  ExpandPassResult result;
  std::u16string& out = result.text;
  const auto append = [&](std::u16string_view piece) {
    // `out` never grows past `max_length`, so the subtraction cannot wrap, as a sum of the two
    // sizes could.
    if (piece.size() > max_length - out.size()) return false;
    out.append(piece);
    return true;
  };
  const auto too_long = [&result] {
    result.text.clear();
    result.too_long = true;
    return std::move(result);
  };

  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find(kDollar, pos);
    if (open == std::u16string_view::npos || open + 1 >= text.size()) break;
    if (text[open + 1] == kDollar) {  // a literal pair
      if (!append(text.substr(pos, open + 2 - pos))) return too_long();
      pos = open + 2;
      continue;
    }
    // The next character is known not to be a sign, so the name has at least one character.
    const std::size_t close = text.find(kDollar, open + 1);
    if (close == std::u16string_view::npos) break;  // unclosed: copied with the tail
    if (!append(text.substr(pos, open - pos))) return too_long();
    const std::u16string_view name = text.substr(open + 1, close - open - 1);
    const std::u16string value = lookup(name);
    if (value.empty()) {
      // An unresolved place-holder is copied with both its signs, so a later pass can still find
      // it.
      if (!append(text.substr(open, close + 1 - open))) return too_long();
      result.pending = true;
    } else {
      if (!append(value)) return too_long();
      result.substituted = true;
      if (value.find(kDollar) != std::u16string::npos) result.pending = true;
    }
    pos = close + 1;
  }
  if (!append(text.substr(pos))) return too_long();
  return result;
}

}  // namespace ctxmgr
