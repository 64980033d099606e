/*
 * Gives names that differ only in case one common form: FoldName folds by code point, and
 * FoldedKey turns its result into the bytes that the store's lookups match.
 */
#include "platform/registry/name_fold.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace ctxmgr::registry {

std::u16string FoldName(std::u16string_view name) {
  std::u16string folded;
  folded.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    UChar32 c = name[i++];
    if (U16_IS_LEAD(c) && i < name.size() && U16_IS_TRAIL(name[i])) {
      c = U16_GET_SUPPLEMENTARY(c, name[i]);
      ++i;
    }
    // A lone surrogate folds to itself, so such a name still has one identity.
    const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (f <= 0xFFFF) {
      folded.push_back(static_cast<char16_t>(f));
    } else {
      folded.push_back(static_cast<char16_t>(U16_LEAD(f)));
      folded.push_back(static_cast<char16_t>(U16_TRAIL(f)));
    }
  }
  return folded;
}

std::string FoldedKey(std::u16string_view name) {
  const std::u16string folded = FoldName(name);
  std::string bytes;
  bytes.reserve(folded.size() * 2);
  for (const char16_t unit : folded) {
    // High byte first makes bytewise order the order of the units: U+00FF becomes 00 FF, below
    // U+0100 as 01 00. Low byte first would swap the two.
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  }
  return bytes;
}

}  // namespace ctxmgr::registry
