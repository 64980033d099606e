// Where plug-in modules may come from, and the checks a module passes before it is loaded.
//
// The trusted plug-in directory is CTXMGR_PLUGIN_DIR when that is set (tests, and a private
// installation), else /usr/lib/ctxmgr/plugins. Code is loaded from it only when
//   - the directory itself is no symlink, is owned by root or by the process's effective user,
//     and is writable by nobody else (no group or other write bit);
//   - the module is a regular file of that directory reached without a symlink, owned by root or
//     by the effective user, and writable by nobody else.
// Every check runs on an open descriptor, and the loader loads through that descriptor, so the
// file checked is the file loaded. A module that fails a check is refused and never opened by
// the dynamic loader.
#pragma once

#include <string>

namespace ctxmgr::plugins {

inline constexpr char kPlugInDirectoryVariable[] = "CTXMGR_PLUGIN_DIR";
inline constexpr char kDefaultPlugInDirectory[] = "/usr/lib/ctxmgr/plugins";

std::string TrustedPlugInDirectory();

// Why the file behind `fd` may not serve as the plug-in directory (`directory`) or as a module;
// empty when it may.
std::string TrustProblem(int fd, bool directory);

// Opens `path` as the plug-in directory: an absolute path, no symlink, passing TrustProblem.
// The descriptor (the caller closes it), or -1 with `*problem` saying why ("PATH: why").
int OpenTrustedPlugInDirectory(const std::string& path, std::string* problem);

}  // namespace ctxmgr::plugins
