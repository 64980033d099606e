// The bounded string reads of the manager's registry work: a value counts as read only when it
// is REG_SZ or REG_EXPAND_SZ, fits the buffer of kMaxStringBytes and ends with its NUL.
#pragma once

#include <string>

#include "platform/registry/registry.h"

namespace ctxmgr::manager {

inline constexpr DWORD kMaxStringBytes = 260;
// Names read by enumeration, with their NUL.
inline constexpr DWORD kMaxEnumeratedNameChars = 80;

bool ReadBoundedText(HKEY key, const char16_t* value_name, std::u16string* text);

}  // namespace ctxmgr::manager
