// A fresh, empty directory for one test, fuzz run or benchmark, made under the system's
// temporary folder and removed with everything in it when the object ends, so that nothing a
// run leaves behind reaches the next one.
#pragma once

#include <string>
#include <string_view>

namespace ctxmgr::test_support {

class TemporaryDirectory {
 public:
  // The directory is named `prefix` and six random characters. Throws std::system_error when
  // it cannot be made.
  explicit TemporaryDirectory(std::string_view prefix = "ctxmgr");
  // Removes the directory's whole tree, also below directories a test made unwritable.
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }
  // `name` inside the directory.
  std::string Path(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace ctxmgr::test_support
