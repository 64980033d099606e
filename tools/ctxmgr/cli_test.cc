// Runs the built ctxmgr binary on a temporary store, as a user would: an argument vector, its
// own environment, stdout and stderr apart.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/files/whole_file.h"
#include "platform/registry/deep_branch_for_test.h"
#include "platform/test_support/child_process.h"
#include "platform/test_support/temporary_directory.h"

namespace {

using ctxmgr::test_support::ProgramRun;

// Each test gets a fresh temporary folder, and every run of the tool is a new process. What one
// command leaves for the next is therefore only what it wrote to the store or to files in that
// folder.
class CliTest : public ::testing::Test {
 protected:
  // Runs the tool with `args` (after --store and the test's store, when `withStore`), with
  // HOME and the default store in the test's folder.
  ProgramRun Ctxmgr(const std::vector<std::string>& args, bool with_store = true) const {
    std::vector<std::string> arguments;
    // The option goes before the command words. Without it the tool is left with CTXMGR_STATE_DIR
    // from the environment below, which also points into the test's folder, so the user's own
    // store is not touched.
    if (with_store) arguments = {"--store", folder_ + "/store"};
    arguments.insert(arguments.end(), args.begin(), args.end());
    return ctxmgr::test_support::RunProgram(
        CTXMGR_BINARY, arguments, {{"HOME", folder_}, {"CTXMGR_STATE_DIR", folder_ + "/unused"}});
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // A failed ASSERT returns from this helper only. The calling test carries on, with the failure
  // recorded.
  void Write(const std::string& name, const std::string& content) const {
    ASSERT_TRUE(ctxmgr::files::WriteWholeFileAtomically(Path(name), content).ok());
  }
  // A file that cannot be read gives the same empty string as an empty file, so compare against
  // content that is not empty when the file must exist.
  std::string Read(const std::string& name) const {
    return ctxmgr::files::ReadWholeFile(Path(name)).value_or("");
  }
  // Text without a newline comes back whole, because find then returns npos and substr takes
  // everything.
  static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

  // Must stay declared before folder_, which is initialised from it; members are initialised in
  // order of declaration.
  ctxmgr::test_support::TemporaryDirectory directory_{"ctxmgr-cli"};
  const std::string folder_ = directory_.path();
};

// Writes one value of each type to a single key, reads them back in several ways, then deletes
// first a value and then the whole branch. The later steps rely on the values the loop has
// written.
TEST_F(CliTest, AddQueryAndDeleteValuesOfEveryType) {
  struct Case {
    std::vector<std::string> add;
    std::string line;
  } cases[] = {
      {{"--value", "Text", "--data", "hello world"}, "    Text    REG_SZ    hello world"},
      {{"--data", "dflt"}, "    (Default)    REG_SZ    dflt"},
      {{"--value", "N", "--type", "REG_DWORD", "--data", "255"}, "    N    REG_DWORD    0xff"},
      {{"--value", "H", "--type", "reg_dword", "--data", "0x10"}, "    H    REG_DWORD    0x10"},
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
  // The rows differ in their value names, so none overwrites another and one query of Sub can show
  // them all.
  for (const auto& c : cases) {
    std::vector<std::string> args = {"reg", "add", "HKLM\\Software\\Mfg\\Sub"};
    args.insert(args.end(), c.add.begin(), c.add.end());
    const ProgramRun add = Ctxmgr(args);
    EXPECT_EQ(add.exit_code, 0) << add.err;
  }
  // Asks in lower case and with a trailing backslash; the answer must show the key as it was first
  // spelled. Mfg was created only on the way to Sub and has no values, so its path is followed
  // directly by the blank line and the subkey.
  const ProgramRun query = Ctxmgr({"reg", "query", "HKEY_LOCAL_MACHINE\\software\\mfg\\"});
  EXPECT_EQ(query.exit_code, 0);
  EXPECT_EQ(query.err, "");
  EXPECT_EQ(query.out,
            "HKEY_LOCAL_MACHINE\\Software\\Mfg\n\nHKEY_LOCAL_MACHINE\\Software\\Mfg\\Sub\n");
  const ProgramRun sub = Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg\\Sub"});
  for (const auto& c : cases)
    EXPECT_NE(sub.out.find(c.line + "\n"), std::string::npos) << c.line << "\n" << sub.out;
  // The value was stored as "N" and is asked for as "n": the lookup ignores case, and the output
  // repeats the spelling of the request. 255 was written in decimal and is shown as 0xff.
  const ProgramRun one = Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg\\Sub", "--value", "n"});
  EXPECT_EQ(
      one.out,
      "HKEY_LOCAL_MACHINE\\Software\\Mfg\\Sub\n    n    REG_DWORD    0xff\n");  // as asked for
  const ProgramRun recursive = Ctxmgr({"reg", "query", "HKLM\\Software", "--recursive"});
  // The leading newline makes sure the key's path starts a line of its own, with its first value
  // right below it.
  EXPECT_NE(recursive.out.find("\nHKEY_LOCAL_MACHINE\\Software\\Mfg\\Sub\n    Text    REG_SZ"),
            std::string::npos)
      << recursive.out;

  // The value goes first and is checked on its own, because the delete of Mfg afterwards takes Sub
  // and all its values along.
  EXPECT_EQ(Ctxmgr({"reg", "delete", "HKLM\\Software\\Mfg\\Sub", "--value", "Text"}).exit_code, 0);
  EXPECT_EQ(Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg\\Sub", "--value", "Text"}).exit_code, 1);
  EXPECT_EQ(Ctxmgr({"reg", "delete", "HKLM\\Software\\Mfg"}).exit_code, 0);
  const ProgramRun gone = Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg\\Sub"});
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_EQ(gone.out, "");
  EXPECT_EQ(gone.err,
            "error: 0x80070002 ERROR_FILE_NOT_FOUND: cannot open HKLM\\Software\\Mfg\\Sub\n");
}

// Each key once, as its path and values: with --recursive every key below too, a blank line
// before each next key; without, the paths of its direct subkeys after a blank line.
TEST_F(CliTest, AQueryPrintsEachKeyOnceWithABlankLineBetween) {
  // Only the deepest keys are named; T and A come into being as their parents. The order of the
  // expected output therefore also shows that a key is listed before its subkeys, and A with its
  // children before B.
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
            "\n"
            "HKEY_LOCAL_MACHINE\\Software\\T\\A\n"
            "    v    REG_SZ    1\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\Software\\T\\A\\A1\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\Software\\T\\A\\A2\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\Software\\T\\B\n");
  // Without --recursive one blank line separates the key from its subkeys, and A1 and A2 follow
  // each other with none between them.
  const ProgramRun flat = Ctxmgr({"reg", "query", "HKLM\\Software\\T\\A"});
  EXPECT_EQ(flat.out,
            "HKEY_LOCAL_MACHINE\\Software\\T\\A\n"
            "    v    REG_SZ    1\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\Software\\T\\A\\A1\n"
            "HKEY_LOCAL_MACHINE\\Software\\T\\A\\A2\n");
}

TEST_F(CliTest, TheQuerysJsonHasItsDocumentedShape) {
  ASSERT_EQ(
      Ctxmgr({"reg", "add", "HKLM\\Software\\Mfg", "--value", "S", "--data", "t\"q\\"}).exit_code,
      0);
  // The number is 2^64 - 1, the largest REG_QWORD. It comes back exact only if it is written as an
  // unsigned integer; a signed value or a double would change it.
  ASSERT_EQ(Ctxmgr({"reg", "add", "HKLM\\Software\\Mfg", "--value=N", "--type=REG_QWORD",
                    "--data=18446744073709551615"})
                .exit_code,
            0);
  // The comma given as separator splits "a,b" into two strings, which the JSON shows as an array
  // and not as joined text.
  ASSERT_EQ(Ctxmgr({"reg", "add", "HKLM\\Software\\Mfg\\Sub", "--value", "M", "--type",
                    "REG_MULTI_SZ", "--data", "a,b", "--separator", ","})
                .exit_code,
            0);
  const ProgramRun run = Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg", "--recursive", "--json"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Both sides are compared as parsed documents, so spacing and the order of members in an object
  // do not matter, while the order inside arrays does.
  const auto json = nlohmann::json::parse(run.out);
  const auto expected = nlohmann::json::parse(R"({"keys": [
      {"key": "HKEY_LOCAL_MACHINE\\Software\\Mfg",
       "values": [{"name": "S", "type": "REG_SZ", "data": "t\"q\\"},
                  {"name": "N", "type": "REG_QWORD", "data": 18446744073709551615}],
       "subkeys": ["Sub"]},
      {"key": "HKEY_LOCAL_MACHINE\\Software\\Mfg\\Sub",
       "values": [{"name": "M", "type": "REG_MULTI_SZ", "data": ["a", "b"]}],
       "subkeys": []}]})");
  EXPECT_EQ(json, expected) << run.out;
  // With --value the key object holds just the value asked for and has no "subkeys" member at all,
  // unlike the empty array that a key without subkeys gets above.
  const ProgramRun one = Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg", "--json", "--value", "S"});
  EXPECT_EQ(nlohmann::json::parse(one.out),
            nlohmann::json::parse(R"({"keys": [{"key": "HKEY_LOCAL_MACHINE\\Software\\Mfg",
                "values": [{"name": "S", "type": "REG_SZ", "data": "t\"q\\"}]}]})"));
  // No store is passed, as a path is worked out from the arguments alone. The kind is given in
  // lower case and must still be recognised.
  const ProgramRun path = Ctxmgr({"path", "#A#B", "prodclass", "--json"}, false);
  EXPECT_EQ(nlohmann::json::parse(path.out),
            nlohmann::json::parse(R"({"path": "Software\\A\\Photoweave\\B"})"));
}

TEST_F(CliTest, AMultiStringShowsWithTheChosenSeparatorUnambiguously) {
  // The tool receives C:\dir;a\;b and splits it at the bare semicolon only. The result is two
  // strings, C:\dir and a;b: a backslash before the separator makes it plain text, and one before
  // another character stays as it is.
  ASSERT_EQ(Ctxmgr({"reg", "add", "HKLM\\Software\\Mfg", "--value", "M", "--type", "REG_MULTI_SZ",
                    "--data", "C:\\dir;a\\;b", "--separator", ";"})
                .exit_code,
            0);
  // With the default separator \0 the semicolon needs no escape, but the backslash in C:\dir is
  // doubled so that it cannot be taken for the start of a separator.
  EXPECT_EQ(Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg", "--value", "M"}).out,
            "HKEY_LOCAL_MACHINE\\Software\\Mfg\n    M    REG_MULTI_SZ    C:\\\\dir\\0a;b\n");
  // Now the semicolon separates, so the one inside the second string is escaped as \; and the
  // backslash stays doubled.
  EXPECT_EQ(Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg", "--value=M", "--separator=;"}).out,
            "HKEY_LOCAL_MACHINE\\Software\\Mfg\n    M    REG_MULTI_SZ    C:\\\\dir;a\\;b\n");
  // An empty separator could not mark where one string ends, so it counts as a wrong command line,
  // status 2, even for a query.
  const ProgramRun empty = Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg", "--separator="});
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_EQ(FirstLine(empty.err),
            "error: 0x80070057 E_INVALIDARG: --separator may not be empty, a lone \\ or begin "
            "with \\\\");
}

// The tool's conventions, one row each: what the line is, how the tool ends, where it writes.
TEST_F(CliTest, FollowsTheToolsConventions) {
  // The rows below that query Mfg need this value; no row changes the store, so their order is
  // free.
  ASSERT_EQ(Ctxmgr({"reg", "add", "HKLM\\Software\\Mfg", "--value", "v", "--data", "1"}).exit_code,
            0);
  struct Case {
    std::vector<std::string> args;
    int status;
    // An empty string here demands that stdout is empty; it does not mean that anything goes. The
    // same holds for err_start.
    std::string out_start;  // the beginning of stdout
    std::string err_start;  // the beginning of stderr
    // The default lets the rows that expect plain text leave this field out.
    bool json = false;      // stdout is one JSON document
  } cases[] = {
      {{"--version"}, 0, "ctxmgr " CTXMGR_VERSION "\n", ""},
      {{"reg", "query", "K", "--version"}, 0, "ctxmgr " CTXMGR_VERSION "\n", ""},
      {{"--help"}, 0, "usage: ctxmgr [--store DIR] COMMAND", ""},
      {{"-h"}, 0, "usage: ctxmgr [--store DIR] COMMAND", ""},
      {{"help"}, 0, "usage: ctxmgr [--store DIR] COMMAND", ""},
      {{"help", "reg"}, 0, "usage: ctxmgr [--store DIR] COMMAND", ""},
      {{"reg", "--help"}, 0, "usage: ctxmgr [--store DIR] COMMAND", ""},
      {{"help", "reg", "query"}, 0, "usage: ctxmgr reg query KEY [--value NAME]", ""},
      {{"reg", "query", "-h"}, 0, "usage: ctxmgr reg query KEY [--value NAME]", ""},
      {{"reg", "add", "--help"}, 0, "usage: ctxmgr reg add KEY [--value NAME] [--type TYPE]", ""},
      // Options anywhere, in both forms.
      {{"reg", "query", "--value=v", "HKLM\\Software\\Mfg"},
       0,
       "HKEY_LOCAL_MACHINE\\Software\\Mfg\n    v    REG_SZ    1\n",
       ""},
      {{"--value", "v", "reg", "query", "HKLM\\Software\\Mfg"},
       0,
       "HKEY_LOCAL_MACHINE\\Software\\Mfg\n    v    REG_SZ    1\n",
       ""},
      // -- ends the options: what follows is an argument even when it looks like one.
      {{"path", "#A", "Base", "--append", "\\X", "--", "--no-software"},
       2,
       "",
       "error: 0x80070057 E_INVALIDARG: unexpected argument --no-software\nusage: ctxmgr path"},
      {{"path", "--", "#A", "base"}, 0, "Software\\A\\Photoweave\n", ""},
      // --json: one document, whatever the order of the options.
      {{"--json", "reg", "query", "HKLM\\Software\\Mfg"}, 0, "{", "", true},
      {{"reg", "query", "HKLM\\Software\\Mfg", "--recursive", "--json", "--value=v"},
       0,
       "{",
       "",
       true},
      {{"path", "#A", "Base", "--json"}, 0, "{", "", true},
      // 2: the command line was wrong; the error line, then the usage, on stderr.
      {{}, 2, "", "usage: ctxmgr [--store DIR] COMMAND"},
      {{"reg"}, 2, "", "usage: ctxmgr [--store DIR] COMMAND"},
      {{"reg", "frobnicate"}, 2, "", "error: 0x80070057 E_INVALIDARG: unknown command: reg frob"},
      {{"help", "frobnicate"}, 2, "", "error: 0x80070057 E_INVALIDARG: unknown command: frob"},
      {{"reg", "query", "HKLM\\A", "--bogus"},
       2,
       "",
       "error: 0x80070057 E_INVALIDARG: unknown option --bogus\nusage: ctxmgr reg query KEY"},
      {{"reg", "add", "HKLM\\A", "--type", "REG_WORD"},
       2,
       "",
       "error: 0x80070057 E_INVALIDARG: --type REG_WORD is not a known type\nusage: ctxmgr reg "
       "add"},
      // 1: the operation failed; the error line names the code.
      {{"reg", "query", "HKLM\\Software\\Absent"},
       1,
       "",
       "error: 0x80070002 ERROR_FILE_NOT_FOUND: cannot open HKLM\\Software\\Absent\n"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& arg : c.args) line += " " + arg;
    // Adds the command line to every failure reported in this round of the loop, since the checks
    // themselves do not say which row they belong to.
    SCOPED_TRACE("ctxmgr" + line);
    const ProgramRun run = Ctxmgr(c.args);
    EXPECT_EQ(run.exit_code, c.status);
    EXPECT_TRUE(run.out.starts_with(c.out_start)) << run.out;
    EXPECT_TRUE(run.err.starts_with(c.err_start)) << run.err;
    if (c.json) {
      // The prefix "{" alone would also accept a truncated document or text after it; accept takes
      // stdout only if all of it is one valid JSON value.
      EXPECT_TRUE(nlohmann::json::accept(run.out)) << run.out;
    }
    // Every string starts with the empty string, so the prefix check above proves nothing for
    // these rows and emptiness is checked separately.
    if (c.out_start.empty()) {
      EXPECT_EQ(run.out, "");
    }
    if (c.err_start.empty()) {
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST_F(CliTest, RefusesBadArgumentsNamingThemAndWritesNothing) {
  // The data rows sit just outside what their type can hold: 4294967296 is 2^32, one more than the
  // largest REG_DWORD, -1 is below zero, and the g in "0g" is no hexadecimal digit.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"reg", "add", "HKLM\\A\\\\B"}, "error: 0x80070057 E_INVALIDARG: KEY HKLM\\A\\\\B: "},
      {{"reg", "add", "Software\\A"}, "error: 0x80070057 E_INVALIDARG: KEY Software\\A: "},
      {{"reg", "add", "HKLM\\A", "--type", "REG_DWORD", "--data", "4294967296"},
       "error: 0x80070057 E_INVALIDARG: --data 4294967296"},
      {{"reg", "add", "HKLM\\A", "--type", "REG_DWORD", "--data", "-1"},
       "error: 0x80070057 E_INVALIDARG: --data -1"},
      {{"reg", "add", "HKLM\\A", "--type", "REG_BINARY", "--data", "0g"},
       "error: 0x80070057 E_INVALIDARG: --data must"},
      {{"reg", "add", "HKLM\\A", "--value"},
       "error: 0x80070057 E_INVALIDARG: option --value needs NAME"},
      {{"reg", "add"}, "error: 0x80070057 E_INVALIDARG: missing KEY"},
      {{"reg", "delete", "HKLM"},
       "error: 0x80070057 E_INVALIDARG: KEY HKLM: a root key cannot be deleted"},
      {{"path", "#A", "Sideways"}, "error: 0x80070057 E_INVALIDARG: KIND Sideways"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Ctxmgr(c.args);
    EXPECT_EQ(run.exit_code, 2) << c.message;
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
    // The newline in front shows that the usage follows the error line and does not replace it.
    EXPECT_TRUE(run.err.find("\nusage: ctxmgr ") != std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // Several refused adds above name HKLM\A with bad data or a bad type. Status 1, not found, shows
  // that none of them created the key before its value was rejected.
  EXPECT_EQ(Ctxmgr({"reg", "query", "HKLM\\A"}).exit_code, 1) << "a refused add wrote nothing";
  // What the command line was right about but the operation refused is a failure: status 1.
  const struct {
    // These lines are well formed, so the usage would not help the user. The error code alone does
    // not tell the two groups apart: E_INVALIDARG appears here with status 1 and above with status
    // 2.
    std::vector<std::string> args;
    std::string message;
  } failures[] = {
      {{"path", "#A", "5"}, "error: 0x80070057 E_INVALIDARG: no registry path"},
      {{"path", "#A", "InstanceID"}, "error: 0x80004005 E_FAIL: no registry path"},
      {{"reg", "import", "/nonexistent/file.reg"},
       "error: 0x80070057 E_INVALIDARG: FILE /nonexistent/file.reg: "},
  };
  for (const auto& c : failures) {
    const ProgramRun run = Ctxmgr(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.message;
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
    // The first newline must also be the last character. An empty stderr would pass this
    // comparison, with npos on both sides, so the prefix check before it is needed.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
}

TEST_F(CliTest, PrintsRegistryPaths) {
  // The kind may be a name in any case or a number: "Functions" and "4" give the same path. With
  // #A#B#C, A goes before Photoweave, B after it and C after DeviceInstances; --no-software only
  // drops the leading Software part.
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"path", "#A#B#C", "Functions"},
       "Software\\A\\Photoweave\\B\\DeviceInstances\\C\\Functions\n"},
      {{"path", "#A#B#C", "4", "--no-software"},
       "A\\Photoweave\\B\\DeviceInstances\\C\\Functions\n"},
      {{"path", "#A", "Base", "--append", "\\CtxMgr"}, "Software\\A\\Photoweave\\CtxMgr\n"},
      {{"path", "#A", "BASE", "--append=\\CtxMgr"}, "Software\\A\\Photoweave\\CtxMgr\n"},
      {{"path", "#A#B", "ProdClass"}, "Software\\A\\Photoweave\\B\n"},
      {{"path", "#A#B#C", "instanceid"}, "Software\\A\\Photoweave\\B\\DeviceInstances\\C\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Ctxmgr(c.args, false);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  // The first list is spelled out as a vector so that the element type of the outer braces can be
  // deduced; the other two are then converted to it.
  for (const auto& help : {std::vector<std::string>{"path", "--help"},
                           {"reg", "import", "--help"},
                           {"reg", "--help"}}) {
    const ProgramRun run = Ctxmgr(help, false);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.out.starts_with("usage: ")) << run.out;
  }
}

TEST_F(CliTest, ExportThenImportGivesBackTheSameBranch) {
  // Holds a default value, one value for each type the format writes in its own way, and a subkey
  // with a letter outside ASCII. The hex(2) and hex(7) bytes are UTF-16LE with their terminators:
  // 25,00,00,00 is the text % and its ending zero.
  Write("in.reg",
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Mfg]\n"
        "@=\"d\"\n\"S\"=\"a \\\"q\\\" \\\\\"\n\"D\"=dword:0000002a\n\"B\"=hex:01,02\n"
        "\"E\"=hex(2):25,00,00,00\n\"M\"=hex(7):61,00,00,00,00,00\n\"Q\"=hex(b):01,00,00,00,00,00,"
        "00,00\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Mfg\\Photoweave\\Deep]\n\"x\"=\"\xC3\xA4\"\n");
  ASSERT_EQ(Ctxmgr({"reg", "import", Path("in.reg")}).exit_code, 0);
  // The second round starts from the branch that the first one imported again, so both encodings
  // have to carry the same content.
  for (const std::string flag : {"", "--utf16"}) {
    std::vector<std::string> args = {"reg", "export", "HKLM\\Software\\Mfg", Path("out.reg")};
    if (!flag.empty()) args.push_back(flag);
    const ProgramRun exported = Ctxmgr(args);
    ASSERT_EQ(exported.exit_code, 0) << exported.err;
    // Has to be read now, because the export at the end of the round writes to the same file.
    const std::string first = Read("out.reg");
    // FF FE is the byte order mark of UTF-16LE; it must be there with --utf16 and absent without
    // it.
    EXPECT_EQ(first.starts_with("\xFF\xFE"), !flag.empty());
    const ProgramRun before = Ctxmgr({"reg", "query", "HKLM\\Software", "--recursive"});
    // The branch is removed before the import, otherwise anything the export had left out would
    // still be in the store and the comparison would not notice.
    ASSERT_EQ(Ctxmgr({"reg", "delete", "HKLM\\Software\\Mfg"}).exit_code, 0);
    ASSERT_EQ(Ctxmgr({"reg", "import", Path("out.reg")}).exit_code, 0);
    EXPECT_EQ(Ctxmgr({"reg", "query", "HKLM\\Software", "--recursive"}).out, before.out);
    ASSERT_EQ(Ctxmgr(args).exit_code, 0);
    // The query compares what the tool shows, this compares the bytes: exporting the imported
    // branch again must give an identical file.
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
  // Comparing the whole Software branch catches both a lost Keep and a leftover New.
  EXPECT_EQ(Ctxmgr({"reg", "query", "HKLM\\Software", "--recursive"}).out, before.out);
}

// A store the tool cannot use: the error line says which file and what the user can do.
TEST_F(CliTest, AStoreItCannotUseIsNamedWithWhatToDo) {
  // Creates the store, so that there is a database whose version can be changed below.
  ASSERT_EQ(Ctxmgr({"reg", "add", "HKLM\\Software\\Mfg"}).exit_code, 0);
  const std::string database = Path("store/machine.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  // user_version is an integer SQLite keeps in the file header for the application's use. Raising
  // it to 9 makes the file look as if a later schema had written it, with the content unchanged.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 9", nullptr, nullptr, nullptr), SQLITE_OK);
  // Closed before the tool runs, so that this connection cannot affect what the tool meets when it
  // opens the file.
  sqlite3_close(db);
  const ProgramRun newer = Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg"});
  EXPECT_EQ(newer.exit_code, 1);
  EXPECT_EQ(newer.err,
            "error: 0x80070005 E_ACCESSDENIED: cannot open HKLM\\Software\\Mfg: the store " +
                database +
                " has schema version 9, newer than version 2 that this ctxmgr reads "
                "(use a newer ctxmgr; the file is left as it is)\n");

  // The whole folder goes, not just the database, so that no companion file of SQLite is left
  // beside the next one.
  std::filesystem::remove_all(Path("store"));
  std::filesystem::create_directory(Path("store"));
  // 8192 bytes of x lack the header every SQLite database begins with, so the file opens as a path
  // but cannot be read as a database.
  Write("store/machine.db", std::string(8192, 'x'));
  const ProgramRun damaged = Ctxmgr({"reg", "query", "HKLM\\Software\\Mfg"});
  EXPECT_EQ(damaged.exit_code, 1);
  EXPECT_TRUE(
      damaged.err.starts_with("error: 0x800703F1 ERROR_BADDB: cannot open "
                              "HKLM\\Software\\Mfg: the store file " +
                              database + " is damaged or is not a registry store"))
      << damaged.err;
  // The tool must leave a file it cannot read untouched and not replace it with a new, empty
  // store.
  EXPECT_EQ(Read("store/machine.db"), std::string(8192, 'x'));

  // A directory below a regular file can never be made, whoever runs the test.
  Write("file", "x");
  // The test names its own store, so the fixture's option is switched off. A store that is merely
  // absent reads as empty hives, but this path cannot exist at all and must be reported.
  const ProgramRun missing =
      Ctxmgr({"--store", Path("file/store"), "reg", "query", "HKLM\\Software\\Mfg"}, false);
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err,
            "error: 0x80070002 ERROR_FILE_NOT_FOUND: cannot open HKLM\\Software\\Mfg: "
            "there is no store in " +
                Path("file/store") + " (name one with --store DIR or CTXMGR_STATE_DIR)\n");
}

// A branch of 100,000 levels written straight into the store file: export and recursive query
// refuse it with a message, delete removes it; none of them crashes or stalls.
TEST_F(CliTest, ABranchAHundredThousandLevelsDeep) {
  // Makes both the database and the key Deep that the long branch is attached to.
  ASSERT_EQ(Ctxmgr({"reg", "add", "HKLM\\Software\\Deep"}).exit_code, 0);
  const std::string database = Path("store/machine.db");
  // Counted while Deep exists but before anything is below it, so this number includes Deep
  // itself.
  const std::int64_t before = ctxmgr::registry::CountKeys(database);
  // Written straight into the database file, as 100,000 nested keys are far beyond the 512 levels
  // that the tool accepts when it walks a branch.
  ctxmgr::registry::AddDeepBranch(database, {u"Software", u"Deep"}, u"k", 100000);
  const std::string refused =
      "error: 0x80070057 E_INVALIDARG: cannot open HKLM\\Software\\Deep: it holds keys more than "
      "512 levels deep\n";
  EXPECT_EQ(Ctxmgr({"reg", "query", "HKLM\\Software\\Deep", "--recursive"}).err, refused);
  const ProgramRun exported = Ctxmgr({"reg", "export", "HKLM\\Software\\Deep", Path("deep.reg")});
  EXPECT_EQ(exported.exit_code, 1);
  EXPECT_EQ(exported.err, refused);
  // The refusal must come before the output file is made, so that nobody finds a partial export
  // under the name they chose.
  EXPECT_FALSE(std::filesystem::exists(Path("deep.reg")));
  EXPECT_EQ(Ctxmgr({"reg", "query", "HKLM\\Software\\Deep"}).exit_code, 0);  // one key at a time
  EXPECT_EQ(Ctxmgr({"reg", "delete", "HKLM\\Software\\Deep"}).exit_code, 0);
  // One less than before means that Deep and all 100,000 keys below it are gone. A delete that
  // only cut off the top would leave the rest in the table and the count too high.
  EXPECT_EQ(ctxmgr::registry::CountKeys(database), before - 1);
}

// Checks the shape of the JSON, that both listings name the same devices, and against the system
// itself that the device said to hold / really does.
TEST_F(CliTest, DevicesListsThisMachinesDevicesAndWhereTheRootIsMounted) {
  const ProgramRun json = Ctxmgr({"devices", "--json"}, false);
  ASSERT_EQ(json.exit_code, 0) << json.err;
  const nlohmann::json document = nlohmann::json::parse(json.out);
  ASSERT_TRUE(document["devices"].is_array());
  ASSERT_FALSE(document["devices"].empty());
  ASSERT_TRUE(document["network_drives"].is_array());
  const ProgramRun text = Ctxmgr({"devices"}, false);
  ASSERT_EQ(text.exit_code, 0) << text.err;
  std::string root_device;
  for (const auto& device : document["devices"]) {
    // All of these members must be strings for every device, so a property without a value may not
    // be null or of another type.
    for (const char* key :
         {"id", "parent", "class", "class_guid", "hardware_id", "compatible_id", "device"})
      ASSERT_TRUE(device[key].is_string()) << key;
    // Every device of the JSON document is a line of the text listing.
    EXPECT_NE(text.out.find(device["id"].get<std::string>() + "\n"), std::string::npos)
        << device["id"];
    // Remembers the device node whose mount points include /; the name stays empty if no device
    // claims it.
    for (const auto& mount_point : device["mount_points"]) {
      if (mount_point == "/") root_device = device["device"];
    }
  }
  struct stat root {};
  ASSERT_EQ(::stat("/", &root), 0);
  struct stat node {};
  // Comes after the loop, so the checks on the listing have already run even where the root is,
  // for example, an overlay or a network filesystem.
  if (root_device.empty()) GTEST_SKIP() << "the root filesystem is on no block device here";
  ASSERT_EQ(::stat(root_device.c_str(), &node), 0) << root_device;
  // st_rdev is the device that a node stands for, st_dev the device that holds a file. They are
  // equal only if the listed node is the one / is mounted from.
  EXPECT_EQ(node.st_rdev, root.st_dev) << root_device << " is the device of /";
}

// A device name looks like a plausible filter, but the command has none. It must refuse the extra
// word and print no listing, so that nobody takes the full list for a filtered one.
TEST_F(CliTest, DevicesTakesNoArguments) {
  const ProgramRun run = Ctxmgr({"devices", "sda"}, false);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(FirstLine(run.err), "error: 0x80070057 E_INVALIDARG: unexpected argument sda");
  EXPECT_EQ(run.out, "");
}

}  // namespace
