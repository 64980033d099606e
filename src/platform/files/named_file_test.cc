/*
 * Checks named-file writes and reads against real files: symbolic links are followed to what they
 * name, anything but a regular file is refused, and a read keeps to its byte limit. The fixture
 * gives a test its own temporary folder; the test fills it through the fixture's helpers and plain
 * system calls, then runs WriteNamedFile or ReadNamedFile on paths inside it. Results are judged
 * by content, error code and message, and by lstat, which tells a link from the file behind it.
 */
#include "platform/files/named_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/base/system_error.h"
#include "platform/files/descriptor.h"
#include "platform/files/file_error.h"
#include "platform/files/whole_file.h"
#include "platform/test_support/temporary_directory.h"

namespace ctxmgr::files {
namespace {

class NamedFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // A failed ASSERT leaves only this helper; the calling test records the failure and goes on.
  void Make(const std::string& name, const std::string& content) const {
    ASSERT_TRUE(WriteWholeFileAtomically(Path(name), content).ok());
  }
  // A failed read gives the same "" as an empty file, so the tests compare with text that is not
  // empty.
  std::string Content(const std::string& name) const {
    return ReadWholeFile(Path(name)).value_or("");
  }
  // Uses lstat so that a link reports S_IFLNK rather than the type of its target. 0 means that
  // nothing could be examined at that name.
  mode_t TypeOf(const std::string& name) const {
    struct stat info {};
    return ::lstat(Path(name).c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
  }
  // The node types other than regular files that the test can make here: a FIFO, a socket, a
  // directory, and as root a character device (the numbers of /dev/null).
  std::vector<std::string> MakeSpecialFiles() const {
    std::vector<std::string> names = {"fifo", "socket", "directory"};
    EXPECT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // bind makes a node in the folder, and that node stays after the socket is closed.
    const std::string socket_path = Path("socket");
    EXPECT_LT(socket_path.size(), sizeof address.sun_path);
    // One byte is held back for the terminating NUL, which is already there because the address
    // starts zeroed.
    socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::mkdir(Path("directory").c_str(), 0700), 0);
    if (::geteuid() == 0) {
      EXPECT_EQ(::mknod(Path("device").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
      names.push_back("device");
    } else {
      std::printf("not root: no device node is made, the device case is skipped\n");
    }
    return names;
  }

  test_support::TemporaryDirectory directory_{"ctxmgr-named"};
  // Declared after directory_ because members are initialised in that order and this one reads
  // directory_.
  const std::string folder_ = directory_.path();
};

TEST_F(NamedFileTest, ALinkIsFollowedAndTheFileItNamesReplacedWhileTheLinkStays) {
  Make("target", "old");
  ASSERT_EQ(::chmod(Path("target").c_str(), 0640), 0);
  // A relative target is resolved from the link's own folder, not from the working directory.
  ASSERT_EQ(::symlink("target", Path("link").c_str()), 0);
  ASSERT_EQ(::symlink(Path("link").c_str(), Path("chain").c_str()), 0);  // absolute, to a link
  ASSERT_EQ(::symlink("missing", Path("dangling").c_str()), 0);
  struct Case {
    std::string name;
    std::string replaced;  // the file that gets the content
  } cases[] = {{"link", "target"}, {"chain", "target"}, {"dangling", "missing"}, {"new", "new"}};
  for (const auto& c : cases) {
    // The text differs in each case, so "chain" cannot pass on what "link" wrote to the same
    // target.
    const std::string content = "through " + c.name;
    EXPECT_TRUE(WriteNamedFile(Path(c.name), content).ok()) << c.name;
    EXPECT_EQ(Content(c.replaced), content) << c.name;
    if (c.name != c.replaced) {
      EXPECT_EQ(TypeOf(c.name), S_IFLNK) << c.name << " is still a link";
    }
  }
  struct stat info {};
  ASSERT_EQ(::stat(Path("target").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "the replaced file keeps its mode";
  // The six are target, link, chain, dangling, and the two files that the writes made: missing and
  // new.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 6)
      << "no temporary file is left";
}

TEST_F(NamedFileTest, AFileThatIsNotRegularIsNeverReplacedOrRead) {
  const auto names = MakeSpecialFiles();
  ASSERT_EQ(::symlink("fifo", Path("link-to-fifo").c_str()), 0);
  std::vector<std::string> targets = names;
  targets.push_back("link-to-fifo");
  ::alarm(20);  // a read that blocked on the FIFO would end the test here
  for (const auto& name : targets) {
    // Taken before the write, so that the comparison below shows whether the node was replaced.
    const mode_t type = TypeOf(name);
    const Result<> written = WriteNamedFile(Path(name), "x");
    EXPECT_EQ(written.code(), E_INVALIDARG) << name << ": " << written.message();
    // The message begins with the path the caller gave: for link-to-fifo that is the link, not the
    // FIFO behind it.
    EXPECT_TRUE(written.message().starts_with(Path(name) + ": is ")) << written.message();
    EXPECT_NE(written.message().find(", not a regular file"), std::string::npos)
        << written.message();
    EXPECT_EQ(TypeOf(name), type) << name << " is left as it was";
    const Result<std::string> read = ReadNamedFile(Path(name), 1024);
    EXPECT_EQ(read.code(), E_INVALIDARG) << name << ": " << read.message();
  }
  ::alarm(0);
  EXPECT_EQ(TypeOf("link-to-fifo"), S_IFLNK);
  EXPECT_TRUE(std::filesystem::is_empty(Path("directory")));
}

TEST_F(NamedFileTest, ReadsARegularFileThroughALinkWithinTheLimit) {
  Make("data", "0123456789");
  ASSERT_EQ(::symlink("data", Path("link").c_str()), 0);
  // The limit is inclusive: ten bytes pass with a limit of 10 and are refused below with a limit
  // of 9.
  const Result<std::string> through_link = ReadNamedFile(Path("link"), 10);
  ASSERT_TRUE(through_link.ok()) << through_link.message();
  EXPECT_EQ(*through_link, "0123456789");
  const Result<std::string> too_big = ReadNamedFile(Path("data"), 9);
  EXPECT_EQ(SystemErrorOf(too_big), ERROR_FILE_TOO_LARGE);
  EXPECT_EQ(too_big.message(), Path("data") + ": is larger than 9 bytes, the most that is read");
  EXPECT_EQ(SystemErrorOf(ReadNamedFile(Path("missing"), 10)), ERROR_FILE_NOT_FOUND);
  // A missing folder has its own code. A missing last name is no error for a write: the dangling
  // and new cases above create the file.
  EXPECT_EQ(SystemErrorOf(WriteNamedFile(Path("nofolder/f"), "x")), ERROR_PATH_NOT_FOUND);
}

}  // namespace
}  // namespace ctxmgr::files
