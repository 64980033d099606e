// A fresh, empty home directory for one test: $HOME points at it and the base-directory
// variables are unset, so nothing a test does reaches the real user's folders. When it ends the
// directory is removed and every variable it changed gets back its value from before.
#pragma once

#include <string>
#include <string_view>

#include "platform/test_support/scoped_environment.h"
#include "platform/test_support/temporary_directory.h"

namespace ctxmgr::shell {

class TemporaryHome {
 public:
  explicit TemporaryHome(std::string_view prefix = "ctxmgr-home");
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::string& path() const { return directory_.path(); }
  // Writes ~/.config/user-dirs.dirs with `text`.
  void WriteUserDirs(const std::string& text) const;
  // Sets or unsets a variable until the home ends.
  void Set(const std::string& name, const std::string& value) { environment_.Set(name, value); }
  void Unset(const std::string& name) { environment_.Unset(name); }

 private:
  test_support::TemporaryDirectory directory_;
  // Declared after the directory, so that the variables are restored before it goes.
  test_support::ScopedEnvironment environment_;
};

}  // namespace ctxmgr::shell
