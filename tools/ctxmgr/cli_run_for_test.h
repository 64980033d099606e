// Test helpers: running the built ctxmgr binary as a user would, in a temporary folder, with a
// small environment of its own (no CTXMGR_STATE_DIR), standard input from a file, a working
// directory, a umask and, as root, the user nobody: what test_support::RunProgram does not set.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/whole_file.h"
#include "platform/test_support/temporary_directory.h"

namespace ctxmgr::cli {

struct Invocation {
  explicit Invocation(std::vector<std::string> arguments,
                      std::optional<std::string> store_directory = std::nullopt)
      : args(std::move(arguments)), store(std::move(store_directory)) {}

  std::vector<std::string> args;
  std::optional<std::string> store;  // --store DIR; none: the default location
  std::string home;                  // HOME; the test folder when empty
  std::string input = "/dev/null";   // standard input
  std::string directory;             // working directory; the test folder when empty
  bool as_nobody = false;            // as root, run as nobody (65534)
  mode_t umask = 022;
};

// Enough for any output the tests make (an export at the size limit).
inline constexpr std::size_t kMaxOutputBytes = std::size_t{256} << 20;

struct CliRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

class CliFolderTest : public ::testing::Test {
 protected:
  // Readable by nobody too, as a child run as nobody must reach what the test gives it.
  void SetUp() override { ::chmod(folder_.c_str(), 0755); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string Store() const { return Path("store"); }

  // Runs the binary directly (no shell), with a small environment of its own.
  CliRun Run(const Invocation& call) const {
    const std::string out_path = Path(".out"), err_path = Path(".err");
    std::vector<std::string> argv = {CTXMGR_BINARY};
    if (call.store) argv.insert(argv.end(), {"--store", *call.store});
    argv.insert(argv.end(), call.args.begin(), call.args.end());
    const std::vector<std::string> environment = {
        "HOME=" + (call.home.empty() ? folder_ : call.home), "PATH=/usr/bin:/bin"};
    const pid_t child = ::fork();
    if (child == 0) {
      const int in = ::open(call.input.c_str(), O_RDONLY | O_NONBLOCK);
      const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (in < 0 || out < 0 || err < 0) ::_exit(120);
      ::fcntl(in, F_SETFL, 0);
      if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(121);
      if (::chdir(call.directory.empty() ? folder_.c_str() : call.directory.c_str()) != 0) {
        ::_exit(122);
      }
      if (call.as_nobody && ::geteuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        ::_exit(123);
      }
      ::umask(call.umask);
      std::vector<char*> args, env;
      for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      for (const auto& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
      args.push_back(nullptr);
      env.push_back(nullptr);
      ::execve(args[0], args.data(), env.data());
      ::_exit(124);
    }
    CliRun run;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
      run.status = WEXITSTATUS(status);
    }
    run.out = files::ReadWholeFile(out_path, kMaxOutputBytes).value_or("");
    run.err = files::ReadWholeFile(err_path).value_or("");
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return run;
  }
  CliRun Ctxmgr(std::vector<std::string> args) const {
    return Run(Invocation(std::move(args), Store()));
  }

  void Write(const std::string& name, const std::string& content) const {
    ASSERT_TRUE(files::WriteWholeFileAtomically(Path(name), content).ok());
  }
  std::string Read(const std::string& name) const {
    return files::ReadWholeFile(Path(name), kMaxOutputBytes).value_or("");
  }

  test_support::TemporaryDirectory directory_{"ctxmgr-cli"};
  const std::string folder_ = directory_.path();
};

}  // namespace ctxmgr::cli
