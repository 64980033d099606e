// The INI commands of the tool as a user meets them: apply-defaults on a data file, save and load
// of the state file, on a store of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/files/whole_file.h"
#include "platform/test_support/child_process.h"
#include "platform/test_support/temporary_directory.h"

namespace {

using ctxmgr::test_support::ProgramRun;

// Each test runs the built program as a child process against a store in its own temporary folder,
// so tests share no registry values, and files are checked through what the program leaves on
// disk.
class StateFileCommandTest : public ::testing::Test {
 protected:
  // The --store option goes before the command's own arguments. HOME and CTXMGR_STATE_DIR also
  // point into the temporary folder, so a run that consulted them would still stay inside it.
  ProgramRun Ctxmgr(const std::vector<std::string>& args) const {
    std::vector<std::string> arguments = {"--store", folder_ + "/store"};
    arguments.insert(arguments.end(), args.begin(), args.end());
    return ctxmgr::test_support::RunProgram(
        CTXMGR_BINARY, arguments, {{"HOME", folder_}, {"CTXMGR_STATE_DIR", folder_ + "/unused"}});
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // ASSERT_TRUE can only be used in a function returning void, and it leaves this helper, not the
  // test that called it.
  void Write(const std::string& name, const std::string& content) const {
    ASSERT_TRUE(ctxmgr::files::WriteWholeFileAtomically(Path(name), content).ok());
  }
  // A file that cannot be read gives an empty string, which then fails the caller's comparison
  // with its text.
  std::string Read(const std::string& name) const {
    return ctxmgr::files::ReadWholeFile(Path(name)).value_or("");
  }
  // Returns standard output alone; the exit code and the error text of the query are dropped.
  std::string Query(const std::string& key) const { return Ctxmgr({"reg", "query", key}).out; }

  ctxmgr::test_support::TemporaryDirectory directory_{"ctxmgr-state-cli"};
  // Must stay declared after directory_: members are initialised in declaration order, and this
  // one reads the directory's path.
  const std::string folder_ = directory_.path();
};

TEST_F(StateFileCommandTest, ApplyDefaultsWritesEveryEntryAndSaysHowMany) {
  // The two spellings of the root key are the same 32 bits: 0x80000002 is 2147483650, and less
  // 4294967296 that is -2147483646. Both entries must therefore land under HKLM. The fourth field
  // is the registry type, 1 for REG_SZ and 4 for REG_DWORD. [Other] has to be left alone by the
  // first run.
  Write("class.ini",
        "[.ProductClass.RegistryDefaults]\nCount=2\n"
        "0=0x80000002,Software\\Maker\\Camera,Mode,1,automatic\n"
        "1=-2147483646,Software\\Maker\\Camera,Retries,4,3\n"
        "[Other]\nCount=1\n0=0x80000002,Software\\Maker\\Other,Kind,1,other\n");
  const ProgramRun run = Ctxmgr({"apply-defaults", Path("class.ini")});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "2 of 2 registry defaults applied\n");
  const std::string camera = Query("HKLM\\Software\\Maker\\Camera");
  EXPECT_NE(camera.find("    Mode    REG_SZ    automatic\n"), std::string::npos) << camera;
  EXPECT_NE(camera.find("    Retries    REG_DWORD    0x3\n"), std::string::npos) << camera;

  // With --section the same file yields the other section's single entry, and --json replaces the
  // sentence by an object with the two counts.
  const ProgramRun other =
      Ctxmgr({"apply-defaults", Path("class.ini"), "--section", "Other", "--json"});
  EXPECT_EQ(other.exit_code, 0) << other.err;
  EXPECT_EQ(nlohmann::json::parse(other.out),
            nlohmann::json({{"section", "Other"}, {"count", 1}, {"applied", 1}}));
}

TEST_F(StateFileCommandTest, ApplyDefaultsReportsTheEntryThatStoppedIt) {
  // Entry 1 has an empty value and stops the run. Entry 0 was already written and stays, entry 2
  // is not reached, hence 1 of 3.
  Write("class.ini",
        "[.ProductClass.RegistryDefaults]\nCount=3\n"
        "0=0x80000002,Software\\Maker\\Camera,Mode,1,automatic\n"
        "1=0x80000002,Software\\Maker\\Camera,Empty,1,\n"
        "2=0x80000002,Software\\Maker\\Camera,Late,1,late\n");
  const ProgramRun run = Ctxmgr({"apply-defaults", Path("class.ini")});
  EXPECT_EQ(run.exit_code, 1);
  // The count goes to standard output even when the run fails; the reason goes to standard error.
  EXPECT_EQ(run.out, "1 of 3 registry defaults applied\n");
  EXPECT_NE(run.err.find("entry 1 of [.ProductClass.RegistryDefaults]"), std::string::npos)
      << run.err;
  EXPECT_EQ(Query("HKLM\\Software\\Maker\\Camera").find("Late"), std::string::npos);
}

TEST_F(StateFileCommandTest, FilesThatCannotServeAreRefusedBeforeUse) {
  Write("real.ini", "[.ProductClass.RegistryDefaults]\nCount=1\n0=0x80000002,S,N,1,x\n");
  std::filesystem::create_symlink(Path("real.ini"), Path("link.ini"));
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
  // command that simply opened it would hang this test.
  ASSERT_EQ(::mkfifo(Path("fifo.ini").c_str(), 0600), 0);
  // A dash is a usage error with status 2, while a name that was understood but cannot serve gives
  // 1. /dev/zero would never reach an end if it were read, and 300 characters exceed the limit of
  // 259 bytes.
  const struct {
    std::string file;
    int exit_code;
    std::string message;
  } kCases[] = {
      {Path("missing.ini"), 1, "no such file"},
      {Path("fifo.ini"), 1, "not a regular file"},
      {folder_, 1, "not a regular file"},
      {"/dev/zero", 1, "not a regular file"},
      {"-", 2, "- is not accepted"},
      {Path(std::string(300, 'x')), 1, "the name must have 1 to 259 bytes"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const ProgramRun run = Ctxmgr({"apply-defaults", c.file});
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // A symlink is followed to the file it names.
  const ProgramRun linked = Ctxmgr({"apply-defaults", Path("link.ini")});
  EXPECT_EQ(linked.exit_code, 0) << linked.err;
  EXPECT_EQ(linked.out, "1 of 1 registry defaults applied\n");
}

// Context 0 has one registry-backed string: its name, two numbers, the root key, the key path, the
// value name and the value. Loading it writes 6,1,C:\Outbox, so the two numbers are stored in
// front of the value. Context 1 has no strings and shows that a zero Count is accepted.
constexpr char kTwoContexts[] =
    "[.ContextManager]\nName=Saved\n"
    "[.ContextManager.ContextDescriptions]\nName=ContextDescriptions\nCount=2\n"
    "[.ContextManager.ContextDescriptions.ContextDescription:0]\nContextID=#Maker\n"
    "[.ContextManager.ContextDescriptions.ContextDescription:0.ContextStrings]\nCount=1\n"
    "0=Outbox,6,1,-2147483646,Software\\Maker\\Camera,Outbox,C:\\Outbox\n"
    "[.ContextManager.ContextDescriptions.ContextDescription:1]\nContextID=#Maker#Camera\n"
    "[.ContextManager.ContextDescriptions.ContextDescription:1.ContextStrings]\nCount=0\n";

TEST_F(StateFileCommandTest, SaveWritesTheManagersContextsAndLoadShowsWhatItRead) {
  const ProgramRun save = Ctxmgr({"save", Path("state.ini")});
  EXPECT_EQ(save.exit_code, 0) << save.err;
  EXPECT_EQ(save.out, "");
  const std::string saved = Read("state.ini");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with this section.
  EXPECT_EQ(saved.rfind("[.ContextManager]\nName=ContextManager\n\n", 0), 0u) << saved;
  // The store is new, so this context is one the manager has without any having been added by the
  // test.
  EXPECT_NE(saved.find("ContextID=#Corvanteq\n"), std::string::npos) << saved;

  Write("two.ini", kTwoContexts);
  // The listed contexts are the file's alone; #Corvanteq, which the save found, is absent. The
  // number in front is the level: #Maker#Camera has two parts and gives 2.
  const ProgramRun load = Ctxmgr({"load", Path("two.ini"), "--then-list"});
  EXPECT_EQ(load.exit_code, 0) << load.err;
  EXPECT_EQ(load.out, "1 #Maker\n2 #Maker#Camera\n");
  // The registry-backed string wrote its value while it loaded.
  EXPECT_NE(Query("HKLM\\Software\\Maker\\Camera").find("    Outbox    REG_SZ    6,1,C:\\Outbox\n"),
            std::string::npos);
  const ProgramRun json = Ctxmgr({"load", Path("two.ini"), "--then-list", "--json"});
  EXPECT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(R"([{"id": "#Maker", "level": 1},
                                      {"id": "#Maker#Camera", "level": 2}])"));
  // Without --then-list the load prints nothing; the manager ends with the command.
  const ProgramRun quiet = Ctxmgr({"load", Path("two.ini")});
  EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
}

TEST_F(StateFileCommandTest, APrefixNamesTheSectionsOnBothSides) {
  // The prefix goes in front of the dot, so Backup turns [.ContextManager] into
  // [Backup.ContextManager]. Loading finds the sections only when given the same prefix.
  ASSERT_EQ(Ctxmgr({"save", Path("state.ini"), "--prefix", "Backup"}).exit_code, 0);
  const std::string saved = Read("state.ini");
  EXPECT_EQ(saved.rfind("[Backup.ContextManager]\n", 0), 0u) << saved;
  EXPECT_EQ(Ctxmgr({"load", Path("state.ini"), "--prefix", "Backup", "--then-list"}).out,
            "1 #Corvanteq\n");
  // Under another prefix the file holds nothing: the manager is left empty.
  EXPECT_EQ(Ctxmgr({"load", Path("state.ini"), "--prefix", "Other", "--then-list"}).out, "");
}

TEST_F(StateFileCommandTest, AFailedLoadOrSaveSaysSoWithStatusOne) {
  // Count promises three strings but only entry 0 is there, so the load fails partway through the
  // first context.
  Write("short.ini",
        "[.ContextManager.ContextDescriptions]\nCount=1\n"
        "[.ContextManager.ContextDescriptions.ContextDescription:0]\nContextID=#Maker\n"
        "[.ContextManager.ContextDescriptions.ContextDescription:0.ContextStrings]\nCount=3\n"
        "0=a,1,0,0,,,x\n");
  const ProgramRun load = Ctxmgr({"load", Path("short.ini"), "--then-list"});
  EXPECT_EQ(load.exit_code, 1);
  EXPECT_NE(load.err.find("cannot load the state from"), std::string::npos) << load.err;
  // --then-list prints nothing after a failed load, so a script cannot take a partial list for the
  // full one.
  EXPECT_EQ(load.out, "");

  const ProgramRun missing = Ctxmgr({"load", Path("missing.ini")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("no such file"), std::string::npos) << missing.err;
  // Saving does not create the folders leading to the file.
  const ProgramRun folder = Ctxmgr({"save", Path("no/folder/state.ini")});
  EXPECT_EQ(folder.exit_code, 1);
  EXPECT_NE(folder.err.find("no such folder"), std::string::npos) << folder.err;
  const ProgramRun device = Ctxmgr({"save", "/dev/null"});
  EXPECT_EQ(device.exit_code, 1);
  EXPECT_NE(device.err.find("not a regular file"), std::string::npos) << device.err;
  // As with apply-defaults, a dash is a usage error and gives 2 instead of 1.
  EXPECT_EQ(Ctxmgr({"save", "-"}).exit_code, 2);
}

TEST_F(StateFileCommandTest, SavingThroughASymlinkUpdatesItsTargetAndKeepsOtherSections) {
  // The comment and the foreign section are there to show that a save merges into the file instead
  // of rewriting it from nothing.
  Write("real.ini", "; kept\n[Mine]\nk=v\n");
  std::filesystem::create_symlink(Path("real.ini"), Path("link.ini"));
  const ProgramRun save = Ctxmgr({"save", Path("link.ini")});
  EXPECT_EQ(save.exit_code, 0) << save.err;
  // Replacing the link's own name with a new file would pass a check of the text read through the
  // link, so the link itself is checked too.
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.ini")));
  const std::string text = Read("real.ini");
  // The old text must come first and unchanged, with the manager's sections added after a blank
  // line.
  EXPECT_EQ(text.rfind("; kept\n[Mine]\nk=v\n\n[.ContextManager]\n", 0), 0u) << text;
}

}  // namespace
