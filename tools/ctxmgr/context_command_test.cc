// The context commands, run as a user runs them: the built tool on a store of the test's own,
// with contexts imported from a .reg file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/files/whole_file.h"
#include "platform/test_support/child_process.h"
#include "platform/test_support/temporary_directory.h"

namespace {

using ctxmgr::test_support::ProgramRun;

// This .reg text gives the tests three nested contexts: the manufacturer Acme, its product class
// Scanner and the device S1. Two layers of escaping apply, C++ and .reg, so the four backslashes
// before acme.ini become two in the file and one in the store. InstallIndex is stored as the
// string "4", yet the commands are expected to report it as a number.
constexpr char kTree[] =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{3CA848DF-B06B-430B-8D32-BAF1A26A514E}\\ClassData]\r\n"
    "\"DefMfg\"=\"Acme\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Acme\\Photoweave\\CtxMgr]\r\n"
    "\"MfgCtxInfoFile\"=\"$TargetDir$\\\\acme.ini\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Acme\\Photoweave\\CtxMgr\\Strings]\r\n"
    "\"TargetDir\"=\"/opt/acme\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Acme\\Photoweave\\CtxMgr\\ProductClasses]\r\n"
    "\"Scanner\"=\"Installed\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Acme\\Photoweave\\Scanner]\r\n"
    "\"InstallIndex\"=\"4\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Acme\\Photoweave\\Scanner\\DeviceInstances\\S1\\Strings]\r\n"
    "\"Serial\"=\"42\"\r\n";

// googletest builds a new fixture object for each test, so every test starts with its own
// temporary directory and a store that no other test has touched.
class ContextCommandTest : public ::testing::Test {
 protected:
  // The tree is only written to disk here. Tests that need a fresh store simply don't call
  // Import(). If the write fails, the fatal assertion keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(ctxmgr::files::WriteWholeFileAtomically(folder_ + "/tree.reg", kTree).ok());
  }
  // Each call starts a separate process, so whatever one command leaves for the next must have
  // gone through the store on disk. The --store option goes ahead of the caller's arguments. HOME
  // and CTXMGR_STATE_DIR also point into the temporary directory, so a default path built from
  // either one would land there and not in the user's own files.
  ProgramRun Ctxmgr(const std::vector<std::string>& args) const {
    std::vector<std::string> arguments = {"--store", folder_ + "/store"};
    arguments.insert(arguments.end(), args.begin(), args.end());
    return ctxmgr::test_support::RunProgram(
        CTXMGR_BINARY, arguments, {{"HOME", folder_}, {"CTXMGR_STATE_DIR", folder_ + "/unused"}});
  }
  void Import() const { ASSERT_EQ(Ctxmgr({"reg", "import", folder_ + "/tree.reg"}).exit_code, 0); }

  ctxmgr::test_support::TemporaryDirectory directory_{"ctxmgr-cli"};
  // Members are initialized in the order of their declaration, so folder_ must stay below
  // directory_, whose path it copies.
  const std::string folder_ = directory_.path();
};

// Import() is left out on purpose: with nothing imported, the list holds one manufacturer context
// named #Corvanteq, not #Acme. The class ID looked up afterwards is the one whose ClassData key
// kTree fills in for the other tests.
TEST_F(ContextCommandTest, AFreshStoreWorksAtFirstUse) {
  const ProgramRun list = Ctxmgr({"list"});
  EXPECT_EQ(list.exit_code, 0) << list.err;
  EXPECT_EQ(list.out, "1 #Corvanteq\n");
  const ProgramRun registered = Ctxmgr({"reg", "query", "HKEY_CLASSES_ROOT\\QXKVO.CtxMgr\\CLSID"});
  EXPECT_NE(registered.out.find("{3CA848DF-B06B-430B-8D32-BAF1A26A514E}"), std::string::npos);
}

// Parents are listed before their children, and the level equals the number of parts in the ID, so
// #Acme#Scanner#S1 is at level 3.
TEST_F(ContextCommandTest, ListsAndShowsTheStoresContexts) {
  Import();
  EXPECT_EQ(Ctxmgr({"list"}).out, "1 #Acme\n2 #Acme#Scanner\n3 #Acme#Scanner#S1\n");
  const auto list = nlohmann::json::parse(Ctxmgr({"list", "--json"}).out);
  // This has to be a fatal check, because indexing a const JSON array past its end, as list[2]
  // would on a shorter list, is undefined.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2]["id"], "#Acme#Scanner#S1");
  EXPECT_EQ(list[2]["level"], 3);

  // The ID is passed in lower case and must come back in its stored spelling, which shows that the
  // lookup ignores case.
  const ProgramRun shown = Ctxmgr({"show", "#acme#scanner", "--json"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  const auto show = nlohmann::json::parse(shown.out);
  EXPECT_EQ(show["id"], "#Acme#Scanner");
  EXPECT_EQ(show["registryPath"], "Software\\Acme\\Photoweave\\Scanner");
  EXPECT_EQ(show["properties"]["InstallIndex"], 4);
  // A property without a value is still present in the output, as null, so a reader can tell it
  // from an unknown name.
  EXPECT_TRUE(show["properties"]["SerialNumber"].is_null());
  // An empty ID stands for the manufacturer context. Its DataFileName comes back with $TargetDir$
  // still in place: show does not expand strings.
  const auto manufacturer = nlohmann::json::parse(Ctxmgr({"show", "", "--json"}).out);
  EXPECT_EQ(manufacturer["id"], "#Acme");
  EXPECT_EQ(manufacturer["properties"]["DataFileName"], "$TargetDir$\\acme.ini");
}

TEST_F(ContextCommandTest, PropertiesAndFunctionDataAreWrittenAndReadBack) {
  Import();
  const std::string id = "#Acme#Scanner#S1";
  EXPECT_EQ(Ctxmgr({"set", id, "SerialNumber", "X-1"}).exit_code, 0);
  EXPECT_EQ(Ctxmgr({"get", id, "serialnumber"}).out, "X-1\n");
  // The connection type is written as a property and read back as function data of "1284.4", so
  // both commands must reach the same stored value.
  EXPECT_EQ(Ctxmgr({"set", id, "ConnectionType", "4"}).exit_code, 0);
  EXPECT_EQ(Ctxmgr({"func", "get", id, "1284.4", "ConnectionType"}).out, "4\n");
  EXPECT_EQ(Ctxmgr({"func", "set", id, "Scan", "Resolution", "600"}).exit_code, 0);
  const auto data =
      nlohmann::json::parse(Ctxmgr({"func", "get", id, "Scan", "Resolution", "--json"}).out);
  // Function data remains text even when it looks like a number: "600" is compared as a string
  // here, while InstallIndex below is a JSON number.
  EXPECT_EQ(data["data"], "600");
  const auto index =
      nlohmann::json::parse(Ctxmgr({"get", "#Acme#Scanner", "InstallIndex", "--json"}).out);
  EXPECT_EQ(index["value"], 4);
  EXPECT_EQ(Ctxmgr({"get", id, "InstallIndex"}).exit_code, 1);  // a device without one
}

TEST_F(ContextCommandTest, StringsAndExpansion) {
  Import();
  EXPECT_EQ(Ctxmgr({"strings", "#Acme#Scanner#S1"}).out, "Serial=42\n");
  // The device itself lists only Serial, as checked above, so $TargetDir$ has to come from the
  // manufacturer's strings. Expansion therefore looks beyond the context it is given.
  const ProgramRun expanded = Ctxmgr({"expand", "#Acme#Scanner#S1", "$Serial$ in $TargetDir$"});
  EXPECT_EQ(expanded.exit_code, 0);
  EXPECT_EQ(expanded.out, "42 in /opt/acme\n");
  // A name that nothing defines is left in the output as it was. The run then ends with 3, apart
  // from 1 for a failed operation and 2 for a wrong command line, so a script can tell an
  // incomplete expansion from an error.
  const ProgramRun pending = Ctxmgr({"expand", "", "$Nowhere$"});
  EXPECT_EQ(pending.exit_code, 3);
  EXPECT_EQ(pending.out, "$Nowhere$\n");
  EXPECT_NE(pending.err.find("S_FALSE"), std::string::npos);
}

TEST_F(ContextCommandTest, Settings) {
  Import();
  EXPECT_EQ(Ctxmgr({"settings", "get", "ManufacturerName"}).out, "Acme\n");
  // The imported tree has no DefaultLocaleID, so the first read fails with 1. The same read
  // succeeds after the set, and the value -5 shows that negative numbers survive the round trip.
  EXPECT_EQ(Ctxmgr({"settings", "get", "DefaultLocaleID"}).exit_code, 1);
  EXPECT_EQ(Ctxmgr({"settings", "set", "DefaultLocaleID", "-5"}).exit_code, 0);
  EXPECT_EQ(Ctxmgr({"settings", "get", "DefaultLocaleID"}).out, "-5\n");
  EXPECT_EQ(Ctxmgr({"settings", "set", "PCFriendlyName", "Front desk"}).exit_code, 0);
  const auto name =
      nlohmann::json::parse(Ctxmgr({"settings", "get", "PCFriendlyName", "--json"}).out);
  EXPECT_EQ(name["value"], "Front desk");
}

TEST_F(ContextCommandTest, BadArgumentsAreRefusedNamingThemAndChangeNothing) {
  Import();
  ASSERT_EQ(Ctxmgr({"list"}).exit_code, 0);  // the first load makes the keys it misses
  Ctxmgr({"reg", "export", "HKEY_LOCAL_MACHINE\\Software\\Acme", folder_ + "/before.reg"});
  struct Case {
    std::vector<std::string> args;
    std::string error;
    int exit_code = 2;  // a wrong command line; 1: the operation failed
  };
  // Rows without a third value expect exit code 2. The number rows cover trailing text (12x), a
  // value above the 32-bit maximum of 2147483647, empty text, leading white space and a leading
  // plus sign. The last two rows are well-formed commands that fail when carried out, hence 1.
  const std::vector<Case> cases = {
      {{"get", "#Acme#Scanner#S1", "Colour"}, "E_INVALIDARG: PROPERTY Colour"},
      {{"set", "#Acme#Scanner#S1", "InstallIndex", "12x"}, "E_INVALIDARG: VALUE 12x"},
      {{"set", "#Acme#Scanner#S1", "InstallIndex", "99999999999"}, "E_INVALIDARG: VALUE"},
      {{"settings", "set", "Colour", "red"}, "E_INVALIDARG: NAME Colour"},
      {{"settings", "set", "DefaultLocaleID", ""}, "E_INVALIDARG: VALUE"},
      {{"settings", "set", "DefaultLocaleID", "\v5"}, "E_INVALIDARG: VALUE"},
      {{"settings", "set", "DefaultLocaleID", "+5"}, "E_INVALIDARG: VALUE"},
      {{"get", "#Acme#Scanner#S1"}, "E_INVALIDARG"},
      {{"list", "extra"}, "E_INVALIDARG"},
      {{"show", "#Acme#Nothing"}, "E_FAIL: no context #Acme#Nothing", 1},
      {{"set", "#Acme#Scanner", "ConnectionType", "2"}, "E_FAIL: cannot set ConnectionType", 1},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Ctxmgr(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.args[0];
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  // The export is repeated after all the refused commands and compared with the first one as whole
  // files, so a partial write by any of them would show up.
  Ctxmgr({"reg", "export", "HKEY_LOCAL_MACHINE\\Software\\Acme", folder_ + "/after.reg"});
  EXPECT_EQ(ctxmgr::files::ReadWholeFile(folder_ + "/after.reg").value_or(""),
            ctxmgr::files::ReadWholeFile(folder_ + "/before.reg").value_or(""));
}

TEST_F(ContextCommandTest, DriveGivesTheStoredShareOrAnEmptyLineOnThisMachine) {
  Import();
  const std::string id = "#Acme#Scanner#S1";
  struct Case {
    const char* keyword;  // the Storage datum set before the run
    std::string data;
    std::string out;
  };
  // No machine running the tests has this share mounted, nor a device of this ID.
  const std::string share = "\\\\ctxmgr-test-nowhere\\Scans";
  // The rows share one store and build on each other, so their order matters. The row without a
  // keyword must come first, before any Storage data exists, and the last row runs with the
  // UNCPath that the row before it emptied.
  const std::vector<Case> cases = {
      {nullptr, "", "\n"},  // no Storage data at all
      {"UNCPath", share, share + "\n"},
      {"UNCPath", "", "\n"},
      {"DeviceInstanceId", "/devices/ctxmgr-test/absent", "\n"},
  };
  for (const Case& c : cases) {
    if (c.keyword != nullptr) {
      ASSERT_EQ(Ctxmgr({"func", "set", id, "Storage", c.keyword, c.data}).exit_code, 0);
    }
    const ProgramRun run = Ctxmgr({"drive", id});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, c.out) << (c.keyword ? c.keyword : "nothing");
    EXPECT_EQ(run.err, "");
  }
  // The absent device ID from the last row is still stored at this point, so this also checks that
  // the share is given in spite of it.
  ASSERT_EQ(Ctxmgr({"func", "set", id, "Storage", "UNCPath", share}).exit_code, 0);
  const ProgramRun json = Ctxmgr({"drive", "--json", id});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json({{"drivePrefix", share}}));
}

TEST_F(ContextCommandTest, DriveOfAContextThatDoesNotExistFails) {
  Import();
  // An empty ID and a missing one are different errors: drive "" is a complete command line that
  // fails with 1, while drive alone is refused with 2. In each row standard output must stay
  // empty.
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string error;
  } kCases[] = {
      {{"drive", "#Acme#Scanner#S9"}, 1, "error: 0x80004005 E_FAIL: no context #Acme#Scanner#S9"},
      {{"drive", "#Nobody"}, 1, "E_FAIL: no context #Nobody"},
      {{"drive", ""}, 1, "E_FAIL: the drive mapper needs a device context's ID"},
      {{"drive"}, 2, "E_INVALIDARG"},
      {{"drive", "#Acme#Scanner#S1", "extra"}, 2, "E_INVALIDARG"},
  };
  for (const auto& c : kCases) {
    const ProgramRun run = Ctxmgr(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  // A fresh store: the classes are registered at first use, and the context is still missing.
  const ProgramRun fresh = ctxmgr::test_support::RunProgram(
      CTXMGR_BINARY, {"--store", folder_ + "/fresh", "drive", "#Acme#Scanner#S1"},
      {{"HOME", folder_}});
  EXPECT_EQ(fresh.exit_code, 1);
  EXPECT_NE(fresh.err.find("E_FAIL: no context #Acme#Scanner#S1"), std::string::npos) << fresh.err;
}

// The expected answer comes from the tool's own devices listing, since mounted volumes differ
// between machines. The first volume with a mount point is used, and its first mount point must be
// what drive prints.
TEST_F(ContextCommandTest, DriveOfAMountedVolumeOfThisMachineIsItsMountPoint) {
  const ProgramRun devices = Ctxmgr({"devices", "--json"});
  ASSERT_EQ(devices.exit_code, 0) << devices.err;
  std::string volume, mount_point;
  const auto listing = nlohmann::json::parse(devices.out);
  for (const auto& device : listing["devices"]) {
    if (device["class"] == "Volume" && !device["mount_points"].empty()) {
      volume = device["id"];
      mount_point = device["mount_points"][0];
      break;
    }
  }
  // GTEST_SKIP returns from the test, so the steps below can rely on volume and mount_point being
  // filled.
  if (volume.empty()) GTEST_SKIP() << "this machine shows no mounted volume in its device tree";
  Import();
  const std::string id = "#Acme#Scanner#S1";
  ASSERT_EQ(Ctxmgr({"func", "set", id, "Storage", "DeviceInstanceId", volume}).exit_code, 0);
  const ProgramRun run = Ctxmgr({"drive", id});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, mount_point + "\n") << volume;
}

}  // namespace
