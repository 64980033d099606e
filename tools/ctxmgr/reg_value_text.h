// Registry value data as the command line shows and takes it: type names (REG_SZ, ..., in any
// case when typed), the display form of data (REG_DWORD as 0x-hex, REG_BINARY as hex bytes,
// REG_MULTI_SZ as its strings between separators), its JSON form, and --type/--data parsed into
// value data.
//
// A multi-string shows unambiguously whatever its strings hold: between two strings stands the
// separator (\0 unless chosen); in a string, a backslash shows as \\ and the separator's first
// character c as \c. Typed data is read back by the same rules; any other backslash stands for
// itself, so that C:\dir may be typed as it is.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"
#include "platform/registry/reg_file_model.h"

namespace ctxmgr::cli {

inline constexpr std::string_view kDefaultSeparator = "\\0";

// "REG_SZ", ..., or "0x<hex>" for a type without a name.
std::string TypeName(DWORD type);
// The type named `name`, in any case; nullopt for a name that is none.
std::optional<DWORD> TypeFromName(std::string_view name);

std::string DisplayData(const registry::RegFileValue& value, std::string_view separator);

// A string for REG_SZ and REG_EXPAND_SZ, an array of strings for REG_MULTI_SZ, a number for a
// REG_DWORD or REG_QWORD of 4 or 8 bytes, else the bytes in hex digits (as the text shows them).
nlohmann::ordered_json JsonData(const registry::RegFileValue& value);

// Whether `separator` can stand between strings: not empty, and neither a lone backslash nor
// beginning with two (which would read as an escaped backslash).
bool IsUsableSeparator(std::string_view separator);

// The strings joined by a usable `separator`, escaped as above, and split back.
std::string JoinStrings(const std::vector<std::string>& strings, std::string_view separator);
std::vector<std::string> SplitStrings(std::string_view text, std::string_view separator);

// Usage errors naming --type or --data when they cannot be taken.
Outcome ParseTypeAndData(std::string_view type, std::string_view data, std::string_view separator,
                         registry::RegFileValue* value);

}  // namespace ctxmgr::cli
