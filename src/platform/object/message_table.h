// The system message table: the standard text and the symbolic name of each standard result
// code, as error descriptions quote them, and the one error line that the tool and the service
// report a failure with. Texts carry no line ending. A FACILITY_WIN32 result finds the text and
// name of its system error code.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace ctxmgr::object {

// The text for `code` (a result code or a system error code), or an empty view when the table
// has none.
std::u16string_view SystemMessageText(DWORD code);

// The symbolic name of a result code (E_INVALIDARG, S_FALSE; ERROR_FILE_NOT_FOUND for the
// FACILITY_WIN32 result of a system error code), or an empty view when the table has none.
std::string_view ResultName(HRESULT result);

// "error: 0x80070057 E_INVALIDARG: <what>": the name is left out where the code has none, and
// ": <what>" where `what` is empty. One line, without its line ending.
std::string ErrorLine(HRESULT result, std::string_view what);

}  // namespace ctxmgr::object
