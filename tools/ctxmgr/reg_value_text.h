// Registry value data as the command line shows and takes it: type names (REG_SZ, ...), the
// display form of data (REG_DWORD as 0x-hex, REG_BINARY as hex bytes, REG_MULTI_SZ joined with
// \0), and --type/--data parsed into value data.
#pragma once

#include <string>
#include <string_view>

#include "command_line.h"
#include "platform/registry/reg_file_model.h"

namespace ctxmgr::cli {

// "REG_SZ", ..., or "0x<hex>" for a type without a name.
std::string TypeName(DWORD type);
std::string DisplayData(const registry::RegFileValue& value);
// E_INVALIDARG naming --type or --data when they cannot be taken.
Outcome ParseTypeAndData(std::string_view type, std::string_view data,
                         registry::RegFileValue* value);

}  // namespace ctxmgr::cli
