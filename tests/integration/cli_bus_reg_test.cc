// ctxmgr reg --bus: the reg commands through the service's registry interface print, word their
// errors and exit as they do on a store of the tool's own; a caller who is neither root nor in
// the administrators' group reads the machine's keys but writes nothing; the files of export and
// import are opened as the caller.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bus/private_bus_for_test.h"
#include "platform/files/whole_file.h"
#include "platform/test_support/child_process.h"
#include "platform/test_support/temporary_directory.h"

namespace ctxmgr {
namespace {

using test_support::ProgramRun;

// The number serves as both user id and group id: the tests pass it to setuid, setgid and chown,
// and look it up as a group.
constexpr uid_t kNobody = 65534;

// Gives an empty string for a gid without an entry in the group database, which SetUp uses to
// decide on a skip. The name is copied out because getgrgid may reuse its storage on the next
// call.
std::string GroupName(gid_t gid) {
  const group* found = ::getgrgid(gid);
  return found == nullptr ? std::string() : found->gr_name;
}

// Runs ctxmgr in `directory` (its relative names are made from there).
ProgramRun RunIn(const std::string& directory, const std::vector<std::string>& arguments,
                 const test_support::EnvironmentChanges& environment) {
  // The working directory belongs to the whole process, so it is put back after the run; the
  // program started in between inherits the changed one.
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  ProgramRun run = test_support::RunProgram(CTXMGR_CLI, arguments, environment);
  std::filesystem::current_path(saved);
  return run;
}

// Runs ctxmgr as the user nobody, without groups: a child that becomes nobody runs it and hands
// back what it printed.
ProgramRun RunAsNobody(const std::vector<std::string>& arguments,
                       const test_support::EnvironmentChanges& environment) {
  // The pipe carries the result out of the child, since what a forked child stores in its own
  // memory never reaches the parent.
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. A failure ends the child with 3, so the tool is never run with root's rights by
    // mistake, and the parent returns a blank run.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      _exit(3);
    }
    ProgramRun run;
    // An exception must not leave this block, or the child would unwind into a second copy of the
    // running test program. The child leaves through _exit for a like reason: it skips the exit
    // handlers and buffered output inherited from the parent.
    try {
      run = test_support::RunProgram(CTXMGR_CLI, arguments, environment);
    } catch (...) {
      _exit(4);
    }
    // The message is the exit code, a newline, the length of the standard output, a newline, then
    // both outputs back to back. Exit code 0 with "hi\n" on output and "warn" on error becomes
    // "0\n3\nhi\nwarn".
    const std::string message = std::to_string(run.exit_code) + "\n" +
                                std::to_string(run.out.size()) + "\n" + run.out + run.err;
    std::size_t written = 0;
    // One write may take less than it is offered, so the loop goes on from the first byte not yet
    // written.
    while (written < message.size()) {
      const ssize_t put = ::write(pipe_ends[1], message.data() + written, message.size() - written);
      if (put <= 0) _exit(5);
      written += static_cast<std::size_t>(put);
    }
    _exit(0);
  }
  ::close(pipe_ends[1]);
  std::string message;
  char buffer[4096];
  // Reads to the end before waiting for the child: a message larger than the pipe holds would
  // block the child in write while the parent blocked in waitpid. The end is seen once no write
  // end is open, which is why the parent closes its own first.
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    message.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ProgramRun run;
  const std::size_t first = message.find('\n');
  // Without a first newline the second search is skipped, as npos + 1 wraps to 0 and would search
  // from the start again.
  const std::size_t second = first == std::string::npos ? first : message.find('\n', first + 1);
  // A child that was killed, left with one of its codes 3 to 5 or sent no full header gives a
  // default run, without a parse of the numbers.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || second == std::string::npos) return run;
  run.exit_code = std::stoi(message.substr(0, first));
  // The length, not a separator, divides the two outputs, since either may hold newlines. In
  // "0\n3\nhi\nwarn" first is 1 and second is 3, so the length is "3", out is the three bytes from
  // index 4 and err starts at index 7.
  const std::size_t out_size = std::stoul(message.substr(first + 1, second - first - 1));
  run.out = message.substr(second + 1, out_size);
  run.err = message.substr(second + 1 + out_size);
  return run;
}

// One step of a session, as the user types it, and the exit status it has on the tool's own
// store.
struct Step {
  // Written without --bus, so the same words serve the run in process and, with the option
  // appended, the run through the service.
  std::vector<std::string> arguments;
  int exit_code;
};

const Step kSession[] = {
    {{"reg", "add", "HKLM\\Software\\CtxTest", "--value", "Text", "--data", "hello"}, 0},
    {{"reg", "add", "HKLM\\Software\\CtxTest", "--data", "the default"}, 0},
    {{"reg", "add", "hklm\\software\\ctxtest", "--value", "Expand", "--type", "reg_expand_sz",
      "--data", "%HOME%\\x"},
     0},
    {{"reg", "add", "HKLM\\Software\\CtxTest", "--value", "Multi", "--type", "REG_MULTI_SZ",
      "--data", "one\\0two\\0"},
     0},
    {{"reg", "add", "HKLM\\Software\\CtxTest", "--value", "Dword", "--type", "REG_DWORD", "--data",
      "0x7fffffff"},
     0},
    {{"reg", "add", "HKLM\\Software\\CtxTest\\Sub", "--value", "Qword", "--type", "REG_QWORD",
      "--data", "18446744073709551615"},
     0},
    {{"reg", "add", "HKLM\\Software\\CtxTest\\Sub", "--value", "Bytes", "--type", "REG_BINARY",
      "--data", "00ff10"},
     0},
    {{"reg", "add", "HKLM\\Software\\CtxTest\\Empty"}, 0},
    {{"reg", "add", "HKLM\\Software\\CtxTest", "--value", "Bad", "--type", "REG_DWORD", "--data",
      "x"},
     2},
    {{"reg", "query", "HKLM\\Software\\CtxTest"}, 0},
    {{"reg", "query", "HKLM\\Software\\CtxTest", "--recursive", "--separator", "|"}, 0},
    {{"reg", "query", "HKLM\\Software\\CtxTest", "--recursive", "--json"}, 0},
    {{"reg", "query", "HKLM\\Software\\CtxTest", "--value", "multi"}, 0},
    {{"reg", "query", "HKLM\\Software\\CtxTest", "--value", "", "--json"}, 0},
    {{"reg", "query", "HKLM\\Software\\CtxTest", "--value", "None"}, 1},
    {{"reg", "query", "HKLM\\Software\\NoSuchKey", "--value", "None"}, 1},
    {{"reg", "query", "HKLM\\Software\\NoSuchKey"}, 1},
    {{"reg", "export", "HKLM\\Software\\CtxTest", "-"}, 0},
    {{"reg", "export", "HKLM\\Software\\CtxTest", "-", "--utf16"}, 0},
    {{"reg", "export", "HKLM\\Software\\CtxTest", "branch.reg"}, 0},
    {{"reg", "export", "HKLM\\Software\\CtxTest", "branch16.reg", "--utf16"}, 0},
    {{"reg", "export", "HKLM\\Software\\NoSuchKey", "none.reg"}, 1},
    {{"reg", "export", "HKLM\\Software\\CtxTest", "."}, 1},
    {{"reg", "delete", "HKLM\\Software\\CtxTest", "--value", "Text"}, 0},
    {{"reg", "delete", "HKLM\\Software\\CtxTest", "--value", "Text"}, 1},
    {{"reg", "delete", "HKLM\\Software\\CtxTest\\Sub"}, 0},
    {{"reg", "delete", "HKLM\\Software\\CtxTest\\Sub"}, 1},
    {{"reg", "delete", "HKLM"}, 2},
    {{"reg", "query", "HKLM\\Software\\CtxTest", "--recursive"}, 0},
    {{"reg", "import", "branch.reg"}, 0},
    {{"reg", "import", "branch16.reg"}, 0},
    {{"reg", "query", "HKLM\\Software\\CtxTest", "--recursive"}, 0},
    {{"reg", "import", "malformed.reg"}, 1},
    {{"reg", "import", "missing.reg"}, 1},
    {{"reg", "import", "."}, 1},
    {{"reg", "delete", "HKLM\\Software\\CtxTest"}, 0},
    {{"reg", "query", "HKLM\\Software\\CtxTest"}, 1},
};

TEST(CliBusRegTest, TheRegCommandsGiveOverTheBusWhatTheyGiveInProcess) {
  // A caller who is not root writes as a member of the service's group: its own primary group.
  std::vector<std::string> service = {"--run"};
  // The group is passed by name, and the caller's effective group is one it surely belongs to.
  // Root gets no such option and relies on being root.
  if (::geteuid() != 0) service.insert(service.end(), {"--admin-group", GroupName(::getegid())});
  service.push_back("--bus");
  bus_test::PrivateBus bus;
  ASSERT_TRUE(bus.Start(CTXMGR_QXCTXSVC, service));
  // The run in process keeps its store in own. The other two are working directories, one for each
  // side, so both can use the same relative names, and print the same names in errors, without
  // overwriting each other's exports.
  test_support::TemporaryDirectory own("ctxmgr-cli-own");
  test_support::TemporaryDirectory here("ctxmgr-cli-here");
  test_support::TemporaryDirectory there("ctxmgr-cli-there");
  for (const auto* directory : {&here, &there}) {
    // The key line lacks its closing bracket. The file is laid in both directories so that the
    // import step fails on the content and not on an absent file, which the missing.reg step
    // covers.
    ASSERT_TRUE(files::WriteWholeFileAtomically(directory->Path("malformed.reg"),
                                                "Windows Registry Editor Version 5.00\n\n[HKLM\n",
                                                0644)
                    .ok());
  }
  const test_support::EnvironmentChanges environment = {{"CTXMGR_STATE_DIR", own.path()},
                                                        {"HOME", own.path()}};
  for (const Step& step : kSession) {
    std::string typed;
    for (const std::string& word : step.arguments) typed += word + " ";
    SCOPED_TRACE(typed);
    std::vector<std::string> over_the_bus = step.arguments;
    over_the_bus.insert(over_the_bus.end(), {"--bus", bus.address()});
    // The run in process goes first, on a store that the served run also has in its environment.
    // Were the served run to use that store, deleting Text would find the value already gone and
    // exit with 1 instead of 0.
    const ProgramRun embedded = RunIn(here.path(), step.arguments, environment);
    const ProgramRun served = RunIn(there.path(), over_the_bus, environment);
    // The exit code of the table is checked against the run in process, and the served run is then
    // compared with that one, so a wrong table entry shows up apart from a difference between the
    // two.
    EXPECT_EQ(embedded.exit_code, step.exit_code) << embedded.err;
    EXPECT_EQ(served.exit_code, embedded.exit_code) << served.err;
    EXPECT_EQ(served.out, embedded.out);
    EXPECT_EQ(served.err, embedded.err);
  }
  // Exports to a file do not show their content in the printed output, so the files themselves are
  // compared byte for byte, in both encodings.
  for (const char* name : {"branch.reg", "branch16.reg"}) {
    const Result<std::string> embedded = files::ReadWholeFile(here.Path(name));
    const Result<std::string> served = files::ReadWholeFile(there.Path(name));
    ASSERT_TRUE(embedded.ok()) << embedded.message();
    ASSERT_TRUE(served.ok()) << served.message();
    EXPECT_EQ(*served, *embedded) << name;
  }
  // A failed export of an absent key must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(there.Path("none.reg")));
  EXPECT_EQ(bus.StopServer(), 0);
}

// Runs the service as root on a private bus and calls it as two users, root and nobody, through
// AsRoot and AsNobody. A test calls Start before either, since both pass on the bus address. The
// modes of the temporary directories decide which files nobody can reach, apart from its rights in
// the registry.
class CliBusRegRightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a caller as nobody";
    // A skip in SetUp also keeps the test body from running. The name is needed because
    // --admin-group takes a name and not a number.
    if (GroupName(kNobody).empty()) GTEST_SKIP() << "no group 65534 on this machine";
    ::chmod(nobody_home_.path().c_str(), 0755);
    // The tool run as nobody has its home and state directory here, so nobody must own it to
    // create files in it.
    ASSERT_EQ(::chown(nobody_home_.path().c_str(), kNobody, kNobody), 0);
    ::chmod(open_.path().c_str(), 01777);
    ::chmod(readable_.path().c_str(), 0755);
  }

  // Left to the tests instead of SetUp because they differ in the options: one names an
  // administrators' group, the others give none.
  bool Start(const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"--run"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("--bus");
    return bus_.Start(CTXMGR_QXCTXSVC, arguments);
  }
  ProgramRun AsRoot(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--bus", bus_.address()});
    return test_support::RunProgram(CTXMGR_CLI, arguments, Environment(root_home_));
  }
  ProgramRun AsNobody(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--bus", bus_.address()});
    return RunAsNobody(arguments, Environment(nobody_home_));
  }
  // The branch as text, taken as root so that the result does not depend on the rights under test.
  // Tests compare two of these to show whether a write got through.
  std::string Branch() { return AsRoot({"reg", "export", "HKLM\\Software\\CtxTest", "-"}).out; }
  // A .reg file that anyone may read, adding the value Added, or only root when `secret`.
  std::string AddingFile(const char* name, bool secret) {
    // The directory has mode 0755, so nobody can reach the file and the file's own mode alone
    // decides whether it can be read. The mode is set again after writing because chmod, unlike
    // creating a file, is not subject to the umask.
    const std::string path = readable_.Path(name);
    EXPECT_TRUE(files::WriteWholeFileAtomically(path,
                                                "Windows Registry Editor Version 5.00\n\n"
                                                "[HKEY_LOCAL_MACHINE\\Software\\CtxTest]\n"
                                                "\"Added\"=\"yes\"\n",
                                                secret ? 0600 : 0644)
                    .ok());
    ::chmod(path.c_str(), secret ? 0600 : 0644);
    return path;
  }

  static test_support::EnvironmentChanges Environment(const test_support::TemporaryDirectory& d) {
    return {{"CTXMGR_STATE_DIR", d.path()}, {"HOME", d.path()}};
  }

  bus_test::PrivateBus bus_;
  test_support::TemporaryDirectory root_home_{"ctxmgr-root-home"};
  test_support::TemporaryDirectory nobody_home_{"ctxmgr-nobody-home"};
  test_support::TemporaryDirectory closed_{"ctxmgr-closed"};  // root's, 0700
  test_support::TemporaryDirectory open_{"ctxmgr-open"};
  test_support::TemporaryDirectory readable_{"ctxmgr-readable"};
};

TEST_F(CliBusRegRightsTest, ACallerOfNoRightsReadsTheMachinesKeysAndWritesNothing) {
  ASSERT_TRUE(Start({}));
  ASSERT_EQ(AsRoot({"reg", "add", "HKLM\\Software\\CtxTest", "--value", "Text", "--data", "hi"})
                .exit_code,
            0);
  const std::string before = Branch();
  // An empty branch would make the later comparisons with it pass without proving anything.
  ASSERT_NE(before, "");
  const ProgramRun query = AsNobody({"reg", "query", "HKLM\\Software\\CtxTest"});
  EXPECT_EQ(query.exit_code, 0) << query.err;
  EXPECT_EQ(query.out, AsRoot({"reg", "query", "HKLM\\Software\\CtxTest"}).out);
  EXPECT_EQ(AsNobody({"reg", "query", "HKCR"}).exit_code, 0);

  // Nobody may read this file, so a refused import comes from the right to write keys and not from
  // opening the file.
  const std::string importable = AddingFile("add.reg", false);
  // One of each kind of write: setting a value, creating a key, deleting a value, deleting a key
  // with what is below it, and importing.
  const std::vector<std::string> writes[] = {
      {"reg", "add", "HKLM\\Software\\CtxTest", "--value", "Text", "--data", "mine"},
      {"reg", "add", "HKLM\\Software\\CtxTest\\New"},
      {"reg", "delete", "HKLM\\Software\\CtxTest", "--value", "Text"},
      {"reg", "delete", "HKLM\\Software\\CtxTest"},
      {"reg", "import", importable},
  };
  for (const auto& write : writes) {
    SCOPED_TRACE(write[1]);
    const ProgramRun refused = AsNobody(write);
    EXPECT_EQ(refused.exit_code, 1);
    // With a start position of 0, rfind can match only at the beginning, so this tests that the
    // message starts with the text.
    EXPECT_EQ(refused.err.rfind("error: 0x80070005 E_ACCESSDENIED: ", 0), 0u) << refused.err;
    EXPECT_NE(refused.err.find("ctxmgr-admin"), std::string::npos) << refused.err;
  }
  // With --bus given, the user's own keys are an error and do not fall back to a store of the
  // caller; the next test covers the case without the option.
  const ProgramRun own = AsNobody({"reg", "query", "HKCU\\Software"});
  EXPECT_EQ(own.exit_code, 1);
  EXPECT_NE(own.err.find("the service does not reach HKEY_CURRENT_USER"), std::string::npos)
      << own.err;

  // Exported as the caller: not into root's folder, into an open one as its own file.
  const ProgramRun closed =
      AsNobody({"reg", "export", "HKLM\\Software\\CtxTest", closed_.Path("x.reg")});
  EXPECT_EQ(closed.exit_code, 1);
  EXPECT_NE(closed.err.find("Permission denied"), std::string::npos) << closed.err;
  // The service runs as root and could have written into this folder, so the absent file shows
  // that the caller's rights were the ones applied.
  EXPECT_FALSE(std::filesystem::exists(closed_.Path("x.reg")));
  const ProgramRun exported =
      AsNobody({"reg", "export", "HKLM\\Software\\CtxTest", open_.Path("x.reg")});
  EXPECT_EQ(exported.exit_code, 0) << exported.err;
  struct stat written {};
  ASSERT_EQ(::stat(open_.Path("x.reg").c_str(), &written), 0);
  // A file created by the service on the caller's behalf would belong to root.
  EXPECT_EQ(written.st_uid, kNobody);
  const Result<std::string> written_back = files::ReadWholeFile(open_.Path("x.reg"));
  ASSERT_TRUE(written_back.ok()) << written_back.message();
  // Exporting to a file as nobody gives the same bytes as exporting to standard output as root.
  EXPECT_EQ(*written_back, before);

  EXPECT_EQ(Branch(), before);
  EXPECT_EQ(bus_.StopServer(), 0);
}

// Not the machine store's owner, the caller reaches the service by itself for the machine's keys
// and keeps its own HKEY_CURRENT_USER in its own process.
TEST_F(CliBusRegRightsTest, WithoutBusTheMachinesKeysAreTheServicesAndTheUsersOwnStayItsOwn) {
  ASSERT_TRUE(Start({}));
  ASSERT_EQ(AsRoot({"reg", "add", "HKLM\\Software\\CtxTest", "--value", "Text", "--data", "hi"})
                .exit_code,
            0);
  // The service's store is the machine store of the caller, who may not open it; its own
  // HKEY_CURRENT_USER store lives beside it, in a folder of its own.
  const std::string state = bus_.directory() + "/state";
  ASSERT_EQ(::mkdir((state + "/users").c_str(), 0755), 0);
  ASSERT_EQ(::chown((state + "/users").c_str(), kNobody, kNobody), 0);
  // No --bus here: the bus address comes from the standard variable for the system bus, and the
  // state directory points at the service's store, which the caller does not own.
  const test_support::EnvironmentChanges environment = {
      {"CTXMGR_STATE_DIR", state},
      {"HOME", nobody_home_.path()},
      {"DBUS_SYSTEM_BUS_ADDRESS", bus_.address()}};
  const ProgramRun machine = RunAsNobody({"reg", "query", "HKLM\\Software\\CtxTest"}, environment);
  EXPECT_EQ(machine.exit_code, 0) << machine.err;
  EXPECT_EQ(machine.out, AsRoot({"reg", "query", "HKLM\\Software\\CtxTest"}).out);
  const ProgramRun refused = RunAsNobody(
      {"reg", "add", "HKLM\\Software\\CtxTest", "--value", "Text", "--data", "mine"}, environment);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("E_ACCESSDENIED"), std::string::npos) << refused.err;
  // The same caller that was just refused a machine key may write here, as this key is kept in its
  // own store.
  const ProgramRun own = RunAsNobody(
      {"reg", "add", "HKCU\\Software\\Mine", "--value", "V", "--data", "mine"}, environment);
  EXPECT_EQ(own.exit_code, 0) << own.err;
  // A separate run reads the value back, so it must have been stored and not just held in the
  // memory of the first process.
  const ProgramRun read =
      RunAsNobody({"reg", "query", "HKCU\\Software\\Mine", "--value", "V"}, environment);
  EXPECT_EQ(read.exit_code, 0) << read.err;
  EXPECT_NE(read.out.find("REG_SZ    mine"), std::string::npos) << read.out;
  // The file is named by the caller's user id, which shows that the value went beside the machine
  // store and not into it.
  EXPECT_TRUE(std::filesystem::exists(state + "/users/65534.db"));
  EXPECT_EQ(bus_.StopServer(), 0);
}

TEST_F(CliBusRegRightsTest, AMemberOfTheGroupWritesAndImportsOnlyWhatItMayRead) {
  // RunAsNobody drops the supplementary groups but sets this group as the primary one, so
  // membership through the primary group has to be enough.
  ASSERT_TRUE(Start({"--admin-group", GroupName(kNobody)}));
  const ProgramRun added =
      AsNobody({"reg", "add", "HKLM\\Software\\CtxTest", "--value", "Text", "--data", "hi"});
  EXPECT_EQ(added.exit_code, 0) << added.err;
  const std::string before = Branch();
  EXPECT_NE(before.find("\"Text\"=\"hi\""), std::string::npos) << before;

  // The caller may write the registry in this test, so the failure can come only from the file,
  // which is root's with mode 0600. The service, being root, could have read it.
  const ProgramRun secret = AsNobody({"reg", "import", AddingFile("secret.reg", true)});
  EXPECT_EQ(secret.exit_code, 1);
  EXPECT_NE(secret.err.find("Permission denied"), std::string::npos) << secret.err;
  EXPECT_EQ(Branch(), before);
  // The same content in a readable file goes through, which ties the refusal above to the file's
  // mode.
  const ProgramRun readable = AsNobody({"reg", "import", AddingFile("copy.reg", false)});
  EXPECT_EQ(readable.exit_code, 0) << readable.err;
  EXPECT_NE(Branch().find("\"Added\"=\"yes\""), std::string::npos);
  EXPECT_EQ(bus_.StopServer(), 0);
}

}  // namespace
}  // namespace ctxmgr
