// Where the trusted plug-in modules are installed: the one directory from which context
// information plug-ins are loaded, so it must belong to root and be writable by no one else.
#pragma once

namespace ctxmgr::cli {

inline constexpr const char* kPluginDirectory = "/usr/lib/ctxmgr/plugins";

}  // namespace ctxmgr::cli
