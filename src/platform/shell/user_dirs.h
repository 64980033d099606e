// The user's named directories (Pictures, Documents, ...) as the desktop's user-dirs.dirs file
// records them. The file is the user's own and may hold anything: it is parsed leniently, a line
// that does not fit is skipped, and a directory the file does not name gets its usual default.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ctxmgr::shell {

// Names are the middle of the file's keys: "PICTURES" for XDG_PICTURES_DIR.
using UserDirs = std::map<std::string, std::string, std::less<>>;

// Parses the text of a user-dirs.dirs file. "$HOME" at the start of a value stands for `home`;
// values must be absolute or home-relative. A later line for the same name replaces an earlier one.
UserDirs ParseUserDirs(std::string_view text, std::string_view home);

// The usual directory for `name` when the file does not name one: home + "/Desktop" for
// "DESKTOP", ... ; home itself for a name without a usual directory.
std::string DefaultUserDirectory(std::string_view name, std::string_view home);

// The directory for `name`, read from ${XDG_CONFIG_HOME:-~/.config}/user-dirs.dirs at every call
// (the user may edit it at any time), else its default. Empty when there is no home directory.
std::string UserDirectory(std::string_view name);

}  // namespace ctxmgr::shell
