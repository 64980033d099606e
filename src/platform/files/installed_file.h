// Files that the system installs into a root of the file system (the service's deployment files):
// whether one is there, its folders made, and its removal. A failure is the file rule's
// (file_error.h), naming the folder or file that failed.
#pragma once

#include <string>

#include "platform/base/result.h"

namespace ctxmgr::files {

// True when `path` names anything (followed links included).
bool PathExists(const std::string& path);

// Makes `directory` and every missing parent with `mode` (less the umask); an existing
// directory is no error.
Result<> MakeDirectories(const std::string& directory, unsigned mode = 0755);

// Removes the file `path`; a file that is not there is no error.
Result<> RemoveFile(const std::string& path);

// The absolute path of the running program, or empty when it cannot be read.
std::string CurrentProgramPath();

}  // namespace ctxmgr::files
