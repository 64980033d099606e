// Small path helpers of the shell layer: paths are kept without trailing slashes (the root "/"
// excepted) and joined with exactly one slash.
#pragma once

#include <string>
#include <string_view>

namespace ctxmgr::shell {

inline std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

inline std::string JoinPath(std::string_view directory, std::string_view relative) {
  while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  std::string joined(directory);
  joined += '/';
  joined += relative;
  return joined;
}

}  // namespace ctxmgr::shell
