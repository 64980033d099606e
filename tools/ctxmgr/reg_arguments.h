// What the reg commands take alike: a KEY argument, a --value name, a --separator for
// multi-strings, and the help texts for them, so that each reads the same in every command.
#pragma once

#include <string>

#include "command.h"
#include "platform/reg_file/reg_file_rooted_path.h"
#include "platform/registry/registry.h"

namespace ctxmgr::cli {

inline constexpr ArgumentSpec kKeyArgument = {
    "KEY", "ROOT\\path; ROOT is HKLM, HKCU, HKCR, HKU, HKCC or the long name, in any case"};

inline constexpr OptionSpec kSeparatorOption = {
    "separator", "SEP",
    "what stands between the strings of a REG_MULTI_SZ (default \\0); in a string a backslash "
    "is \\\\ and the first character c of SEP is \\c"};

// KEY as a rooted path; a usage error naming KEY when it is none.
Outcome KeyArgument(const std::string& argument, registry::RootedPath* path);

// --value as a value name ("" when left out: the default value).
Outcome ValueNameOption(const Invocation& invocation, std::u16string* name);

// A failed branch read of KEY as an outcome; a branch deeper than keys can be made (refused with
// ERROR_INVALID_PARAMETER, the path itself having been checked before) is named as such.
Outcome BranchUnread(const Result<>& failure, const std::string& key);

// --separator, or the default; a usage error when it is not usable (IsUsableSeparator).
Outcome SeparatorOption(const Invocation& invocation, std::string* separator);

}  // namespace ctxmgr::cli
