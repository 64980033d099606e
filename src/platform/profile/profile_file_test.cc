// The files a caller may name that are not plain INI files: FIFOs, devices, symlinks, a file
// too large to read, a file the caller may not write. Each read gives the default without
// blocking, and each refused write leaves what was there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files/whole_file.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_error.h"
#include "platform/profile/temporary_folder_for_tests.h"

namespace ctxmgr::profile {
namespace {

// Gives "default" when the read is refused, which none of these files holds as a value.
// LastError() afterwards is the code of this read.
std::string ReadValue(const std::string& file) {
  char buffer[32];
  GetPrivateProfileStringA("S", "k", "default", buffer, sizeof buffer, file.c_str());
  return buffer;
}

TEST(ProfileFile, AFifoIsRefusedWithoutBlocking) {
  TemporaryFolder folder;
  const std::string fifo = folder.File("fifo.ini");
  // Nobody has the other end open, so a plain blocking open for reading would hang the test here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadValue(fifo), "default");
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", fifo.c_str()));
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  struct stat info {};
  // lstat looks at the name itself: a write that renamed a new file over the FIFO would show up as
  // a regular file.
  ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(ProfileFile, ADeviceIsRefused) {
  // This device never reaches an end, so reading it as a whole file would not finish.
  EXPECT_EQ(ReadValue("/dev/zero"), "default");
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "/dev/null"));
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  struct stat info {};
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  // Still the character device: run as root, a replacing rename could have put a regular file in
  // its place.
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(ProfileFile, AFolderIsRefused) {
  TemporaryFolder folder;
  EXPECT_EQ(ReadValue(folder.path()), "default");
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", folder.path().c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path()));
}

TEST(ProfileFile, ASymlinkIsFollowedAndItsTargetReplaced) {
  TemporaryFolder folder;
  std::filesystem::create_directory(folder.File("real"));
  folder.Write("real/f.ini", "[S]\nk=old\n");
  // The target is relative, so it counts from the folder of the link and not from the current
  // directory of the test.
  std::filesystem::create_symlink("real/f.ini", folder.File("link.ini"));
  const std::string link = folder.File("link.ini");
  EXPECT_EQ(ReadValue(link), "old");
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "new", link.c_str()));
  // The replacing rename has to happen at the target's name; done at the link's name it would turn
  // the link into a regular file and leave real/f.ini old.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(folder.Read("real/f.ini"), "[S]\nk=new\n");
  // A dangling link names the file to create.
  std::filesystem::create_symlink("real/made.ini", folder.File("dangling.ini"));
  // The folder "real" exists and only made.ini is missing, so the write creates the file where the
  // link points.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", folder.File("dangling.ini").c_str()));
  EXPECT_EQ(folder.Read("real/made.ini"), "[S]\nk=v\n");
  // A loop is refused.
  std::filesystem::create_symlink("loop2.ini", folder.File("loop1.ini"));
  // Each link names the other, so following them never reaches a file.
  std::filesystem::create_symlink("loop1.ini", folder.File("loop2.ini"));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", folder.File("loop1.ini").c_str()));
  EXPECT_EQ(LastError(), kErrorCantResolveFilename);
}

TEST(ProfileFile, AFileBeyondTheSizeBoundIsNeitherReadNorReplaced) {
  TemporaryFolder folder;
  const std::string file = folder.File("big.ini");
  folder.Write("big.ini", "[S]\nk=v\n");
  // Extends the file with a hole to one byte more than the bound. The key at its start stays
  // intact, so only the size can be the reason for the refusals below.
  ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(files::kDefaultMaxFileBytes) + 1), 0);
  EXPECT_EQ(ReadValue(file), "default");
  EXPECT_EQ(LastError(), kErrorFileTooLarge);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "w", file.c_str()));
  EXPECT_EQ(LastError(), kErrorFileTooLarge);
  // A write that had parsed and replaced the file would have changed this size.
  EXPECT_EQ(std::filesystem::file_size(file), files::kDefaultMaxFileBytes + 1);
}

TEST(ProfileFile, AFileTheCallerMayNotWriteStaysAsItWas) {
  TemporaryFolder folder;
  const std::string file = folder.File("f.ini");
  folder.Write("f.ini", "[S]\nk=old\n");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  // The folder is writable, so only the file's own mode stops the replacing rename; as root the
  // check runs in a child that becomes nobody.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
  // Giving up root cannot be undone, so it happens in a child and the test process keeps its
  // rights. A failed expectation in the child would not reach the parent's results, so each check
  // has its own exit status: 2, for example, means the forbidden write was reported as done.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid the process may no longer change it. Every exit
    // is _exit, which runs no destructors, so the child's copy of `folder` does not clean up what
    // the parent still needs.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    if (ReadValue(file) != "old") ::_exit(1);
    if (WritePrivateProfileStringA("S", "k", "new", file.c_str())) ::_exit(2);
    if (LastError() != kErrorAccessDenied) ::_exit(3);
    // Beside it, where the child may write, the same write succeeds.
    if (!WritePrivateProfileStringA("S", "k", "new", (file + ".other").c_str())) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status to compare.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(folder.Read("f.ini"), "[S]\nk=old\n");
}

TEST(ProfileFile, AFileNameIsCheckedBeforeUse) {
  TemporaryFolder folder;
  folder.Write("real.ini", "[S]\nk=v\n");
  std::filesystem::create_symlink("real.ini", folder.File("link.ini"));
  std::filesystem::create_symlink("missing.ini", folder.File("dangling.ini"));
  // A link to itself, the shortest loop.
  std::filesystem::create_symlink("loop.ini", folder.File("loop.ini"));
  ASSERT_EQ(::mkfifo(folder.File("fifo.ini").c_str(), 0600), 0);
  // The code expected for each use of a name. Reading and writing differ only where no file is
  // there: new.ini and the target of dangling.ini can be created, so writing gives kErrorSuccess,
  // while no/such/folder.ini lacks its folder and gives kErrorPathNotFound.
  const struct {
    std::string name;
    DWORD reading, writing;
  } kCases[] = {
      {folder.File("real.ini"), kErrorSuccess, kErrorSuccess},
      {folder.File("link.ini"), kErrorSuccess, kErrorSuccess},
      {folder.File("dangling.ini"), kErrorFileNotFound, kErrorSuccess},
      {folder.File("new.ini"), kErrorFileNotFound, kErrorSuccess},
      {folder.File("no/such/folder.ini"), kErrorFileNotFound, kErrorPathNotFound},
      {folder.File("fifo.ini"), kErrorAccessDenied, kErrorAccessDenied},
      {folder.path(), kErrorAccessDenied, kErrorAccessDenied},
      {"/dev/null", kErrorAccessDenied, kErrorAccessDenied},
      {folder.File("loop.ini"), kErrorCantResolveFilename, kErrorCantResolveFilename},
  };
  for (const auto& c : kCases) {
    // Names the case in a failure message, since all cases share the two expectations below.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProfileFileProblem(c.name, false), c.reading);
    EXPECT_EQ(ProfileFileProblem(c.name, true), c.writing);
  }
}

}  // namespace
}  // namespace ctxmgr::profile
