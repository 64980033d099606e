/*
 * Resolves the ID by fallback, from non-empty message text to the atom's name; a zero atom or a
 * failed lookup, whose length is 0, gives an empty string.
 */
#include "descriptions/changed_context_id.h"

namespace ctxmgr::descriptions {

std::u16string ChangedContextID(WPARAM wParam) {
  const std::u16string* text = messaging::DispatchedMessageText();
  if (text != nullptr && !text->empty()) return *text;
  const ATOM atom = static_cast<ATOM>(wParam & 0xFFFF);
  if (atom == 0) return {};
  char16_t name[260] = {};
  const UINT length = GlobalGetAtomNameW(atom, name, 260);
  return std::u16string(name, length);
}

}  // namespace ctxmgr::descriptions
