// reg export and reg import with the files a user may give them: devices, FIFOs, links, "-",
// and files at the size limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli_run_for_test.h"
#include "platform/registry/reg_file_model.h"

namespace ctxmgr::cli {
namespace {

using registry::kMaxRegFileBytes;

// Gives each test a store with one value under HKLM\Software\Mfg and the text its export must
// have. Commands run through Ctxmgr share the one store in the test's folder.
class CliRegFileTest : public CliFolderTest {
 protected:
  void SetUp() override {
    CliFolderTest::SetUp();
    ASSERT_EQ(Ctxmgr({"reg", "add", "HKLM\\Software\\Mfg", "--value", "v", "--data", "1"}).status,
              0);
    ASSERT_EQ(Ctxmgr({"reg", "export", "HKLM\\Software\\Mfg", Path("expected.reg")}).status, 0);
    // Taken before the test proper starts, so a later export that equals it shows both the right
    // text and an unchanged branch.
    expected_ = Read("expected.reg");
    ASSERT_TRUE(expected_.starts_with("Windows Registry Editor Version 5.00\n")) << expected_;
  }
  struct Node {
    mode_t type;
    dev_t device;
  };
  // lstat does not follow a link, so a symbolic link shows as S_IFLNK and not as its target. A
  // name that is not there gives {0, 0}, which is no real file type, so a node that was removed
  // fails the comparison too.
  Node NodeOf(const std::string& name) const {
    struct stat info {};
    if (::lstat(Path(name).c_str(), &info) != 0) return {0, 0};
    return {info.st_mode & S_IFMT, info.st_rdev};
  }

  std::string expected_;
};

TEST_F(CliRegFileTest, ExportRefusesDevicesAndFifosFollowsLinksAndWritesDashToStandardOutput) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod(Path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);  // as /dev/full
  } else {
    std::printf("not root: no device node can be made, the device case is skipped\n");
  }
  for (const std::string name : {"full", "fifo"}) {
    if (name == "full" && !root) continue;
    const Node before = NodeOf(name);
    const CliRun run = Ctxmgr({"reg", "export", "HKLM\\Software\\Mfg", Path(name)});
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_TRUE(
        run.err.starts_with("error: 0x80070057 E_INVALIDARG: FILE " + Path(name) + ": is a"))
        << run.err;
    EXPECT_NE(run.err.find(", not a regular file; it is left as it is\n"), std::string::npos);
    // Type and device number are compared because an export that renamed a new file over the node
    // would leave a regular file under the same name.
    const Node after = NodeOf(name);
    EXPECT_EQ(after.type, before.type) << name;
    EXPECT_EQ(after.device, before.device) << name;
  }
  Write("target.reg", "old");
  ASSERT_EQ(::symlink("target.reg", Path("link.reg").c_str()), 0);
  const CliRun linked = Ctxmgr({"reg", "export", "HKLM\\Software\\Mfg", Path("link.reg")});
  EXPECT_EQ(linked.status, 0) << linked.err;
  // The export has to go through the link: a link replaced by a new file would show S_IFREG here
  // and leave "old" in target.reg.
  EXPECT_EQ(NodeOf("link.reg").type, S_IFLNK);
  EXPECT_EQ(Read("target.reg"), expected_);

  const CliRun dash = Ctxmgr({"reg", "export", "HKLM\\Software\\Mfg", "-"});
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, expected_);
  // Run makes the test's folder the working directory, so a dash taken as a file name would have
  // left a file there.
  EXPECT_FALSE(std::filesystem::exists(Path("-")));
}

TEST_F(CliRegFileTest,
       ImportRefusesWhatIsNoRegularFileWithoutWaitingAndReadsDashFromStandardInput) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);  // no writer: an open would block
  ASSERT_EQ(::mkdir(Path("directory").c_str(), 0700), 0);
  for (const std::string name : {"fifo", "directory"}) {
    const CliRun run = Ctxmgr({"reg", "import", Path(name)});
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_TRUE(
        run.err.starts_with("error: 0x80070057 E_INVALIDARG: FILE " + Path(name) + ": is a"))
        << run.err;
  }
  Write("in.reg",
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\In]\n"
        "\"x\"=\"y\"\n");
  // Built by hand since Ctxmgr cannot set standard input; Store() makes it the same store that the
  // query below reads.
  Invocation call({"reg", "import", "-"}, Store());
  call.input = Path("in.reg");
  const CliRun run = Run(call);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Ctxmgr({"reg", "query", "HKLM\\Software\\In"}).out,
            "HKEY_LOCAL_MACHINE\\Software\\In\n    x    REG_SZ    y\n");
  EXPECT_FALSE(std::filesystem::exists(Path("-")));
}

// A file that cannot be reached is named with the system's text for why, and what the tool does
// with it stays as it was: an import's file is refused input, an export's target a failed write.
TEST_F(CliRegFileTest, AFileThatCannotBeReachedIsNamedWithWhy) {
  const std::string missing = Path("nofolder/x.reg");
  const CliRun imported = Ctxmgr({"reg", "import", missing});
  EXPECT_EQ(imported.status, 1);
  EXPECT_EQ(imported.err,
            "error: 0x80070057 E_INVALIDARG: FILE " + missing + ": No such file or directory\n");
  const CliRun exported = Ctxmgr({"reg", "export", "HKLM\\Software\\Mfg", missing});
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(exported.err,
            "error: 0x80004005 E_FAIL: cannot write " + missing + ": No such file or directory\n");
}

TEST_F(CliRegFileTest, ANameThatRegTextCannotHoldIsRefusedByAdd) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"reg", "add", "HKLM\\Software\\Mfg", "--value", "a\nb", "--data", "1"},
           {"reg", "add", "HKLM\\Software\\Mfg\\a\rb"}}) {
    const CliRun run = Ctxmgr(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot hold a line break"), std::string::npos) << run.err;
  }
  // Both attempts lie under the exported key, so a value or subkey that got in would make the text
  // differ from expected_.
  const CliRun exported = Ctxmgr({"reg", "export", "HKLM\\Software\\Mfg", "-"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, expected_) << "nothing was added";
}

// A file of exactly `bytes` bytes in the form export writes: the key HKLM\Software\Big with
// values "v0", "v1", ... of 1 MiB of text each, the last one filling what is left.
std::string FileOfSize(std::size_t bytes) {
  constexpr std::size_t kValueChars = std::size_t{1} << 20;
  std::string text =
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Big]\n";
  // For 67108864 bytes the header takes 72, v0 to v61 hold 1048576 characters each and v62 the
  // remaining 2096522. bytes must cover the header and a first value, as room is unsigned and
  // would wrap below that.
  for (int n = 0;; ++n) {
    const std::string start = "\"v" + std::to_string(n) + "\"=\"";
    // What this value could hold as the last one: the file ends in "\"\n" and a blank line.
    const std::size_t room = bytes - text.size() - start.size() - 3;
    // The last value may be up to twice the usual length. Were the bound one length, a room just
    // above it would leave too little for the next value's name and quotes, and room would wrap.
    const bool last = room <= 2 * kValueChars;
    text += start + std::string(last ? room : kValueChars, 'x') + "\"\n";
    if (last) return text + "\n";
  }
}

TEST_F(CliRegFileTest, ABranchAtTheSizeLimitRoundTripsAndOneOverIsRefusedAtExport) {
  std::string at_limit = FileOfSize(kMaxRegFileBytes);
  ASSERT_EQ(at_limit.size(), kMaxRegFileBytes);
  Write("limit.reg", at_limit);
  ASSERT_EQ(Ctxmgr({"reg", "import", Path("limit.reg")}).status, 0);
  const CliRun exported = Ctxmgr({"reg", "export", "HKLM\\Software\\Big", Path("out.reg")});
  ASSERT_EQ(exported.status, 0) << exported.err;
  // Byte equality also needs the values in the order they were imported: v2 stands before v10,
  // which a plain text sort would turn round.
  EXPECT_EQ(Read("out.reg"), at_limit);
  // Without the delete, the import would write over the same values, and one missing from out.reg
  // would go unnoticed.
  ASSERT_EQ(Ctxmgr({"reg", "delete", "HKLM\\Software\\Big"}).status, 0);
  ASSERT_EQ(Ctxmgr({"reg", "import", Path("out.reg")}).status, 0);
  ASSERT_EQ(Ctxmgr({"reg", "export", "HKLM\\Software\\Big", Path("again.reg")}).status, 0);
  EXPECT_EQ(Read("again.reg"), at_limit) << "export, delete, import gave back the same tree";

  // One byte more: import refuses the file, and export refuses the branch and writes nothing.
  Write("over.reg", at_limit + "\n");
  const CliRun refused = Ctxmgr({"reg", "import", Path("over.reg")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("is larger than 67108864 bytes"), std::string::npos) << refused.err;
  ASSERT_EQ(
      Ctxmgr({"reg", "add", "HKLM\\Software\\Big", "--value", "one", "--data", "more"}).status, 0);
  // The line "one"="more" adds 13 bytes to a branch whose file is exactly at the limit. out.reg
  // already exists, so the refusal has to come without cutting the old file short.
  const CliRun too_large = Ctxmgr({"reg", "export", "HKLM\\Software\\Big", Path("out.reg")});
  EXPECT_EQ(too_large.status, 1);
  EXPECT_NE(too_large.err.find("the file would be larger than 67108864 bytes"), std::string::npos)
      << too_large.err;
  EXPECT_EQ(Read("out.reg"), at_limit) << "the old export is left whole";
  at_limit.clear();
  std::size_t entries = 0;
  // Run removes its .out and .err files after each command, so they are not counted; a temporary
  // file left by a refused export would make it 7.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++entries;
  EXPECT_EQ(entries, 6u) << "store, expected.reg, limit.reg, out.reg, again.reg, over.reg and no "
                            "temporary file";
}

}  // namespace
}  // namespace ctxmgr::cli
