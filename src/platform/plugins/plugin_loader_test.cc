/*
 * Runs the loader against a temporary plug-in directory and checks both its answer and whether the
 * module file got mapped. CreateExample goes the way a client does: look up the class, scan the
 * directory when it is not registered, then look it up again. The refusal cases change a mode, an
 * owner or a path and expect the class to stay unregistered, then scan directly to read the reason
 * from the report.
 */
#include "platform/plugins/plugin_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/object/guid.h"
#include "platform/object/unknown.h"
#include "platform/plugins/plugin_directory_for_tests.h"
#include "platform/plugins/trusted_directory.h"

namespace ctxmgr::plugins {
namespace {

// The example module's class (examples/ctx_info_plugin/example_ctx_info.types).
constexpr CLSID kExampleClass = {
    0x6F813EDA, 0xD49F, 0x457F, {0x87, 0xE5, 0x4C, 0xF8, 0x5C, 0xCC, 0x20, 0x7C}};

// Only the result code matters here, so the object is released at once; its module stays mapped
// because the loader keeps the handle open.
HRESULT CreateExample() {
  IUnknown* object = nullptr;
  const HRESULT created =
      CreatePlugInObject(kExampleClass, IUnknown::kIid, reinterpret_cast<void**>(&object));
  if (object != nullptr) object->Release();
  return created;
}

// Each case runs in a process of its own (one CTest entry per case), so a module that one case
// loads is never loaded already in another.
TEST(PlugInLoaderTest, AModuleOfTheTrustedDirectoryIsLoadedOnceWhenItsClassIsAskedFor) {
  const PlugInDirectoryForTests directory;
  EXPECT_FALSE(IsMapped(directory.ModulePath()));
  EXPECT_EQ(CreateExample(), S_OK);
  EXPECT_TRUE(IsMapped(directory.ModulePath()));
  EXPECT_EQ(CreateExample(), S_OK);
  // A module that is already loaded goes into neither list, so a repeated scan reports nothing.
  const ScanReport again = LoadTrustedPlugInModules();
  EXPECT_TRUE(again.loaded.empty());
  EXPECT_TRUE(again.refused.empty());
}

struct Planted {
  const char* what;
  unsigned directory_mode;
  unsigned module_mode;
  bool link;  // the module is a symlink to the real file, kept outside the directory
};

class PlugInRefusalTest : public ::testing::TestWithParam<Planted> {};

TEST_P(PlugInRefusalTest, IsNeverLoaded) {
  const Planted planted = GetParam();
  const PlugInDirectoryForTests directory("real.so", planted.module_mode);
  std::string module = directory.ModulePath();
  // The copy is removed so that the link is the only way to the class; the file to look for in the
  // maps is then the link's target.
  if (planted.link) {
    ASSERT_EQ(
        ::symlink(ExamplePlugInModulePath().c_str(), (directory.path() + "/linked.so").c_str()), 0);
    ASSERT_EQ(::unlink(module.c_str()), 0);
    module = ExamplePlugInModulePath();
  }
  ASSERT_EQ(::chmod(directory.path().c_str(), planted.directory_mode), 0);
  EXPECT_EQ(CreateExample(), REGDB_E_CLASSNOTREG);
  const ScanReport report = LoadTrustedPlugInModules();
  EXPECT_TRUE(report.loaded.empty());
  // A loose directory stops the scan before any entry is read and sets directory_problem, while a
  // loose module or a link ends up in refused.
  EXPECT_FALSE(report.directory_problem.empty() && report.refused.empty());
  EXPECT_FALSE(IsMapped(module));
  ::chmod(directory.path().c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(
    Planted, PlugInRefusalTest,
    ::testing::Values(Planted{"directory writable by others", 0757, 0755, false},
                      Planted{"directory writable by the group", 0775, 0755, false},
                      Planted{"module writable by others", 0755, 0757, false},
                      Planted{"module writable by the group", 0755, 0775, false},
                      Planted{"module reached through a symlink", 0755, 0755, true}),
    [](const ::testing::TestParamInfo<Planted>& param) {
      std::string name;
      // Test names may hold only letters, digits and underscores: "module writable by others"
      // becomes module_writable_by_others.
      for (const char c : std::string(param.param.what)) name += std::isalnum(c) != 0 ? c : '_';
      return name;
    });

// Another user's module, or another user's directory, is refused even with safe modes: that
// user could change it.
TEST(PlugInLoaderTest, FilesOfAnotherUserAreNeverLoaded) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  constexpr uid_t kNobody = 65534;
  {
    const PlugInDirectoryForTests directory;
    ASSERT_EQ(::chown(directory.ModulePath().c_str(), kNobody, kNobody), 0);
    const ScanReport report = LoadTrustedPlugInModules();
    EXPECT_TRUE(report.loaded.empty());
    ASSERT_EQ(report.refused.size(), 1u);
    // The owner's ID in the text shows that the ownership check, and not some other one, turned
    // the module away.
    EXPECT_NE(report.refused[0].find("65534"), std::string::npos);
    EXPECT_FALSE(IsMapped(directory.ModulePath()));
  }
  // Now the module's owner is acceptable and the directory's is not, so the scan ends before it
  // reaches the module.
  const PlugInDirectoryForTests directory;
  ASSERT_EQ(::chown(directory.path().c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(CreateExample(), REGDB_E_CLASSNOTREG);
  EXPECT_NE(LoadTrustedPlugInModules().directory_problem.find("65534"), std::string::npos);
  EXPECT_FALSE(IsMapped(directory.ModulePath()));
}

TEST(PlugInLoaderTest, TheDirectoryComesFromTheEnvironmentOrTheDefault) {
  test_support::ScopedEnvironment environment;
  environment.Unset(kPlugInDirectoryVariable);
  EXPECT_EQ(TrustedPlugInDirectory(), kDefaultPlugInDirectory);
  environment.Set(kPlugInDirectoryVariable, "relative/plugins");
  EXPECT_EQ(TrustedPlugInDirectory(), "relative/plugins");
  // Refused for its first character, before anything is opened.
  const ScanReport report = LoadTrustedPlugInModules();
  EXPECT_NE(report.directory_problem.find("absolute"), std::string::npos);
  environment.Set(kPlugInDirectoryVariable, "/nonexistent/ctxmgr-plugins");
  EXPECT_FALSE(LoadTrustedPlugInModules().directory_problem.empty());
  EXPECT_EQ(CreateExample(), REGDB_E_CLASSNOTREG);
}

// A file that is no module (no entry point) is refused after it is opened and checked, and what
// does not end in ".so" is not looked at.
TEST(PlugInLoaderTest, FilesThatAreNoModulesAreRefusedOrPassedOver) {
  const PlugInDirectoryForTests directory;
  // The test program itself is a regular file with an acceptable owner and mode, so it gets past
  // the descriptor checks and fails at a later step.
  std::filesystem::copy_file("/proc/self/exe", directory.path() + "/program.so");
  ::chmod((directory.path() + "/program.so").c_str(), 0755);
  // A directory can be opened for reading like a file, but it fails the regular-file check and so
  // counts as refused.
  std::filesystem::create_directory(directory.path() + "/folder.so");
  ::chmod((directory.path() + "/folder.so").c_str(), 0755);
  { std::ofstream(directory.path() + "/notes.txt") << "not a module\n"; }
  const ScanReport report = LoadTrustedPlugInModules();
  // Refused entries do not stop the scan, so the example module loads whatever order the directory
  // is read in.
  EXPECT_EQ(report.loaded, std::vector<std::string>{"example_ctx_info.so"});
  EXPECT_EQ(report.refused.size(), 2u);  // program.so and folder.so
}

}  // namespace
}  // namespace ctxmgr::plugins
