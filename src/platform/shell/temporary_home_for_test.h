// A fresh, empty home directory for one test: $HOME points at it and the base-directory
// variables are unset, so nothing a test does reaches the real user's folders.
#pragma once

#include <string>

namespace ctxmgr::shell {

class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::string& path() const { return path_; }
  // Writes ~/.config/user-dirs.dirs with `text`.
  void WriteUserDirs(const std::string& text) const;

 private:
  std::string path_;
};

}  // namespace ctxmgr::shell
