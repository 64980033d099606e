// create and remove, run as a user runs them: the built tool on a store of the test's own, with
// the example plug-in from a trusted directory of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/files/whole_file.h"
#include "platform/test_support/child_process.h"
#include "platform/test_support/temporary_directory.h"

namespace {

using ctxmgr::test_support::ProgramRun;

// The class ID given to --plugin; the module that SetUp copies has to serve it for info to
// succeed.
constexpr char kPlugIn[] = "{6F813EDA-D49F-457F-87E5-4CF85CCC207C}";

// Each test gets a new fixture and so a temporary folder of its own, holding the plug-in
// directory, a data file and the store. The commands of one test run as separate processes and
// share state only through what they leave in that folder.
class LifecycleCommandTest : public ::testing::Test {
 protected:
  // The modes are set with chmod after mkdir because the umask can take bits away from mkdir's
  // mode. 0755 keeps group and others from writing, which the plug-in directory needs to be
  // accepted.
  void SetUp() override {
    ::chmod(folder_.c_str(), 0755);
    ::mkdir((folder_ + "/plugins").c_str(), 0755);
    ::chmod((folder_ + "/plugins").c_str(), 0755);
    // The built module is copied so that its directory and mode are under the test's control,
    // whatever those of the build tree are.
    const ctxmgr::Result<std::string> module =
        ctxmgr::files::ReadWholeFile(CTXMGR_EXAMPLE_PLUGIN_MODULE);
    ASSERT_TRUE(module.ok()) << module.message();
    ASSERT_TRUE(
        ctxmgr::files::WriteWholeFileAtomically(folder_ + "/plugins/example.so", *module, 0755)
            .ok());
    ASSERT_TRUE(ctxmgr::files::WriteWholeFileAtomically(
                    folder_ + "/scanner.ini",
                    "[.ProductClass.ContextStrings]\nName=ContextStrings\nCount=1\n"
                    "0=Model,3,0,0,,,Flatbed 9\n")
                    .ok());
  }
  // Puts --store ahead of the given words, so each command works on the same store. The
  // environment points the home, state and plug-in directories into the folder too, away from
  // those of the user who runs the test.
  ProgramRun Ctxmgr(const std::vector<std::string>& args) const {
    std::vector<std::string> arguments = {"--store", folder_ + "/store"};
    arguments.insert(arguments.end(), args.begin(), args.end());
    return ctxmgr::test_support::RunProgram(CTXMGR_BINARY, arguments,
                                            {{"HOME", folder_},
                                             {"CTXMGR_STATE_DIR", folder_ + "/unused"},
                                             {"CTXMGR_PLUGIN_DIR", folder_ + "/plugins"}});
  }

  ctxmgr::test_support::TemporaryDirectory directory_{"ctxmgr-cli"};
  // Initialized from directory_, so it must stay declared after it: members are initialized in the
  // order of declaration.
  const std::string folder_ = directory_.path();
};

TEST_F(LifecycleCommandTest, CreateMakesTheContextWithItsPropertiesAndPlugIn) {
  const ProgramRun created =
      Ctxmgr({"create", "#Corvanteq#Scanner#usb1", "--plugin", kPlugIn, "--data-file",
              folder_ + "/scanner.ini", "--set", "SerialNumber=SN-7", "--set",
              "AvailableFunctions=3", "--json"});
  ASSERT_EQ(created.exit_code, 0) << created.err;
  const auto document = nlohmann::json::parse(created.out);
  EXPECT_EQ(document["id"], "#Corvanteq#Scanner#usb1");
  EXPECT_EQ(document["install_index"], 2);
  // Only the instance was named, yet its product class is listed too: create makes the missing
  // parent.
  EXPECT_EQ(Ctxmgr({"list"}).out,
            "1 #Corvanteq\n2 #Corvanteq#Scanner\n3 #Corvanteq#Scanner#usb1\n");
  EXPECT_EQ(Ctxmgr({"get", "#Corvanteq#Scanner#usb1", "SerialNumber"}).out, "SN-7\n");
  EXPECT_EQ(Ctxmgr({"get", "#Corvanteq#Scanner#usb1", "AvailableFunctions"}).out, "3\n");
  // The data file given when creating the instance is recorded on the product class, under its
  // full path.
  EXPECT_EQ(Ctxmgr({"get", "#Corvanteq#Scanner", "BaselineDataFileName"}).out,
            folder_ + "/scanner.ini\n");
  EXPECT_NE(Ctxmgr({"reg", "query", "HKLM\\Software\\Corvanteq\\Photoweave\\CtxInfo\\PlugIns"})
                .out.find(kPlugIn),
            std::string::npos);

  // The plug-in, created by the query for its interface, reports its data file name, which the
  // description stores.
  const ProgramRun info = Ctxmgr({"info", "#Corvanteq#Scanner#usb1", "--json"});
  ASSERT_EQ(info.exit_code, 0) << info.err;
  EXPECT_EQ(nlohmann::json::parse(info.out)["dataFileName"], "Scanner-usb1.ini");
  EXPECT_EQ(Ctxmgr({"get", "#Corvanteq#Scanner#usb1", "DataFileName"}).out, "Scanner-usb1.ini\n");
  // The same query on the product class fails, although the plug-in was registered for that class.
  EXPECT_EQ(Ctxmgr({"info", "#Corvanteq#Scanner"}).exit_code, 1);

  // The ID differs from the existing one in case only and still counts as the same context. Exit
  // status 3 sets this apart from a failure.
  const ProgramRun again = Ctxmgr({"create", "#corvanteq#scanner#USB1"});
  EXPECT_EQ(again.exit_code, 3);
  EXPECT_NE(again.err.find("exists already"), std::string::npos);
}

// A plug-in directory that others can write is refused whole: the module in it is never loaded,
// and the description answers that no plug-in serves it.
TEST_F(LifecycleCommandTest, APlugInInADirectoryOthersCanWriteIsNeverLoaded) {
  ASSERT_EQ(Ctxmgr({"create", "#Corvanteq#Scanner", "--plugin", kPlugIn}).exit_code, 0);
  // Names no plug-in: the one registered with the product class applies to its instances.
  ASSERT_EQ(Ctxmgr({"create", "#Corvanteq#Scanner#usb1"}).exit_code, 0);
  // The directory is opened to others only after both contexts exist, so the failure of info comes
  // from the mode alone.
  ASSERT_EQ(::chmod((folder_ + "/plugins").c_str(), 0777), 0);
  const ProgramRun info = Ctxmgr({"info", "#Corvanteq#Scanner#usb1"});
  EXPECT_EQ(info.exit_code, 1);
  EXPECT_NE(info.err.find("REGDB_E_CLASSNOTREG"), std::string::npos) << info.err;
  // An empty value prints as a bare line ending, which shows that no plug-in reported a data file
  // name.
  EXPECT_EQ(Ctxmgr({"get", "#Corvanteq#Scanner#usb1", "DataFileName"}).out, "\n");
  ::chmod((folder_ + "/plugins").c_str(), 0755);
}

// Tries an unknown property, a number with trailing letters and an empty name, each a usage error
// with exit status 2.
TEST_F(LifecycleCommandTest, AWrongSetChangesNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"create", "#Corvanteq#Scanner#I1", "--set", "Nope=1"},
        {"create", "#Corvanteq#Scanner#I1", "--set", "InstallIndex=12abc"},
        {"create", "#Corvanteq#Scanner#I1", "--set", "=x"}}) {
    const ProgramRun run = Ctxmgr(args);
    EXPECT_EQ(run.exit_code, 2) << args.back();
  }
  // Neither the instance nor its parent class is there, so a refused --set leaves no half-made
  // contexts behind. The manufacturer is listed even though no create has succeeded.
  EXPECT_EQ(Ctxmgr({"list"}).out, "1 #Corvanteq\n");
  // The command line is well formed here and the file is what is missing, hence status 1 instead
  // of 2; again no context remains.
  const ProgramRun missing =
      Ctxmgr({"create", "#Corvanteq#Scanner#I1", "--data-file", folder_ + "/missing.ini"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(Ctxmgr({"list"}).out, "1 #Corvanteq\n");
}

// The order matters: the class is refused while its instance exists, then the instance goes, and
// the same command on the class succeeds.
TEST_F(LifecycleCommandTest, RemoveTakesOnlyContextsWithoutChildren) {
  ASSERT_EQ(Ctxmgr({"create", "#Corvanteq#Scanner#I1"}).exit_code, 0);
  EXPECT_EQ(Ctxmgr({"remove", "#Corvanteq#Scanner"}).exit_code, 1);
  EXPECT_EQ(Ctxmgr({"remove", "Corvanteq"}).exit_code, 1);
  const ProgramRun removed = Ctxmgr({"remove", "#Corvanteq#Scanner#I1"});
  EXPECT_EQ(removed.exit_code, 0) << removed.err;
  EXPECT_EQ(removed.out, "removed #Corvanteq#Scanner#I1\n");
  EXPECT_EQ(Ctxmgr({"remove", "#Corvanteq#Scanner"}).exit_code, 0);
  EXPECT_EQ(Ctxmgr({"list"}).out, "1 #Corvanteq\n");
}

}  // namespace
