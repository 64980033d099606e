// The system message table: the standard text of each standard result code, as error
// descriptions quote it. Texts carry no line ending. A FACILITY_WIN32 result finds the
// text of its system error code.
#pragma once

#include <string_view>

#include "platform/base/types.h"

namespace ctxmgr::object {

// The text for `code` (a result code or a system error code), or an empty view when the table
// has none.
std::u16string_view SystemMessageText(DWORD code);

}  // namespace ctxmgr::object
