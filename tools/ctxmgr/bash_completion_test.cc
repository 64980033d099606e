// The generated completion, driven as bash drives it: the script sourced, COMP_WORDS and
// COMP_CWORD set to a line being typed, _ctxmgr called, COMPREPLY read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/files/whole_file.h"
#include "platform/test_support/child_process.h"
#include "platform/test_support/temporary_directory.h"

namespace {

using ctxmgr::test_support::RunProgram;
using Words = std::set<std::string>;

// One manufacturer with a product class and a device instance: three contexts.
constexpr char kTree[] =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{3CA848DF-B06B-430B-8D32-BAF1A26A514E}\\ClassData]\r\n"
    "\"DefMfg\"=\"Acme\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Acme\\Photoweave\\CtxMgr]\r\n"
    "\"MfgCtxInfoFile\"=\"$TargetDir$\\\\acme.ini\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Acme\\Photoweave\\CtxMgr\\ProductClasses]\r\n"
    "\"Scanner\"=\"Installed\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Acme\\Photoweave\\Scanner]\r\n"
    "\"InstallIndex\"=\"4\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Acme\\Photoweave\\Scanner\\DeviceInstances\\S1]\r\n";

class BashCompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ctxmgr::files::WriteWholeFileAtomically(directory_.Path("tree.reg"), kTree).ok());
    const auto imported = RunProgram(
        CTXMGR_BINARY, {"--store", store_, "reg", "import", directory_.Path("tree.reg")}, Home());
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
  }

  ctxmgr::test_support::EnvironmentChanges Home() const {
    return {{"HOME", directory_.path()}, {"CTXMGR_STATE_DIR", directory_.Path("unused")}};
  }

  // The completions of the line `words` (after the tool's name), its last word being the one
  // under the cursor.
  Words Complete(const std::vector<std::string>& words) const {
    std::vector<std::string> arguments = {
        "-c",
        "source \"$1\" || exit 9; shift; COMP_WORDS=(\"$@\"); "
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _ctxmgr; printf '%s\\n' \"${COMPREPLY[@]}\"",
        "bash", CTXMGR_BASH_COMPLETION, CTXMGR_BINARY};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const auto run = RunProgram("/bin/bash", arguments, Home());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Words found;
    std::size_t start = 0;
    for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
      if (end > start) found.insert(run.out.substr(start, end - start));
    }
    return found;
  }

  ctxmgr::test_support::TemporaryDirectory directory_{"ctxmgr-completion"};
  const std::string store_ = directory_.Path("store");
};

TEST_F(BashCompletionTest, CompletesTheCommandsWordByWord) {
  const Words first = Complete({""});
  for (const char* word : {"reg", "list", "show", "get", "set", "func", "settings", "help"}) {
    EXPECT_TRUE(first.count(word)) << word;
  }
  EXPECT_FALSE(first.count("add"));
  EXPECT_EQ(Complete({"reg", ""}), (Words{"add", "delete", "export", "import", "query"}));
  EXPECT_EQ(Complete({"--store", store_, "reg", "ex"}), (Words{"export"}));
  EXPECT_EQ(Complete({"settings", "g"}), (Words{"get"}));
}

TEST_F(BashCompletionTest, CompletesTheOptionsOfTheCommand) {
  EXPECT_EQ(Complete({"reg", "add", "HKLM\\Software", "--"}),
            (Words{"--value", "--type", "--data", "--separator", "--bus", "--store", "--help",
                   "--version", "--quiet", "--verbose"}));
  // A value after an option is not taken for an argument or a command word.
  EXPECT_EQ(Complete({"reg", "add", "--value", "x", "--t"}), (Words{"--type"}));
  const Words list = Complete({"list", "--"});
  EXPECT_TRUE(list.count("--json"));
  EXPECT_TRUE(list.count("--bus"));
  EXPECT_FALSE(list.count("--value"));
  EXPECT_TRUE(Complete({"reg", "query", "--"}).count("--bus"));
  EXPECT_FALSE(Complete({"store", "check", "--"}).count("--bus"));
  // --bus offers the buses; a bare one leaves the next word to the line, a named one does not.
  EXPECT_EQ(Complete({"list", "--bus", "s"}), (Words{"session", "system"}));
  EXPECT_EQ(Complete({"--bus", "li"}), (Words{"list"}));
  EXPECT_EQ(Complete({"--bus", "system", "li"}), (Words{"list"}));
  EXPECT_EQ(Complete({"--bus", "unix:path=/run/x", "wa"}), (Words{"watch"}));
}

TEST_F(BashCompletionTest, CompletesTheContextIdsOfTheStoreTheLineNames) {
  const Words all = {"#Acme", "#Acme#Scanner", "#Acme#Scanner#S1"};
  EXPECT_EQ(Complete({"--store", store_, "show", ""}), all);
  EXPECT_EQ(Complete({"show", "--store=" + store_, ""}), all);
  EXPECT_EQ(Complete({"get", "--store", store_, "#Acme#S"}),
            (Words{"#Acme#Scanner", "#Acme#Scanner#S1"}));
  // Without --store the environment's store is asked: a fresh one holds the default manufacturer.
  EXPECT_EQ(Complete({"show", ""}), (Words{"#Corvanteq"}));
}

// An option's value is completed as what the option takes: --store and --plugin-dir a directory.
TEST_F(BashCompletionTest, CompletesDirectoriesForTheOptionsThatTakeOne) {
  const std::string prefix = directory_.Path("st");
  EXPECT_EQ(Complete({"--store", prefix}), (Words{store_}));
  EXPECT_EQ(Complete({"doctor", "--plugin-dir", prefix}), (Words{store_}));
  EXPECT_EQ(Complete({"reg", "add", "--value", prefix}), (Words{}));
}

TEST_F(BashCompletionTest, CompletesPropertiesSettingsAndRoots) {
  const Words properties = Complete({"--store", store_, "get", "#Acme", ""});
  EXPECT_TRUE(properties.count("InstallIndex"));
  EXPECT_TRUE(properties.count("BaselineDataFileName"));
  EXPECT_EQ(Complete({"settings", "set", ""}),
            (Words{"DefaultLocaleID", "ManufacturerName", "PCFriendlyName"}));
  const Words roots = Complete({"reg", "query", "HK"});
  EXPECT_TRUE(roots.count("HKLM"));
  EXPECT_TRUE(roots.count("HKEY_CURRENT_USER"));
  EXPECT_EQ(Complete({"help", "se"}), (Words{"set", "settings"}));
}

}  // namespace
