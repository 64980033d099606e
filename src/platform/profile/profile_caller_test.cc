// The profile functions for a service's caller: what the caller may not read or write stays out
// of reach, whatever the service itself may do. Needs root; skipped otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>

#include "platform/files/caller_identity.h"
#include "platform/files/whole_file.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_batch.h"
#include "platform/test_support/temporary_directory.h"

namespace ctxmgr {
namespace {

class ProfileCallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::optional<files::FileIdentity> nobody = files::IdentityOfUser(65534);
    if (!nobody) GTEST_SKIP() << "no user nobody (65534) on this machine";
    nobody_ = *nobody;
    ::chmod(directory_.path().c_str(), 0755);  // others may enter, but not write
    ASSERT_TRUE(files::WriteWholeFileAtomically(secret_, "[Keys]\nPin=1234\n", 0600).ok());
    ::chmod(secret_.c_str(), 0600);
  }

  std::string Read(const std::string& path) {
    std::array<char, 64> buffer{};
    GetPrivateProfileStringA("Keys", "Pin", "none", buffer.data(), buffer.size(), path.c_str());
    return buffer.data();
  }

  files::FileIdentity nobody_;
  test_support::TemporaryDirectory directory_{"ctxmgr-caller"};
  std::string secret_ = directory_.Path("secret.ini");
};

TEST_F(ProfileCallerTest, ACallerReadsAndWritesOnlyWhatItCouldItself) {
  EXPECT_EQ(Read(secret_), "1234");  // the service may
  const std::string planted = directory_.Path("planted.ini");
  {
    const files::CallerScope caller(nobody_);
    EXPECT_EQ(Read(secret_), "none");
    EXPECT_EQ(WritePrivateProfileStringA("Keys", "Pin", "0000", secret_.c_str()), FALSE);
    EXPECT_EQ(WritePrivateProfileStringA("Keys", "Pin", "0000", planted.c_str()), FALSE);
    {
      profile::ProfileBatch batch;  // a batch reads and writes as the caller too
      EXPECT_EQ(Read(secret_), "none");
    }
  }
  EXPECT_EQ(Read(secret_), "1234");
  EXPECT_NE(::access(planted.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace ctxmgr
