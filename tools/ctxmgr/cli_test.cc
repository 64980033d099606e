// Runs the built ctxmgr binary on a temporary store, as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/whole_file.h"
#include "platform/registry/deep_branch_for_test.h"
#include "platform/test_support/child_process.h"
#include "platform/test_support/temporary_directory.h"

namespace {

using ctxmgr::test_support::ProgramRun;

class CliTest : public ::testing::Test {
 protected:
  // Runs the tool with `args` (after --store and the test's store, when `withStore`), with
  // HOME and the default store in the test's folder.
  ProgramRun Ctxmgr(const std::vector<std::string>& args, bool withStore = true) const {
    std::vector<std::string> arguments;
    if (withStore) arguments = {"--store", folder_ + "/store"};
    arguments.insert(arguments.end(), args.begin(), args.end());
    return ctxmgr::test_support::RunProgram(
        CTXMGR_BINARY, arguments, {{"HOME", folder_}, {"CTXMGR_STATE_DIR", folder_ + "/unused"}});
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  void Write(const std::string& name, const std::string& content) const {
    ASSERT_EQ(ctxmgr::files::WriteWholeFileAtomically(Path(name), content), 0);
  }
  std::string Read(const std::string& name) const {
    return ctxmgr::files::ReadWholeFile(Path(name)).content;
  }

  ctxmgr::test_support::TemporaryDirectory directory_{"ctxmgr-cli"};
  const std::string folder_ = directory_.path();
};

TEST_F(CliTest, AddQueryAndDeleteValuesOfEveryType) {
  struct Case {
    std::vector<std::string> add;
    std::string line;
  } cases[] = {
      {{"--value", "Text", "--data", "hello world"}, "    Text    REG_SZ    hello world"},
      {{"--data", "dflt"}, "    (Default)    REG_SZ    dflt"},
      {{"--value", "N", "--type", "REG_DWORD", "--data", "255"}, "    N    REG_DWORD    0xff"},
      {{"--value", "H", "--type", "REG_DWORD", "--data", "0x10"}, "    H    REG_DWORD    0x10"},
      {{"--value", "Q", "--type", "REG_QWORD", "--data", "0x100000000"},
       "    Q    REG_QWORD    0x100000000"},
      {{"--value", "B", "--type", "REG_BINARY", "--data", "00ff10"},
       "    B    REG_BINARY    00FF10"},
      {{"--value", "M", "--type", "REG_MULTI_SZ", "--data", "a\\0b"},
       "    M    REG_MULTI_SZ    a\\0b"},
      {{"--value", "E", "--type", "REG_EXPAND_SZ", "--data", "%HOME%"},
       "    E    REG_EXPAND_SZ    %HOME%"},
      // Arguments reach the tool as they are: nothing reads quotes or expansions in them.
      {{"--value", "It's", "--data", "$HOME 'q' \"d\" `x`"},
       "    It's    REG_SZ    $HOME 'q' \"d\" `x`"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"reg", "add", "HKLM\\Software\\Mfg\\Sub"};
    args.insert(args.end(), c.add.begin(), c.add.end());
    const ProgramRun add = Ctxmgr(args);
    EXPECT_EQ(add.exit_code, 0) << add.err;
  }
  const ProgramRun query = Ctxmgr({"reg", "query", "HKEY_LOCAL_MACHINE\\software\\mfg\\"});
  EXPECT_EQ(query.exit_code, 0);
  EXPECT_EQ(query.err, "");
  EXPECT_EQ(query.out,
            "HKEY_LOCAL_MACHINE\\Software\\Mfg\nHKEY_LOCAL_MACHINE\\Software\\Mfg\\Sub\n");
  const ProgramRun sub = Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg\\Sub"});
  for (const auto& c : cases)
    EXPECT_NE(sub.out.find(c.line + "\n"), std::string::npos) << c.line << "\n" << sub.out;
  const ProgramRun one = Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg\\Sub", "--value", "n"});
  EXPECT_EQ(
      one.out,
      "HKEY_LOCAL_MACHINE\\Software\\Mfg\\Sub\n    n    REG_DWORD    0xff\n");  // as asked for
  const ProgramRun recursive = Ctxmgr({"reg", "query", "HKLM\\Software", "--recursive"});
  EXPECT_NE(recursive.out.find("\nHKEY_LOCAL_MACHINE\\Software\\Mfg\\Sub\n    Text    REG_SZ"),
            std::string::npos)
      << recursive.out;

  EXPECT_EQ(Ctxmgr({"reg", "delete", "HKLM\\Software\\Mfg\\Sub", "--value", "Text"}).exit_code, 0);
  EXPECT_EQ(Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg\\Sub", "--value", "Text"}).exit_code, 1);
  EXPECT_EQ(Ctxmgr({"reg", "delete", "HKLM\\Software\\Mfg"}).exit_code, 0);
  const ProgramRun gone = Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg\\Sub"});
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_EQ(gone.out, "");
  EXPECT_EQ(gone.err,
            "error: 0x80070002 ERROR_FILE_NOT_FOUND: cannot open HKLM\\Software\\Mfg\\Sub\n");
}

TEST_F(CliTest, RefusesBadArgumentsNamingThem) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"reg", "add", "HKLM\\A\\\\B"}, "error: 0x80070057 E_INVALIDARG: KEY HKLM\\A\\\\B: "},
      {{"reg", "add", "Software\\A"}, "error: 0x80070057 E_INVALIDARG: KEY Software\\A: "},
      {{"reg", "add", "HKLM\\A", "--type", "REG_WORD"},
       "error: 0x80070057 E_INVALIDARG: --type REG_WORD"},
      {{"reg", "add", "HKLM\\A", "--type", "REG_DWORD", "--data", "4294967296"},
       "error: 0x80070057 E_INVALIDARG: --data 4294967296"},
      {{"reg", "add", "HKLM\\A", "--type", "REG_DWORD", "--data", "-1"},
       "error: 0x80070057 E_INVALIDARG: --data -1"},
      {{"reg", "add", "HKLM\\A", "--type", "REG_BINARY", "--data", "0g"},
       "error: 0x80070057 E_INVALIDARG: --data must"},
      {{"reg", "add", "HKLM\\A", "--bogus"},
       "error: 0x80070057 E_INVALIDARG: unknown option --bogus"},
      {{"reg", "add", "HKLM\\A", "--value"},
       "error: 0x80070057 E_INVALIDARG: option --value needs a value"},
      {{"reg", "add"}, "error: 0x80070057 E_INVALIDARG: expected KEY"},
      {{"reg", "delete", "HKLM"},
       "error: 0x80070057 E_INVALIDARG: KEY HKLM: a root key cannot be deleted"},
      {{"reg", "frobnicate"}, "error: 0x80070057 E_INVALIDARG: unknown command: reg frobnicate"},
      {{"path", "#A", "Sideways"}, "error: 0x80070057 E_INVALIDARG: KIND Sideways"},
      {{"path", "#A", "5"}, "error: 0x80070057 E_INVALIDARG: no registry path"},
      {{"path", "#A", "InstanceID"}, "error: 0x80004005 E_FAIL: no registry path"},
      {{"path", "A", "1"}, "error: 0x80070057 E_INVALIDARG: no registry path"},
      {{"reg", "import", "/nonexistent/file.reg"},
       "error: 0x80070057 E_INVALIDARG: FILE /nonexistent/file.reg: "},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Ctxmgr(c.args);
    EXPECT_NE(run.exit_code, 0) << c.message;
    EXPECT_EQ(run.out, "") << c.message;
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("store/machine.db")) &&
               Ctxmgr({"reg", "query", "HKLM\\A"}).exit_code == 0)
      << "a refused add wrote nothing";
}

TEST_F(CliTest, PrintsRegistryPaths) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"path", "#A#B#C", "Functions"},
       "Software\\A\\Photoweave\\B\\DeviceInstances\\C\\Functions\n"},
      {{"path", "#A#B#C", "4", "--no-software"},
       "A\\Photoweave\\B\\DeviceInstances\\C\\Functions\n"},
      {{"path", "#A", "Base", "--append", "\\CtxMgr"}, "Software\\A\\Photoweave\\CtxMgr\n"},
      {{"path", "#A#B", "ProdClass"}, "Software\\A\\Photoweave\\B\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Ctxmgr(c.args, false);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
  for (const auto& help : {std::vector<std::string>{"path", "--help"},
                           {"reg", "import", "--help"},
                           {"reg", "--help"}}) {
    const ProgramRun run = Ctxmgr(help, false);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.out.starts_with("usage: ")) << run.out;
  }
}

TEST_F(CliTest, ExportThenImportGivesBackTheSameBranch) {
  Write("in.reg",
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Mfg]\n"
        "@=\"d\"\n\"S\"=\"a \\\"q\\\" \\\\\"\n\"D\"=dword:0000002a\n\"B\"=hex:01,02\n"
        "\"E\"=hex(2):25,00,00,00\n\"M\"=hex(7):61,00,00,00,00,00\n\"Q\"=hex(b):01,00,00,00,00,00,"
        "00,00\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Mfg\\Photoweave\\Deep]\n\"x\"=\"\xC3\xA4\"\n");
  ASSERT_EQ(Ctxmgr({"reg", "import", Path("in.reg")}).exit_code, 0);
  for (const std::string flag : {"", "--utf16"}) {
    std::vector<std::string> args = {"reg", "export", "HKLM\\Software\\Mfg", Path("out.reg")};
    if (!flag.empty()) args.push_back(flag);
    const ProgramRun exported = Ctxmgr(args);
    ASSERT_EQ(exported.exit_code, 0) << exported.err;
    const std::string first = Read("out.reg");
    EXPECT_EQ(first.starts_with("\xFF\xFE"), !flag.empty());
    const ProgramRun before = Ctxmgr({"reg", "query", "HKLM\\Software", "--recursive"});
    ASSERT_EQ(Ctxmgr({"reg", "delete", "HKLM\\Software\\Mfg"}).exit_code, 0);
    ASSERT_EQ(Ctxmgr({"reg", "import", Path("out.reg")}).exit_code, 0);
    EXPECT_EQ(Ctxmgr({"reg", "query", "HKLM\\Software", "--recursive"}).out, before.out);
    ASSERT_EQ(Ctxmgr(args).exit_code, 0);
    EXPECT_EQ(Read("out.reg"), first);
  }
}

TEST_F(CliTest, AMalformedFileChangesNothing) {
  ASSERT_EQ(Ctxmgr({"reg", "add", "HKLM\\Software\\Keep", "--value", "v", "--data", "1"}).exit_code,
            0);
  const ProgramRun before = Ctxmgr({"reg", "query", "HKLM\\Software", "--recursive"});
  Write("bad.reg",
        "Windows Registry Editor Version 5.00\n\n"
        "[-HKEY_LOCAL_MACHINE\\Software\\Keep]\n"
        "[HKEY_LOCAL_MACHINE\\Software\\New]\n"
        "\"ok\"=\"fine\"\n"
        "\"bad\"=dword:xyz\n");
  const ProgramRun run = Ctxmgr({"reg", "import", Path("bad.reg")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(
      run.err.starts_with("error: 0x80070057 E_INVALIDARG: FILE " + Path("bad.reg") + " line 6: "))
      << run.err;
  EXPECT_EQ(Ctxmgr({"reg", "query", "HKLM\\Software", "--recursive"}).out, before.out);
}

// A key's values, then its direct subkeys' paths; with --recursive the same for each key below.
TEST_F(CliTest, RecursiveQueryListsEachKeysValuesAndDirectSubkeys) {
  for (const char* key :
       {"HKLM\\Software\\T\\A\\A1", "HKLM\\Software\\T\\A\\A2", "HKLM\\Software\\T\\B"}) {
    ASSERT_EQ(Ctxmgr({"reg", "add", key}).exit_code, 0);
  }
  ASSERT_EQ(Ctxmgr({"reg", "add", "HKLM\\Software\\T\\A", "--value", "v", "--data", "1"}).exit_code,
            0);
  const ProgramRun run = Ctxmgr({"reg", "query", "HKLM\\Software\\T", "--recursive"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out,
            "HKEY_LOCAL_MACHINE\\Software\\T\n"
            "HKEY_LOCAL_MACHINE\\Software\\T\\A\n"
            "HKEY_LOCAL_MACHINE\\Software\\T\\B\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\Software\\T\\A\n"
            "    v    REG_SZ    1\n"
            "HKEY_LOCAL_MACHINE\\Software\\T\\A\\A1\n"
            "HKEY_LOCAL_MACHINE\\Software\\T\\A\\A2\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\Software\\T\\A\\A1\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\Software\\T\\A\\A2\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\Software\\T\\B\n");
}

// A branch of 100,000 levels written straight into the store file: export and recursive query
// refuse it with a message, delete removes it; none of them crashes or stalls.
TEST_F(CliTest, ABranchAHundredThousandLevelsDeep) {
  ASSERT_EQ(Ctxmgr({"reg", "add", "HKLM\\Software\\Deep"}).exit_code, 0);
  const std::string database = Path("store/machine.db");
  const std::int64_t before = ctxmgr::registry::CountKeys(database);
  ctxmgr::registry::AddDeepBranch(database, {u"Software", u"Deep"}, u"k", 100000);
  const std::string refused =
      "error: 0x80070057 E_INVALIDARG: cannot open HKLM\\Software\\Deep: it holds keys more than "
      "512 levels deep\n";
  EXPECT_EQ(Ctxmgr({"reg", "query", "HKLM\\Software\\Deep", "--recursive"}).err, refused);
  const ProgramRun exported = Ctxmgr({"reg", "export", "HKLM\\Software\\Deep", Path("deep.reg")});
  EXPECT_EQ(exported.exit_code, 1);
  EXPECT_EQ(exported.err, refused);
  EXPECT_FALSE(std::filesystem::exists(Path("deep.reg")));
  EXPECT_EQ(Ctxmgr({"reg", "query", "HKLM\\Software\\Deep"}).exit_code, 0);  // one key at a time
  EXPECT_EQ(Ctxmgr({"reg", "delete", "HKLM\\Software\\Deep"}).exit_code, 0);
  EXPECT_EQ(ctxmgr::registry::CountKeys(database), before - 1);
}

}  // namespace
