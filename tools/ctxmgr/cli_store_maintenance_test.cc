// The store's own commands and what a store at rest is: its database file alone holds every
// write, a backup made while another process writes is consistent, a damaged store is reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/store_location.h"
#include "platform/registry/unique_key.h"
#include "platform/test_support/child_process.h"
#include "platform/test_support/temporary_directory.h"

namespace {

using ctxmgr::test_support::ProgramRun;
namespace fs = std::filesystem;

// Runs the built binary against stores under one temporary folder, each named by its own --store
// path, so a test can write a store with one command and look at a copy of it with another.
class CliStoreMaintenanceTest : public ::testing::Test {
 protected:
  ProgramRun Ctxmgr(const std::string& store, const std::vector<std::string>& args) const {
    std::vector<std::string> arguments = {"--store", store};
    arguments.insert(arguments.end(), args.begin(), args.end());
    return ctxmgr::test_support::RunProgram(
        CTXMGR_BINARY, arguments, {{"HOME", folder_}, {"CTXMGR_STATE_DIR", Path("none")}});
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // A store directory holding only `database` as its machine.db.
  std::string StoreOf(const std::string& name, const std::string& database) const {
    const std::string store = Path(name);
    fs::create_directory(store);
    ::chmod(store.c_str(), 0700);
    // Only the database file is copied, without any log beside it, so a query on the copy sees
    // just what that file holds. copy_file throws when the target is there, so each name serves
    // once per test.
    fs::copy_file(database, store + "/machine.db");
    return store;
  }
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Goes on one character after each match, so overlapping matches count too; the callers search
    // for a type between blanks, which stands once in each value's line.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++count;
    }
    return count;
  }

  ctxmgr::test_support::TemporaryDirectory directory_{"ctxmgr-cli-maintenance"};
  const std::string folder_ = directory_.path();
};

TEST_F(CliStoreMaintenanceTest, AfterFiftyWritingProcessesTheDatabaseFileAloneHoldsEveryValue) {
  const std::string store = Path("store");
  for (int index = 0; index < 50; ++index) {
    const std::string number = std::to_string(index);
    const ProgramRun add = Ctxmgr(
        store, {"reg", "add", "HKLM\\Software\\Fifty", "--value", "v" + number, "--data", number});
    ASSERT_EQ(add.exit_code, 0) << add.err;
  }
  EXPECT_FALSE(fs::exists(store + "/machine.db-wal")) << "the log is checkpointed at exit";
  const std::string copy = StoreOf("copy", store + "/machine.db");
  const ProgramRun query = Ctxmgr(copy, {"reg", "query", "HKLM\\Software\\Fifty"});
  EXPECT_EQ(query.exit_code, 0) << query.err;
  EXPECT_EQ(Count(query.out, "    REG_SZ    "), 50u) << query.out;
  EXPECT_NE(query.out.find("    v49    REG_SZ    49\n"), std::string::npos);
}

// In a child: writes v0, v1, ... to the store, one transaction each, and reports each index
// once it is written, until it is killed.
[[noreturn]] void WriteUntilKilled(const std::string& store, int report_fd) {
  ctxmgr::registry::UseStateDirectory(store);
  ctxmgr::registry::UniqueKey key;
  if (ctxmgr::RegCreateKeyExW(ctxmgr::HKEY_LOCAL_MACHINE, u"Software\\Busy", 0, nullptr, 0,
                              ctxmgr::KEY_ALL_ACCESS, nullptr, key.put(), nullptr) != 0) {
    ::_exit(1);
  }
  // The index is sent only after RegSetValueExW has returned success, so what the reader receives
  // is a lower bound for what the store holds: once 299 has arrived, v0 to v299 are written.
  for (ctxmgr::DWORD index = 0;; ++index) {
    std::string name = "v";  // appended: gcc 12 misreads "v" + text at -O3
    name.append(std::to_string(index));
    const std::u16string wide(name.begin(), name.end());
    if (ctxmgr::RegSetValueExW(key.get(), wide.c_str(), 0, ctxmgr::REG_DWORD,
                               reinterpret_cast<const ctxmgr::BYTE*>(&index), 4) != 0 ||
        ::write(report_fd, &index, sizeof index) != sizeof index) {
      ::_exit(2);
    }
  }
}

TEST_F(CliStoreMaintenanceTest, ABackupMadeWhileAnotherProcessWritesIsConsistent) {
  const std::string store = Path("store");
  ASSERT_EQ(Ctxmgr(store, {"reg", "add", "HKLM\\Software\\Busy"}).exit_code, 0);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::close(report[0]);
    WriteUntilKilled(store, report[1]);
  }
  ::close(report[1]);
  ctxmgr::DWORD written = 0;
  for (int reads = 0; reads < 300; ++reads) {
    // Waits until the writer has reported v0 to v299. The parent has closed its own copy of the
    // write end, so if the writer dies early, read returns 0 and the assertion fails instead of
    // waiting for ever.
    ASSERT_EQ(::read(report[0], &written, sizeof written), static_cast<ssize_t>(sizeof written));
  }
  const ProgramRun backup = Ctxmgr(store, {"store", "backup", Path("backup.db")});
  ::fcntl(report[0], F_SETFL, O_NONBLOCK);
  while (::read(report[0], &written, sizeof written) == sizeof written) {
  }
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  ::close(report[0]);
  // Checked only now, after the writer has been killed and waited for, since a failing ASSERT
  // returns from the test at once and would leave the child writing.
  ASSERT_EQ(backup.exit_code, 0) << backup.err;

  const std::string copy = StoreOf("copy", Path("backup.db"));
  const ProgramRun check = Ctxmgr(copy, {"store", "check"});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "ok: " + copy + "/machine.db\n");
  // One moment of the store: the values v0 .. v(n-1) and no other, n at least what was
  // reported before the backup began.
  const ProgramRun query = Ctxmgr(copy, {"reg", "query", "HKLM\\Software\\Busy"});
  ASSERT_EQ(query.exit_code, 0) << query.err;
  const std::size_t values = Count(query.out, "    REG_DWORD    ");
  EXPECT_GE(values, 300u);
  // With 312 values, v311 must be there and v312 must not. A gap would break this: if v5 were
  // missing and the last were v312, the count would still be 312 but v312 would be found. The
  // blanks after the number keep v31 from matching v312.
  EXPECT_NE(query.out.find("    v" + std::to_string(values - 1) + "    REG_DWORD"),
            std::string::npos);
  EXPECT_EQ(query.out.find("    v" + std::to_string(values) + "    REG_DWORD"), std::string::npos);
}

TEST_F(CliStoreMaintenanceTest, BackupRefusesATargetThatIsNoRegularFileAndLeavesItAlone) {
  const std::string store = Path("store");
  ASSERT_EQ(Ctxmgr(store, {"reg", "add", "HKLM\\Software\\Mfg"}).exit_code, 0);
  { std::ofstream(Path("elsewhere")) << "keep"; }
  fs::create_symlink(Path("elsewhere"), Path("link.db"));
  for (const std::string& target : {Path("link.db"), folder_, store + "/machine.db"}) {
    const ProgramRun run = Ctxmgr(store, {"store", "backup", target});
    EXPECT_EQ(run.exit_code, 1) << target;
    EXPECT_NE(run.err.find("E_INVALIDARG: FILE " + target), std::string::npos) << run.err;
  }
  EXPECT_TRUE(fs::is_symlink(Path("link.db")));
  // The link's target is read too, as a backup written through the link would leave the link in
  // place but change this file.
  std::ifstream kept(Path("elsewhere"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
  EXPECT_EQ(Ctxmgr(store, {"store", "backup", "-"}).exit_code, 2);
  // No command has written to this store, so there is nothing to back up, and the failure must not
  // leave a target file behind.
  const ProgramRun none = Ctxmgr(Path("empty"), {"store", "backup", Path("x.db")});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_FALSE(fs::exists(Path("x.db")));
}

TEST_F(CliStoreMaintenanceTest, CheckReportsADamagedStoreAndLeavesIt) {
  const std::string store = Path("store");
  for (int index = 0; index < 40; ++index) {
    ASSERT_EQ(Ctxmgr(store, {"reg", "add", "HKLM\\Software\\K" + std::to_string(index), "--value",
                             "v", "--data", std::string(200, 'x')})
                  .exit_code,
              0);
  }
  // Scribble over one page in the middle of the file.
  const std::string database = store + "/machine.db";
  ASSERT_GT(fs::file_size(database), 4u * 4096);
  {
    // Opened with in and out together, since out alone would empty the file.
    std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
    // Bytes 8200 to 10199 are overwritten, all within the third page (8192 to 12287), so the
    // file's start stays as it was and its length does not change.
    file.seekp(2 * 4096 + 8);
    file << std::string(2000, '\x5a');
  }
  std::ifstream before_stream(database, std::ios::binary);
  // Read after the damage and before the check, so the comparison shows whether the check itself
  // changed a byte.
  const std::string before(std::istreambuf_iterator<char>(before_stream), {});
  const ProgramRun check = Ctxmgr(store, {"store", "check"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(check.err.find(database), std::string::npos) << check.err;
  std::ifstream after_stream(database, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after_stream), {}), before);
  EXPECT_FALSE(fs::exists(database + "-wal"));
}

}  // namespace

namespace {

// Reads a value of HKLM\Software\Big as raw bytes through the registry calls of this process,
// which it first points at the given store. size goes in as the buffer's length and comes back as
// the data's. A key or value that cannot be read gives "(missing)".
std::string ReadValue(const std::string& store, const char16_t* name) {
  ctxmgr::registry::UseStateDirectory(store);
  ctxmgr::registry::UniqueKey key;
  // Sixteen bytes over the limit, so a value that came back slightly too long would be returned
  // and fail the comparison, not be taken for a missing one.
  std::string data(ctxmgr::kMaxValueBytes + 16, '\0');
  ctxmgr::DWORD size = static_cast<ctxmgr::DWORD>(data.size());
  if (ctxmgr::RegOpenKeyExW(ctxmgr::HKEY_LOCAL_MACHINE, u"Software\\Big", 0, ctxmgr::KEY_READ,
                            key.put()) != 0 ||
      ctxmgr::RegQueryValueExW(key.get(), name, nullptr, nullptr,
                               reinterpret_cast<ctxmgr::BYTE*>(data.data()), &size) != 0) {
    return "(missing)";
  }
  data.resize(size);
  return data;
}

TEST_F(CliStoreMaintenanceTest, AValueAtTheSizeLimitExportsAndImportsBackInEitherEncoding) {
  const std::string store = Path("store");
  std::string data(ctxmgr::kMaxValueBytes, '\0');
  // The division by 251 shifts the pattern, which would otherwise repeat every 256 bytes: position
  // 0 gives 0 and position 256 gives 1, so a lost or doubled block of 256 bytes shows.
  for (std::size_t at = 0; at < data.size(); ++at) data[at] = static_cast<char>(at * 7 + at / 251);
  {
    ctxmgr::registry::UseStateDirectory(store);
    ctxmgr::registry::UniqueKey key;
    ASSERT_EQ(ctxmgr::RegCreateKeyExW(ctxmgr::HKEY_LOCAL_MACHINE, u"Software\\Big", 0, nullptr, 0,
                                      ctxmgr::KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
              0);
    ASSERT_EQ(ctxmgr::RegSetValueExW(key.get(), u"limit", 0, ctxmgr::REG_BINARY,
                                     reinterpret_cast<const ctxmgr::BYTE*>(data.data()),
                                     static_cast<ctxmgr::DWORD>(data.size())),
              0);
    ctxmgr::registry::UseStateDirectory(Path("elsewhere"));  // lets the store's file go
  }
  for (const bool utf16 : {false, true}) {
    std::vector<std::string> exporting = {"reg", "export", "HKLM\\Software\\Big", Path("big.reg")};
    if (utf16) exporting.push_back("--utf16");
    const ProgramRun exported = Ctxmgr(store, exporting);
    ASSERT_EQ(exported.exit_code, 0) << exported.err;
    // Each encoding gets a store of its own, as the second import would otherwise find the value
    // the first had left.
    const std::string fresh = Path(utf16 ? "fresh16" : "fresh8");
    const ProgramRun imported = Ctxmgr(fresh, {"reg", "import", Path("big.reg")});
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    // Compared inside EXPECT_TRUE so that a failure does not print both values in full.
    EXPECT_TRUE(ReadValue(fresh, u"limit") == data) << "utf16 " << utf16;
  }
  // One byte more is refused by the store, and the import that holds it changes nothing.
  std::string over = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Big]\n\"over\"=hex:00";
  // The text already holds one byte, the 00 after "hex:", so these make it kMaxValueBytes + 1.
  for (std::size_t at = 0; at < ctxmgr::kMaxValueBytes; ++at) over += ",00";
  std::ofstream(Path("over.reg")) << over << "\n";
  const ProgramRun refused = Ctxmgr(Path("fresh8"), {"reg", "import", Path("over.reg")});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("0x80070057"), std::string::npos) << refused.err;  // 87
  // fresh8 still has the key Software\Big from the first round, so "(missing)" tells of the value
  // and not of the key.
  EXPECT_EQ(ReadValue(Path("fresh8"), u"over"), "(missing)");
}

}  // namespace
