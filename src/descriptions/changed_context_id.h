// The context ID a change broadcast names. The broadcast carries the ID in the message itself
// (messaging::PostMessageWithText), so a receiver never reads an atom that its sender may have
// deleted meanwhile; the atom in the low word of wParam stays for listeners that know only the
// atom, and is read only when a message comes without text (a sender of another kind).
#pragma once

#include <string>

#include "platform/messaging/messaging.h"

namespace ctxmgr::descriptions {

// Change kinds in the high word of wParam; any non-zero kind is a removal.
inline constexpr WORD kContextAdded = 0;
inline constexpr WORD kContextRemoved = 1;

inline WORD ChangeKindOf(WPARAM wParam) { return static_cast<WORD>((wParam >> 16) & 0xFFFF); }

// Called inside the handler of the broadcast: the text it carries, else the name of its atom
// (at most 259 units), else empty.
std::u16string ChangedContextID(WPARAM wParam);

}  // namespace ctxmgr::descriptions
