/*
 * Checks that whole-file writes and reads keep exact bytes, report the right cause of failure and
 * treat permission bits as promised. The tests work in a temporary folder of their own and count
 * its entries after writing, since a replacement passes through a temporary file that must not
 * remain. Some cases depend on the user: root is not stopped by folder permissions, so the refused
 * write is tried only for others.
 */
#include "platform/files/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/base/system_error.h"
#include "platform/files/file_error.h"
#include "platform/test_support/temporary_directory.h"

namespace ctxmgr::files {
namespace {

class WholeFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return directory_.Path(name); }
  // Counts entries of any name, so a leftover temporary file shows without the test knowing what
  // it is called.
  std::size_t EntriesInFolder() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(directory_.path()))
      ++count;
    return count;
  }

  test_support::TemporaryDirectory directory_{"ctxmgr-files"};
};

TEST_F(WholeFileTest, WritesThenReadsBackExactBytes) {
  // The explicit length of 12 keeps the NUL in the middle; built from the literal alone, the
  // string would end after "nul".
  const std::string contents[] = {"", "one line\n", std::string("nul\0inside\r\n", 12),
                                  std::string(200000, 'x')};
  for (const auto& content : contents) {
    ASSERT_TRUE(WriteWholeFileAtomically(Path("f"), content).ok());
    const Result<std::string> read = ReadWholeFile(Path("f"));
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(*read, content);
  }
  EXPECT_EQ(EntriesInFolder(), 1u) << "no temporary file is left behind";
}

TEST_F(WholeFileTest, ReadErrorsNameTheCause) {
  std::filesystem::create_directory(Path("dir"));
  ASSERT_TRUE(WriteWholeFileAtomically(Path("big"), std::string(100, 'b')).ok());
  // Two links that name each other never reach a file, so opening either one fails with ELOOP.
  ASSERT_EQ(::symlink("loop-b", Path("loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", Path("loop-b").c_str()), 0);
  struct Case {
    std::string path;
    std::size_t max;
    int error;
    std::string why;  // after "PATH: "
  } cases[] = {
      {Path("missing"), kDefaultMaxFileBytes, ENOENT, std::strerror(ENOENT)},
      {Path("dir"), kDefaultMaxFileBytes, EISDIR, std::strerror(EISDIR)},
      {Path("loop-a"), kDefaultMaxFileBytes, ELOOP, std::strerror(ELOOP)},
      {Path("big"), 99, EFBIG, "is larger than 99 bytes, the most that is read"},
      {Path("big"), 100, 0, ""},
  };
  for (const auto& c : cases) {
    const Result<std::string> read = ReadWholeFile(c.path, c.max);
    // The last row, a file of exactly 100 bytes read with a limit of 100, has error 0 and so
    // expects the code for success.
    EXPECT_EQ(SystemErrorOf(read), SystemErrorFromErrno(c.error, FileAccess::kRead))
        << c.path << " " << c.max;
    if (c.error != 0) {
      EXPECT_EQ(read.message(), c.path + ": " + c.why);
    }
  }
}

TEST_F(WholeFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  ASSERT_TRUE(WriteWholeFileAtomically(Path("keep"), "old").ok());
  const Result<> no_folder = WriteWholeFileAtomically(Path("nofolder/f"), "x");
  EXPECT_EQ(SystemErrorOf(no_folder), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(no_folder.message(), Path("nofolder/f") + ": " + std::strerror(ENOENT));
  // A trailing slash lets the name mean only a folder, so the write must fail and leave "keep" as
  // it is.
  EXPECT_EQ(SystemErrorOf(WriteWholeFileAtomically(Path("keep/"), "x")),
            SystemErrorFromErrno(EISDIR, FileAccess::kWrite));
  if (::geteuid() != 0) {  // root writes anywhere
    // Replacing a file by rename needs write permission on its folder, not on the file, so the
    // folder is what gets locked.
    ASSERT_EQ(::chmod(directory_.path().c_str(), 0500), 0);
    const Result<> refused = WriteWholeFileAtomically(Path("keep"), "new");
    EXPECT_EQ(refused.code(), E_ACCESSDENIED);
    EXPECT_EQ(refused.message(), Path("keep") + ": " + std::strerror(EACCES));
    // Write permission must come back, or the folder's entries could not be removed afterwards.
    ASSERT_EQ(::chmod(directory_.path().c_str(), 0700), 0);
  } else {
    std::printf("root writes anywhere: the refused write is not tried\n");
  }
  EXPECT_EQ(ReadWholeFile(Path("keep")).value_or(""), "old");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(WholeFileTest, KeepsTheModeOfAnExistingFile) {
  ASSERT_TRUE(WriteWholeFileAtomically(Path("m"), "a", 0600).ok());
  struct stat info {};
  ASSERT_EQ(::stat(Path("m").c_str(), &info), 0);
  // 0600 has no bits for group or others, so this holds under whatever umask the test runs.
  EXPECT_EQ(info.st_mode & 0077, 0u);
  ASSERT_EQ(::chmod(Path("m").c_str(), 0640), 0);
  // Asks for 0600 again, but the file now has 0640, and that is the mode that must survive.
  ASSERT_TRUE(WriteWholeFileAtomically(Path("m"), "b", 0600).ok());
  ASSERT_EQ(::stat(Path("m").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(WholeFileTest, ANewFileGetsTheModeLessTheUmask) {
  // The umask's bits are cleared from the mode: 0666 under 027 gives 0640, and 0600 under 022
  // stays 0600 as it has none of them.
  struct Case {
    mode_t umask;
    unsigned mode;
    unsigned expected;
  } cases[] = {{027, 0666, 0640}, {077, 0644, 0600}, {0, 0604, 0604}, {022, 0600, 0600}};
  for (const auto& c : cases) {
    // The umask belongs to the whole process, so it is put back right after the write, before an
    // ASSERT can leave the test.
    const mode_t previous = ::umask(c.umask);
    // Each case needs a name not used before, since an existing file would keep its old mode. The
    // numbers appear in decimal: 027 and 0666 give "new23-438".
    const std::string path = Path("new" + std::to_string(c.umask) + "-" + std::to_string(c.mode));
    const Result<> written = WriteWholeFileAtomically(path, "a", c.mode);
    ::umask(previous);
    ASSERT_TRUE(written.ok()) << written.message();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected) << std::oct << c.umask << " " << c.mode;
  }
}

}  // namespace
}  // namespace ctxmgr::files
