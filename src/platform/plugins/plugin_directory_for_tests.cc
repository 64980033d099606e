/*
 * Sets up the plug-in directory a test works on and answers whether a module file is mapped into
 * the process.
 */
#include "platform/plugins/plugin_directory_for_tests.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/plugins/trusted_directory.h"

namespace ctxmgr::plugins {

std::string ExamplePlugInModulePath() { return CTXMGR_EXAMPLE_PLUGIN_MODULE; }

PlugInDirectoryForTests::PlugInDirectoryForTests(const std::string& module_name,
                                                 unsigned module_mode)
    : directory_("plugins"), module_name_(module_name) {
  EXPECT_EQ(::chmod(path().c_str(), 0755), 0);
  std::filesystem::copy_file(ExamplePlugInModulePath(), ModulePath());
  // Set explicitly, so the mode is the one asked for, whatever the copied file had.
  EXPECT_EQ(::chmod(ModulePath().c_str(), module_mode), 0);
  environment_.Set(kPlugInDirectoryVariable, path());
}

bool IsMapped(const std::string& path) {
  // The maps show resolved paths at the end of the line, so the path is resolved first and
  // compared with the line's tail.
  const std::string real = std::filesystem::weakly_canonical(path).string();
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.size() >= real.size() &&
        line.compare(line.size() - real.size(), real.size(), real) == 0)
      return true;
  }
  return false;
}

}  // namespace ctxmgr::plugins
