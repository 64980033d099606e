// The per-user base directories of the desktop's base-directory rules: each from its
// environment variable when that holds an absolute path (a relative one is ignored, as the rules
// say), else its default below the home directory. Empty when there is no home directory.
#pragma once

#include <string>

namespace ctxmgr::shell {

std::string ConfigHome();  // $XDG_CONFIG_HOME, else ~/.config
std::string DataHome();    // $XDG_DATA_HOME, else ~/.local/share
std::string CacheHome();   // $XDG_CACHE_HOME, else ~/.cache
std::string StateHome();   // $XDG_STATE_HOME, else ~/.local/state

}  // namespace ctxmgr::shell
