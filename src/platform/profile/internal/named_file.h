// The rule for a file that a caller names and the system replaces: a symlink is followed and its
// final target is the file replaced (the link itself stays), and a target that exists but is not
// a regular file (a directory, FIFO, socket or device) is refused. A profile write replaces the
// file by renaming a new one over it, so it must name the target itself, never the link.
#pragma once

#include <string>
#include <string_view>

namespace ctxmgr::profile {

struct NamedFileTarget {
  int error = 0;     // 0, or the errno of what failed; EACCES for a target that is not a file
  std::string path;  // the file to replace; it may not exist yet
};

NamedFileTarget ResolveNamedFileTarget(const std::string& path);

// "\" and "/" both separate the components of a profile file name; ".\" becomes "./".
std::string NormalizeProfilePath(std::string_view name);

}  // namespace ctxmgr::profile
