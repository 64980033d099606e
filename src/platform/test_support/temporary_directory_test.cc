/*
 * Checks how a TemporaryDirectory is named, its access mode and its removal, using real
 * directories on disk.
 */
#include "platform/test_support/temporary_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace ctxmgr::test_support {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryDirectoryTest, IsNewAndEmptyAndOnlyTheOwners) {
  const TemporaryDirectory first("ctxmgr-check");
  const TemporaryDirectory second("ctxmgr-check");
  EXPECT_NE(first.path(), second.path());
  EXPECT_EQ(fs::path(first.path()).filename().string().rfind("ctxmgr-check-", 0), 0u);
  EXPECT_TRUE(fs::is_empty(first.path()));
  struct stat status {};
  ASSERT_EQ(::stat(first.path().c_str(), &status), 0);
  // The mask leaves only the permission bits, as st_mode also holds the file type.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // Path only joins texts; neither "a" nor "a/b" exists here.
  EXPECT_EQ(first.Path("a/b"), first.path() + "/a/b");
}

TEST(TemporaryDirectoryTest, RemovesItsWholeTreeButNothingALinkPointsAt) {
  const TemporaryDirectory outside;
  std::ofstream(outside.Path("kept")) << "x";
  // Declared before the inner scope, so that the name can still be looked up once the directory
  // object is gone.
  std::string path;
  {
    const TemporaryDirectory directory;
    path = directory.path();
    fs::create_directories(directory.Path("locked/inner"));
    std::ofstream(directory.Path("locked/inner/file")) << "x";
    // Removal has to delete the link itself and not follow it into `outside`, whose file is
    // checked at the end.
    fs::create_directory_symlink(outside.path(), directory.Path("link"));
    // A test may take away its own rights on what it made; the tree still goes.
    ::chmod(directory.Path("locked/inner").c_str(), 0500);
    ::chmod(directory.Path("locked").c_str(), 0);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(outside.Path("kept")));
}

}  // namespace
}  // namespace ctxmgr::test_support
