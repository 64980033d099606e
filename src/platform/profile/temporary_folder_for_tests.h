// A temporary directory for one test of the profile functions or of the layers above them, with
// the whole text of a file in it written or read in one call, for comparing what a write left.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "platform/test_support/temporary_directory.h"

namespace ctxmgr::profile {

class TemporaryFolder {
 public:
  TemporaryFolder() : directory_("ctxmgr-profile") {}

  std::string File(const std::string& name) const { return directory_.Path(name); }
  const std::string& path() const { return directory_.path(); }

  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(File(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  test_support::TemporaryDirectory directory_;
};

}  // namespace ctxmgr::profile
