#include "platform/profile/profile_batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/profile/profile.h"
#include "platform/profile/profile_error.h"
#include "platform/profile/temporary_folder_for_tests.h"

namespace ctxmgr::profile {
namespace {

TEST(ProfileBatch, WritesTheFileOnceWhenTheOutermostScopeEnds) {
  TemporaryFolder folder;
  folder.Write("f.ini", "; kept\r\n[S]\r\nk=old\r\n");
  const std::string file = folder.File("f.ini");
  {
    ProfileBatch outer;
    {
      ProfileBatch inner;
      ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "new", file.c_str()));
      for (int i = 0; i < 100; ++i) {
        const std::string section = std::string("T").append(std::to_string(i % 3));
        const std::string key = std::string("k").append(std::to_string(i));
        ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), key.c_str(), "v", file.c_str()));
      }
      EXPECT_EQ(inner.Flush(), 0u);
    }
    // Nothing on disk yet, but reads in the scope see every write.
    EXPECT_EQ(folder.Read("f.ini"), "; kept\r\n[S]\r\nk=old\r\n");
    EXPECT_EQ(ReadProfileString("s", "K", file), "new");
    EXPECT_EQ(ReadProfileString("T1", "k97", file), "v");
    // Another thread has no scope of its own: it reads the file as it is on disk.
    std::thread([&file] { EXPECT_EQ(ReadProfileString("S", "k", file), "old"); }).join();
  }
  const std::string content = folder.Read("f.ini");
  EXPECT_EQ(content.substr(0, 30), "; kept\r\n[S]\r\nk=new\r\n\r\n[T0]\r\nk0");
  EXPECT_EQ(ReadProfileString("T2", "k98", file), "v");
}

TEST(ProfileBatch, FlushReportsAFileThatCouldNotBeWritten) {
  TemporaryFolder folder;
  const std::string missing = folder.File("none/f.ini");
  const std::string good = folder.File("good.ini");
  const std::string folder_gone = folder.File("gone/f.ini");
  std::filesystem::create_directory(folder.File("gone"));
  ProfileBatch batch;
  // A missing folder is found at the first write; one that goes away only when the batch ends.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", missing.c_str()));
  EXPECT_EQ(LastError(), kErrorPathNotFound);
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", folder_gone.c_str()));
  std::filesystem::remove(folder.File("gone"));
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", good.c_str()));
  EXPECT_EQ(batch.Flush(), kErrorPathNotFound);
  // The other file is written all the same, and the scope goes on after a flush.
  EXPECT_EQ(folder.Read("good.ini"), "[S]\nk=v\n");
  EXPECT_TRUE(WritePrivateProfileStringA("S", "j", "w", good.c_str()));
  EXPECT_EQ(batch.Flush(), 0u);
  EXPECT_EQ(folder.Read("good.ini"), "[S]\nk=v\nj=w\n");
}

TEST(ProfileBatch, AFileThatCannotBeReadRefusesWritesAtOnce) {
  TemporaryFolder folder;
  ProfileBatch batch;
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", folder.path().c_str()));
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  EXPECT_EQ(batch.Flush(), 0u);
}

TEST(ProfileBatch, ReadsAnswerFromTheFirstParse) {
  TemporaryFolder folder;
  folder.Write("f.ini", "[S]\nk=1\n");
  const std::string file = folder.File("f.ini");
  ProfileBatch batch;
  EXPECT_EQ(ReadProfileString("S", "k", file), "1");
  folder.Write("f.ini", "[S]\nk=2\n");
  EXPECT_EQ(ReadProfileString("S", "k", file), "1");
  EXPECT_EQ(batch.Flush(), 0u);
  EXPECT_EQ(ReadProfileString("S", "k", file), "2");
}

}  // namespace
}  // namespace ctxmgr::profile
