// The tool and the store as a user meets them: where the store is and what a command creates
// there, and another process holding the store.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli_run_for_test.h"
#include "platform/registry/write_lock_holder_for_test.h"

namespace ctxmgr::cli {
namespace {

using CliStoreTest = CliFolderTest;

// Uses lstat, so a symbolic link would be judged by its own mode and not its target's. The mask
// keeps the permission bits with setuid, setgid and sticky; a failed call returns 01000000, which
// lies above that mask and so equals no real mode.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 01000000;
}

// Both refusals must come before anything is written: the plain file keeps its content, and no
// database appears in the root directory.
TEST_F(CliStoreTest, StoreOptionThatNamesNoDirectoryIsRefused) {
  Write("plain", "keep");
  struct Case {
    std::string store;
    std::string error;
  } cases[] = {
      {"", "error: 0x80070057 E_INVALIDARG: --store needs a directory\n"},
      {Path("plain"),
       "error: 0x80070057 E_INVALIDARG: --store " + Path("plain") + ": is not a directory\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = Run(Invocation({"reg", "add", "HKLM\\Software\\Mfg"}, c.store));
    EXPECT_EQ(run.status, 2) << c.store;
    EXPECT_TRUE(run.err.starts_with(c.error + "usage: ctxmgr reg add KEY")) << run.err;
  }
  EXPECT_EQ(Read("plain"), "keep");
  // An empty store name joined with "/machine.db" would give exactly this path.
  EXPECT_FALSE(std::filesystem::exists("/machine.db"));
}

// A missing store still shows HKLM\Software with its Classes subkey, while HKCU\Software is not
// found. The existence check comes last so that it covers both queries and the export.
TEST_F(CliStoreTest, AReadOfAMissingStoreFindsEmptyHivesAndCreatesNothing) {
  const CliRun machine = Ctxmgr({"reg", "query", "HKLM\\Software"});
  EXPECT_EQ(machine.status, 0) << machine.err;
  EXPECT_EQ(machine.out, "HKEY_LOCAL_MACHINE\\Software\n\nHKEY_LOCAL_MACHINE\\Software\\Classes\n");
  const CliRun user = Ctxmgr({"reg", "query", "HKCU\\Software"});
  EXPECT_EQ(user.status, 1);
  EXPECT_NE(user.err.find("ERROR_FILE_NOT_FOUND"), std::string::npos) << user.err;
  const CliRun exported = Ctxmgr({"reg", "export", "HKLM\\Software", "-"});
  EXPECT_EQ(exported.status, 0);
  EXPECT_FALSE(std::filesystem::exists(Store()));
}

TEST_F(CliStoreTest, WithAnotherProcessWritingAReadAnswersAtOnceAndAWriteSaysItWaitsThenBusy) {
  ASSERT_EQ(Ctxmgr({"reg", "add", "HKLM\\Software\\Mfg", "--value", "v", "--data", "1"}).status, 0);
  // The lock is taken only after the first add has succeeded, since that add also has to write to
  // this database.
  registry::WriteLockHolder holder(Store() + "/machine.db");
  ASSERT_TRUE(holder.held());
  const CliRun query = Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg"});
  EXPECT_EQ(query.status, 0);
  EXPECT_EQ(query.out, "HKEY_LOCAL_MACHINE\\Software\\Mfg\n    v    REG_SZ    1\n");
  EXPECT_EQ(query.err, "") << "a read does not wait";
  const CliRun add = Ctxmgr({"reg", "add", "HKLM\\Software\\Mfg", "--value", "w", "--data", "2"});
  EXPECT_EQ(add.status, 1);
  // The whole of stderr is compared, so the waiting line must come exactly once and before the
  // error.
  EXPECT_EQ(add.err, "waiting for the store " + Store() +
                         "/machine.db: another process is writing to it\n"
                         "error: 0x800700AA ERROR_BUSY: cannot write HKLM\\Software\\Mfg\n");
}

TEST_F(CliStoreTest, PerUserStoreIsMadePrivateWhateverTheUmask) {
  // As root the command runs as nobody, whose store is then below this home.
  const std::string home = Path("home");
  ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
  }
  Invocation call({"reg", "add", "HKCU\\Software\\Mfg", "--value", "v", "--data", "1"});
  call.home = home;
  call.as_nobody = true;
  // With a umask of 0 nothing is taken away from the modes the tool asks for, so 0700 and 0600
  // below can only be the tool's own choice.
  call.umask = 0;
  const CliRun run = Run(call);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string below : {"/.local", "/.local/state", "/.local/state/ctxmgr"}) {
    EXPECT_EQ(ModeOf(home + below), 0700u) << below;
  }
  EXPECT_EQ(ModeOf(home + "/.local/state/ctxmgr/user.db"), 0600u);
}

TEST_F(CliStoreTest, ARelativeHomeIsNotUsed) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "not root: the fallback is the real home of this user, which a test leaves "
                    "alone";
  }
  // Where nobody could create it, were the relative home used.
  const std::string directory = Path("work");
  ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
  // The directory belongs to the user the command runs as, so a store made under "relative" would
  // succeed and show up here. Without this the test could pass merely because creation was denied.
  ASSERT_EQ(::chown(directory.c_str(), 65534, 65534), 0);
  Invocation call({"reg", "add", "HKCU\\Software\\Mfg", "--value", "v", "--data", "1"});
  call.home = "relative";
  call.directory = directory;
  call.as_nobody = true;
  // The result is dropped on purpose: the test judges only that the working directory stays empty.
  Run(call);
  EXPECT_TRUE(std::filesystem::is_empty(directory));
}

}  // namespace
}  // namespace ctxmgr::cli
