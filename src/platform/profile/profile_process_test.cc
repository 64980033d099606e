// Writers as they meet in practice: a process killed in the middle of a write, and several
// processes and threads writing one file at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <random>
#include <thread>
#include <vector>

#include "platform/profile/profile.h"
#include "platform/profile/profile_batch.h"
#include "platform/profile/temporary_folder_for_tests.h"

namespace ctxmgr::profile {
namespace {

// Large, so that a write takes long enough for a kill to land inside it.
constexpr std::size_t kValueBytes = 256 * 1024;

// Neighbouring rounds give different letters (26 is 'a' again, 27 is 'b'), so each write really
// changes the file; the same value again would leave it untouched.
std::string Value(int round) {
  return std::string(kValueBytes, static_cast<char>('a' + round % 26));
}

// One number for both ways to end, as shells do it: the exit status, or 128 plus the signal, so
// SIGKILL (9) gives 137. -1 means the wait itself failed.
int WaitFor(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void SleepMicroseconds(long microseconds) {
  // nanosleep refuses a nanosecond part of a full second or more, hence the split: 1500000 becomes
  // 1 s and 500000000 ns.
  const timespec pause{microseconds / 1000000, (microseconds % 1000000) * 1000};
  ::nanosleep(&pause, nullptr);
}

TEST(ProfileProcess, AWriterKilledMidWriteLeavesTheOldFileOrTheNew) {
  TemporaryFolder folder;
  const std::string file = folder.File("state.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", Value(0).c_str(), file.c_str()));
  // A fixed seed gives the same delays in every run; where in a write the kill lands still varies.
  std::mt19937 random(12345);
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Runs until it is killed, so the child never gets back into the test framework.
      for (int i = 1;; ++i) WritePrivateProfileStringA("S", "k", Value(i).c_str(), file.c_str());
    }
    SleepMicroseconds(std::uniform_int_distribution<long>(500, 30000)(random));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_EQ(WaitFor(child), 128 + SIGKILL);
    // Whole: the header, the key and one complete value of a single letter.
    const std::string content = folder.Read("state.ini");
    // 7 bytes of frame and 262144 of value. Checked before the indexing below, which needs at
    // least 7 bytes.
    ASSERT_EQ(content.size(), std::string("[S]\nk=\n").size() + kValueBytes) << "round " << round;
    ASSERT_EQ(content.substr(0, 6), "[S]\nk=");
    // Which write finished last is unknown, so any letter will do as long as the whole value has
    // it.
    const char letter = content[6];
    EXPECT_EQ(content, "[S]\nk=" + std::string(kValueBytes, letter) + "\n") << "round " << round;
  }
}

// 4 processes write 60 keys each. Process 2 puts p2k4 in [Shared] and p2k5 in [P2], so both adding
// to a common section and creating sections compete. A read and write back without a common lock
// would drop keys of the others.
TEST(ProfileProcess, WritersInSeveralProcessesLoseNoUpdate) {
  TemporaryFolder folder;
  const std::string file = folder.File("shared.ini");
  constexpr int kProcesses = 4;
  constexpr int kKeys = 60;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < kKeys; ++i) {
        const std::string key =
            std::string("p").append(std::to_string(p)) + std::string("k").append(std::to_string(i));
        // Half of the keys go to a section of their own, half to one all processes share.
        const std::string section =
            i % 2 == 0 ? "Shared" : std::string("P").append(std::to_string(p));
        if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), key.c_str(), file.c_str())) {
          ::_exit(1);
        }
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) EXPECT_EQ(WaitFor(child), 0);
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kKeys; ++i) {
      const std::string key =
          std::string("p").append(std::to_string(p)) + std::string("k").append(std::to_string(i));
      const std::string section =
          i % 2 == 0 ? "Shared" : std::string("P").append(std::to_string(p));
      // Each value equals its key, so a value that ended up under another key shows as well.
      EXPECT_EQ(ReadProfileString(section, key, file), key) << section << "/" << key;
    }
  }
}

TEST(ProfileProcess, WritersInSeveralThreadsAndABatchLoseNoUpdate) {
  TemporaryFolder folder;
  const std::string file = folder.File("shared.ini");
  constexpr int kKeys = 80;
  const auto write_keys = [&file](const std::string& prefix) {
    for (int i = 0; i < kKeys; ++i) {
      const std::string key = prefix + std::to_string(i);
      WritePrivateProfileStringA("S", key.c_str(), key.c_str(), file.c_str());
    }
  };
  std::thread first(write_keys, "a");
  std::thread second(write_keys, "b");
  {
    // The batch's writes land on top of whatever the threads wrote meanwhile.
    ProfileBatch batch;
    // The scope belongs to this thread only: these writes are remembered, while the two other
    // threads write straight to disk.
    write_keys("c");
    first.join();
    // Both threads are done before the flush, so the file then holds keys the batch's parse may
    // never have seen; writing that parse out would lose them.
    second.join();
    EXPECT_EQ(batch.Flush(), 0u);
  }
  for (const char* prefix : {"a", "b", "c"}) {
    for (int i = 0; i < kKeys; ++i) {
      const std::string key = prefix + std::to_string(i);
      // The scope is closed, so this reads the file from disk.
      EXPECT_EQ(ReadProfileString("S", key, file), key);
    }
  }
}

}  // namespace
}  // namespace ctxmgr::profile
