// The platform's special folders on this system: each folder number (csidl.h) maps to a user
// directory of the desktop (Pictures, Documents, ...), a per-user base directory (~/.config,
// ~/.local/share, ...) or a machine directory. docs/folders.md lists the table.
#pragma once

#include <optional>
#include <string>

namespace ctxmgr::shell {

// The path of special folder `folder`, a folder number with optional flags in its high byte:
//  - CSIDL_FLAG_CREATE: a missing folder is created (with its missing parents);
//  - CSIDL_FLAG_DONT_VERIFY: the path is given whether the folder exists or not;
//  - neither: a folder that does not exist gives no path.
// No path either for a number without a folder here (the virtual folders included), when the
// user has no home directory, or when creating the folder failed.
std::optional<std::string> SpecialFolderPath(int folder);

}  // namespace ctxmgr::shell
