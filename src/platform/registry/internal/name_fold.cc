#include "platform/registry/internal/name_fold.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace ctxmgr::registry {
namespace {

// Simple case folding of an ASCII unit: only A-Z change. Names are mostly ASCII, and ICU's
// lookup costs more than the rest of a name's fold.
constexpr char16_t FoldAscii(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// Calls `emit` with each UTF-16 unit of the folded name.
template <typename Emit>
void FoldUnits(std::u16string_view name, Emit emit) {
  std::size_t i = 0;
  while (i < name.size()) {
    UChar32 c = name[i++];
    if (c < 0x80) {
      emit(FoldAscii(static_cast<char16_t>(c)));
      continue;
    }
    if (U16_IS_LEAD(c) && i < name.size() && U16_IS_TRAIL(name[i])) {
      c = U16_GET_SUPPLEMENTARY(c, name[i]);
      ++i;
    }
    // A lone surrogate folds to itself, so such a name still has one identity.
    const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (f <= 0xFFFF) {
      emit(static_cast<char16_t>(f));
    } else {
      emit(static_cast<char16_t>(U16_LEAD(f)));
      emit(static_cast<char16_t>(U16_TRAIL(f)));
    }
  }
}

}  // namespace

std::u16string FoldName(std::u16string_view name) {
  std::u16string folded;
  folded.reserve(name.size());
  FoldUnits(name, [&](char16_t unit) { folded.push_back(unit); });
  return folded;
}

void AppendFoldedKey(std::u16string_view name, std::string& bytes) {
  // Names are mostly ASCII, where each unit folds to one: written in place, in one pass. A name
  // with anything else takes the general fold from its first such unit on.
  const std::size_t start = bytes.size();
  bytes.resize(start + name.size() * 2);
  char* out = bytes.data() + start;
  std::size_t i = 0;
  for (; i < name.size() && name[i] < 0x80; ++i) {
    *out++ = '\0';
    *out++ = static_cast<char>(FoldAscii(name[i]));
  }
  if (i == name.size()) return;
  bytes.resize(start + i * 2);
  FoldUnits(name.substr(i), [&](char16_t unit) {
    const char pair[2] = {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    bytes.append(pair, 2);
  });
}

std::string FoldedKey(std::u16string_view name) {
  std::string bytes;
  AppendFoldedKey(name, bytes);
  return bytes;
}

}  // namespace ctxmgr::registry
