#include "platform/files/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/test_support/temporary_directory.h"

namespace ctxmgr::files {
namespace {

class WholeFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return directory_.Path(name); }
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
  const std::string contents[] = {"", "one line\n", std::string("nul\0inside\r\n", 12),
                                  std::string(200000, 'x')};
  for (const auto& content : contents) {
    ASSERT_EQ(WriteWholeFileAtomically(Path("f"), content), 0);
    const ReadResult read = ReadWholeFile(Path("f"));
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(read.content, content);
  }
  EXPECT_EQ(EntriesInFolder(), 1u) << "no temporary file is left behind";
}

TEST_F(WholeFileTest, ReadErrorsNameTheCause) {
  std::filesystem::create_directory(Path("dir"));
  ASSERT_EQ(WriteWholeFileAtomically(Path("big"), std::string(100, 'b')), 0);
  struct Case {
    std::string path;
    std::size_t max;
    int error;
  } cases[] = {
      {Path("missing"), kDefaultMaxFileBytes, ENOENT},
      {Path("dir"), kDefaultMaxFileBytes, EISDIR},
      {Path("big"), 99, EFBIG},
      {Path("big"), 100, 0},
  };
  for (const auto& c : cases) {
    const ReadResult read = ReadWholeFile(c.path, c.max);
    EXPECT_EQ(read.error, c.error) << c.path << " " << c.max;
    if (c.error != 0) {
      EXPECT_TRUE(read.content.empty());
    }
  }
}

TEST_F(WholeFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  ASSERT_EQ(WriteWholeFileAtomically(Path("keep"), "old"), 0);
  EXPECT_EQ(WriteWholeFileAtomically(Path("nofolder/f"), "x"), ENOENT);
  EXPECT_EQ(WriteWholeFileAtomically(Path("keep/"), "x"), EISDIR);
  if (::geteuid() != 0) {  // root writes anywhere
    ASSERT_EQ(::chmod(directory_.path().c_str(), 0500), 0);
    EXPECT_EQ(WriteWholeFileAtomically(Path("keep"), "new"), EACCES);
    ASSERT_EQ(::chmod(directory_.path().c_str(), 0700), 0);
  }
  EXPECT_EQ(ReadWholeFile(Path("keep")).content, "old");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(WholeFileTest, KeepsTheModeOfAnExistingFile) {
  ASSERT_EQ(WriteWholeFileAtomically(Path("m"), "a", 0600), 0);
  struct stat info {};
  ASSERT_EQ(::stat(Path("m").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);
  ASSERT_EQ(::chmod(Path("m").c_str(), 0640), 0);
  ASSERT_EQ(WriteWholeFileAtomically(Path("m"), "b", 0600), 0);
  ASSERT_EQ(::stat(Path("m").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(WholeFileTest, ANewFileGetsTheModeLessTheUmask) {
  struct Case {
    mode_t umask;
    unsigned mode;
    unsigned expected;
  } cases[] = {{027, 0666, 0640}, {077, 0644, 0600}, {0, 0604, 0604}, {022, 0600, 0600}};
  for (const auto& c : cases) {
    const mode_t previous = ::umask(c.umask);
    const std::string path = Path("new" + std::to_string(c.umask) + "-" + std::to_string(c.mode));
    const int error = WriteWholeFileAtomically(path, "a", c.mode);
    ::umask(previous);
    ASSERT_EQ(error, 0);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected) << std::oct << c.umask << " " << c.mode;
  }
}

}  // namespace
}  // namespace ctxmgr::files
