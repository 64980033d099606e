// ctxmgr doctor on stores of the test's own: a sound one passes, and each fault (a damaged file,
// a directory others may write, a plug-in directory others may write, a registered plug-in class
// no module serves) is reported with what to do, and fails the run.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/files/whole_file.h"
#include "platform/test_support/child_process.h"
#include "platform/test_support/temporary_directory.h"

namespace {

using ctxmgr::test_support::ProgramRun;
using nlohmann::json;

constexpr char kExamplePlugIn[] = "{6F813EDA-D49F-457F-87E5-4CF85CCC207C}";
constexpr char kPlugInsKey[] = "HKLM\\Software\\Acme\\Photoweave\\CtxInfo\\PlugIns";

ProgramRun CtxmgrOn(const std::string& store, const std::string& home,
                    const std::vector<std::string>& args) {
  std::vector<std::string> arguments = {"--store", store};
  arguments.insert(arguments.end(), args.begin(), args.end());
  return ctxmgr::test_support::RunProgram(CTXMGR_BINARY, arguments,
                                          {{"HOME", home}, {"CTXMGR_STATE_DIR", home + "/unused"}});
}

// Registers `clsid` as the plug-in of the product class Acme\Scanner.
void RegisterPlugIn(const std::string& store, const std::string& clsid) {
  const std::string home = store.substr(0, store.rfind('/'));
  const ProgramRun added =
      CtxmgrOn(store, home, {"reg", "add", kPlugInsKey, "--value", "Scanner", "--data", clsid});
  ASSERT_EQ(added.exit_code, 0) << added.err;
}

constexpr char kTree[] =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{3CA848DF-B06B-430B-8D32-BAF1A26A514E}\\ClassData]\r\n"
    "\"DefMfg\"=\"Acme\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Acme\\Photoweave\\CtxMgr]\r\n"
    "\"MfgCtxInfoFile\"=\"$TargetDir$\\\\acme.ini\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Acme\\Photoweave\\CtxMgr\\ProductClasses]\r\n"
    "\"Scanner\"=\"Installed\"\r\n\r\n";

class DoctorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(plugins_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(plugins_.c_str(), 0755), 0);  // whatever the umask
    const ctxmgr::Result<std::string> module =
        ctxmgr::files::ReadWholeFile(CTXMGR_EXAMPLE_PLUGIN_MODULE);
    ASSERT_TRUE(module.ok()) << module.message();
    ASSERT_TRUE(
        ctxmgr::files::WriteWholeFileAtomically(plugins_ + "/example_ctx_info.so", *module, 0755)
            .ok());
    ASSERT_TRUE(ctxmgr::files::WriteWholeFileAtomically(directory_.Path("tree.reg"), kTree).ok());
    ASSERT_EQ(Ctxmgr({"reg", "import", directory_.Path("tree.reg")}).exit_code, 0);
    ASSERT_EQ(Ctxmgr({"classes", "register"}).exit_code, 0);
  }

  ProgramRun Ctxmgr(const std::vector<std::string>& args) const {
    return CtxmgrOn(store_, directory_.path(), args);
  }

  // ctxmgr doctor ARGS, looking for the service on a bus that is not there, so that what the
  // machine's own system bus holds does not count in the store's checks.
  ProgramRun Doctor(std::vector<std::string> args) const {
    args.insert(args.begin(), "doctor");
    args.insert(args.end(), {"--bus", "unix:path=" + directory_.Path("no-bus")});
    return Ctxmgr(args);
  }

  // The doctor's JSON report, with the plug-in directory `plugins`.
  json Report(const std::string& plugins, int* exit_code) const {
    const ProgramRun run = Doctor({"--json", "--plugin-dir", plugins});
    *exit_code = run.exit_code;
    return json::parse(run.out);
  }

  // The first check whose name begins with `check`.
  static const json* Find(const json& report, const std::string& check) {
    for (const json& entry : report["checks"]) {
      if (entry["check"].get<std::string>().starts_with(check)) return &entry;
    }
    return nullptr;
  }

  ctxmgr::test_support::TemporaryDirectory directory_{"ctxmgr-doctor"};
  const std::string store_ = directory_.Path("store");
  const std::string plugins_ = directory_.Path("plugins");
};

// A directory that belongs to root and that no one else may write, whoever runs the test.
constexpr char kRootsDirectory[] = "/usr";

TEST_F(DoctorTest, ASoundStorePassesEveryCheck) {
  int exit_code = -1;
  const json report = Report(kRootsDirectory, &exit_code);
  EXPECT_EQ(exit_code, 0) << report.dump(2);
  EXPECT_EQ(report["healthy"], true);
  for (const char* check : {"store opens", "schema version", "integrity", "store directory",
                            "class QXKVO.CtxMgr", "class QXKVO.DriveMapper", "manager"}) {
    ASSERT_NE(Find(report, check), nullptr) << check;
    EXPECT_EQ((*Find(report, check))["status"], "ok") << check;
  }
  EXPECT_NE((*Find(report, "manager"))["detail"].get<std::string>().find("Acme"),
            std::string::npos);
  // What cannot be checked is said so, not passed.
  EXPECT_EQ((*Find(report, "service"))["status"], "unavailable");
  const ProgramRun text = Doctor({"--plugin-dir", kRootsDirectory});
  EXPECT_EQ(text.exit_code, 0) << text.out;
  EXPECT_NE(text.out.find("ok   integrity: ok\n"), std::string::npos) << text.out;
}

// The example plug-in registered for a product class, its module in a trusted directory of the
// test's own: the loader's rule takes it, and so does doctor.
TEST_F(DoctorTest, ARegisteredPlugInServedByATrustedModulePasses) {
  RegisterPlugIn(store_, kExamplePlugIn);
  int exit_code = -1;
  const json report = Report(plugins_, &exit_code);
  EXPECT_EQ(exit_code, 0) << report.dump(2);
  EXPECT_EQ((*Find(report, "plug-in directory"))["status"], "ok") << report.dump(2);
  const json* plugin = Find(report, "plug-in Acme\\Scanner");
  ASSERT_NE(plugin, nullptr) << report.dump(2);
  EXPECT_EQ((*plugin)["status"], "ok");
  EXPECT_NE((*plugin)["detail"].get<std::string>().find("example_ctx_info.so"), std::string::npos)
      << report.dump(2);
}

struct Fault {
  const char* name;
  std::function<void(const std::string& store, const std::string& plugins)> make;
  bool own_plugins;   // check the test's plug-in directory instead of a sound one
  const char* check;  // the check that must fail
};

class DoctorFaultTest : public DoctorTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(DoctorFaultTest, IsReportedWithWhatToDoAndFailsTheRun) {
  const Fault& fault = GetParam();
  fault.make(store_, plugins_);
  int exit_code = -1;
  const json report = Report(fault.own_plugins ? plugins_ : kRootsDirectory, &exit_code);
  EXPECT_EQ(exit_code, 1);
  EXPECT_EQ(report["healthy"], false);
  const json* check = Find(report, fault.check);
  ASSERT_NE(check, nullptr) << report.dump(2);
  EXPECT_EQ((*check)["status"], "failed") << report.dump(2);
  EXPECT_FALSE((*check)["advice"].get<std::string>().empty());
  // The store mends some faults itself once it is opened (the modes of its files): the text
  // report gets the fault afresh.
  fault.make(store_, plugins_);
  const ProgramRun text = Doctor({"--plugin-dir", fault.own_plugins ? plugins_ : kRootsDirectory});
  EXPECT_EQ(text.exit_code, 1);
  EXPECT_NE(text.out.find(std::string("FAIL ") + fault.check), std::string::npos) << text.out;
  EXPECT_NE(text.err.find("checks failed"), std::string::npos) << text.err;
}

void Damage(const std::string& store, const std::string&) {
  for (const char* suffix : {"-wal", "-shm"}) ::unlink((store + "/machine.db" + suffix).c_str());
  ASSERT_TRUE(
      ctxmgr::files::WriteWholeFileAtomically(store + "/machine.db", std::string(8192, 'x'), 0600)
          .ok());
}

// The first page (the header and the schema) stays, so the file opens as a store; every page
// behind it is overwritten, which the integrity check finds.
void DamagePages(const std::string& store, const std::string&) {
  // The pages first move from the write-ahead log into the file (a file damaged before has
  // nothing there to move; its size below shows that the pages are in the file).
  sqlite3* connection = nullptr;
  ASSERT_EQ(sqlite3_open((store + "/machine.db").c_str(), &connection), SQLITE_OK);
  sqlite3_exec(connection, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(connection);
  auto read = ctxmgr::files::ReadWholeFile(store + "/machine.db");
  ASSERT_TRUE(read.ok()) << read.message();
  std::string& bytes = *read;
  ASSERT_GT(bytes.size(), 100u);
  std::size_t page =
      (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  if (page == 1) page = 65536;
  ASSERT_GT(bytes.size(), page) << "the store has one page only";
  for (std::size_t at = page; at < bytes.size(); ++at) bytes[at] = static_cast<char>(0xA5);
  ASSERT_TRUE(ctxmgr::files::WriteWholeFileAtomically(store + "/machine.db", bytes, 0600).ok());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DoctorFaultTest,
    ::testing::Values(Fault{"DamagedFile", &Damage, false, "store opens"},
                      Fault{"DamagedPages", &DamagePages, false, "integrity"},
                      Fault{"WorldWritableDirectory",
                            [](const std::string& store, const std::string&) {
                              ASSERT_EQ(::chmod(store.c_str(), 0777), 0);
                            },
                            false, "store directory"},
                      Fault{"WorldReadableFile",
                            [](const std::string& store, const std::string&) {
                              ASSERT_EQ(::chmod((store + "/machine.db").c_str(), 0644), 0);
                            },
                            false, "store file " /* and the file's name */},
                      Fault{"PluginDirectoryWritableByOthers",
                            [](const std::string&, const std::string& plugins) {
                              ASSERT_EQ(::chmod(plugins.c_str(), 0777), 0);
                            },
                            true, "plug-in directory"},
                      Fault{"RegisteredPlugInWithoutModule",
                            [](const std::string& store, const std::string&) {
                              RegisterPlugIn(store, "{00000000-1111-2222-3333-444444444444}");
                            },
                            true, "plug-in Acme\\Scanner"},
                      Fault{"PlugInModuleWritableByOthers",
                            [](const std::string& store, const std::string& plugins) {
                              RegisterPlugIn(store, kExamplePlugIn);
                              ASSERT_EQ(::chmod((plugins + "/example_ctx_info.so").c_str(), 0777),
                                        0);
                            },
                            true, "plug-in Acme\\Scanner"}),
    [](const ::testing::TestParamInfo<Fault>& param) { return std::string(param.param.name); });

}  // namespace
