// Acting as a caller for files: the caller's rights while the scope lives, on this thread alone,
// and the thread's own after. Needs root (to take another user's identity); skipped otherwise.
#include "platform/files/caller_identity.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <string>

#include "platform/files/named_file.h"
#include "platform/files/whole_file.h"
#include "platform/test_support/temporary_directory.h"

namespace ctxmgr::files {
namespace {

class CallerIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::optional<FileIdentity> nobody = IdentityOfUser(65534);
    if (!nobody) GTEST_SKIP() << "no user nobody (65534) on this machine";
    nobody_ = *nobody;
    // Others may enter the directory; the secret in it is root's alone.
    ::chmod(directory_.path().c_str(), 0755);
    ASSERT_TRUE(WriteWholeFileAtomically(secret_, "secret", 0600).ok());
    ::chmod(secret_.c_str(), 0600);
  }

  static int OpenForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
  }

  FileIdentity nobody_;
  test_support::TemporaryDirectory directory_{"ctxmgr-caller"};
  std::string secret_ = directory_.Path("secret");
};

TEST_F(CallerIdentityTest, TheCallersRightsHoldWhileActingAndTheThreadsOwnAfter) {
  EXPECT_EQ(OpenForReading(secret_), 0);
  // Started before acting: a thread takes its creator's identity when it is made.
  std::promise<void> go;
  std::future<int> other = std::async(std::launch::async, [&, started = go.get_future()]() mutable {
    started.wait();
    return OpenForReading(secret_);
  });
  {
    const CallerScope caller(nobody_);
    ASSERT_NE(CurrentCaller(), nullptr);
    EXPECT_EQ(OpenForReading(secret_), 0);  // set, but not yet acted on
    {
      const ActingAsCaller acting;
      ASSERT_EQ(acting.error(), 0);
      EXPECT_EQ(OpenForReading(secret_), EACCES);
      EXPECT_EQ(ReadNamedFile(secret_, 1024).code(), E_ACCESSDENIED);
      EXPECT_FALSE(WriteNamedFile(directory_.Path("new"), "x").ok());  // root's directory
      // Another thread keeps the process's rights meanwhile.
      go.set_value();
      EXPECT_EQ(other.get(), 0);
    }
    EXPECT_EQ(OpenForReading(secret_), 0);
  }
  EXPECT_EQ(CurrentCaller(), nullptr);
  EXPECT_FALSE(::access(directory_.Path("new").c_str(), F_OK) == 0);
}

TEST_F(CallerIdentityTest, AFileWrittenForTheCallerIsTheCallers) {
  test_support::TemporaryDirectory open_to_all("ctxmgr-shared");
  ::chmod(open_to_all.path().c_str(), 01777);
  const std::string path = open_to_all.Path("state.ini");
  {
    const CallerScope caller(nobody_);
    EXPECT_TRUE(WriteNamedFile(path, "[Section]\n").ok());
    EXPECT_EQ(ReadNamedFile(path, 1024).value_or(""), "[Section]\n");
  }
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, nobody_.uid);
}

TEST(CallerIdentityUserTest, AUsersIdentityComesFromTheDatabases) {
  const std::optional<FileIdentity> root = IdentityOfUser(0);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->gid, 0u);
  EXPECT_FALSE(IdentityOfUser(4000000000u));
}

TEST(CallerIdentityUserTest, GroupMembershipIsThePrimaryGroupOrAnyOther) {
  const group* root_group = ::getgrgid(0);
  if (root_group == nullptr) GTEST_SKIP() << "no group 0 on this machine";
  const std::string root_name = root_group->gr_name;
  EXPECT_TRUE(IsMemberOfGroup({1234, 0, {}}, root_name));
  EXPECT_TRUE(IsMemberOfGroup({1234, 1234, {77, 0}}, root_name));
  EXPECT_FALSE(IsMemberOfGroup({1234, 1234, {77}}, root_name));
  EXPECT_FALSE(IsMemberOfGroup({0, 0, {0}}, "no-such-group-of-ctxmgr"));
}

}  // namespace
}  // namespace ctxmgr::files
