// For tests: a trusted plug-in directory of the test's own (a temporary directory of this user,
// 0755) holding a copy of the example plug-in module, named by CTXMGR_PLUGIN_DIR while the
// object lives. Tests loosen its modes or plant links in it to see what the loader refuses.
#pragma once

#include <string>

#include "platform/test_support/scoped_environment.h"
#include "platform/test_support/temporary_directory.h"

namespace ctxmgr::plugins {

// The example plug-in module as the build made it.
std::string ExamplePlugInModulePath();

class PlugInDirectoryForTests {
 public:
  // Copies the example module in as `module_name` with `module_mode`.
  explicit PlugInDirectoryForTests(const std::string& module_name = "example_ctx_info.so",
                                   unsigned module_mode = 0755);

  const std::string& path() const { return directory_.path(); }
  std::string ModulePath() const { return path() + "/" + module_name_; }

 private:
  test_support::TemporaryDirectory directory_;
  test_support::ScopedEnvironment environment_;
  std::string module_name_;
};

// True when the module file `path` is mapped into this process.
bool IsMapped(const std::string& path);

}  // namespace ctxmgr::plugins
