/*
 * Runs small /bin/sh scripts through RunProgram and checks the captured texts and exit codes, plus
 * one path that cannot be started.
 */
#include "platform/test_support/child_process.h"

#include <gtest/gtest.h>

#include <string>

namespace ctxmgr::test_support {
namespace {

constexpr const char* kShell = "/bin/sh";

TEST(RunProgramTest, PassesArgumentsAsTheyAreAndKeepsTheTwoOutputsApart) {
  // "sh" becomes $0, so "$@" starts at "a b". printf ends each argument with '|', and the empty
  // last one therefore shows up as the second of two bars.
  const ProgramRun run = RunProgram(kShell, {"-c", "printf '%s|' \"$@\"; echo problem >&2; exit 3",
                                             "sh", "a b", "it's", "$HOME", "`x`", ""});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.out, "a b|it's|$HOME|`x`||");
  EXPECT_EQ(run.err, "problem\n");
}

TEST(RunProgramTest, ChangesOnlyTheNamedVariables) {
  ::setenv("CTXMGR_CHECK_INHERITED", "kept", 1);
  const ProgramRun run =
      RunProgram(kShell, {"-c", "echo \"$HOME,$CTXMGR_CHECK_INHERITED,$CTXMGR_CHECK_NEW\""},
                 {{"HOME", "/nowhere"}, {"CTXMGR_CHECK_NEW", "new"}});
  ::unsetenv("CTXMGR_CHECK_INHERITED");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "/nowhere,kept,new\n");
}

TEST(RunProgramTest, ReadsLargeOutputsOnBothStreamsAndReportsASignal) {
  // Each output is larger than a usual pipe buffer. A reader that emptied one pipe to its end
  // first would leave the child blocked on the other.
  const ProgramRun run = RunProgram(
      kShell, {"-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2; kill -TERM $$"});
  EXPECT_EQ(run.out.size(), 300000u);
  EXPECT_EQ(run.err.size(), 300000u);
  EXPECT_EQ(run.exit_code, 128 + 15);
}

TEST(RunProgramTest, AMissingProgramIsNotStarted) {
  const ProgramRun run = RunProgram("/nonexistent/program", {});
  EXPECT_EQ(run.exit_code, -1);
  EXPECT_NE(run.err.find("/nonexistent/program"), std::string::npos);
}

}  // namespace
}  // namespace ctxmgr::test_support
