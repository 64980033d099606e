/*
 * Checks how outcomes map to exit statuses and error lines. The second test drives the store
 * problem kept by the registry layer, noting one and clearing it around the calls to ErrorText.
 */
#include "outcome.h"

#include <gtest/gtest.h>

#include "platform/registry/store_problem.h"

namespace ctxmgr::cli {
namespace {

TEST(OutcomeTest, ExitStatusesFollowTheConvention) {
  struct Case {
    Outcome outcome;
    int status;
  } cases[] = {
      {{S_OK, ""}, kExitSuccess},
      {{S_FALSE, "nothing to do"}, kExitFalse},
      {{2, ""}, kExitSuccess},  // another success code is a success
      {{E_FAIL, "x"}, kExitFailed},
      {FromStatus(2, "x"), kExitFailed},
      {InvalidInput("FILE f line 3: bad"), kExitFailed},
      {UsageError("unknown option --x"), kExitUsage},
  };
  for (const auto& c : cases) EXPECT_EQ(ExitStatus(c.outcome), c.status) << c.outcome.message();
  EXPECT_EQ(kExitFalse, 3);
}

TEST(OutcomeTest, TheErrorLineAddsWhatToDoAboutTheStoreButNotToAWrongLine) {
  using Kind = registry::StoreProblem::Kind;
  // The noted problem outlives a single call, so one left by earlier code would add advice to the
  // first expected line.
  registry::ClearStoreProblem();
  EXPECT_EQ(ErrorText(FromStatus(2, "cannot open K")),
            "error: 0x80070002 ERROR_FILE_NOT_FOUND: cannot open K");
  registry::NoteStoreProblem({Kind::kMissing, "/var/lib/ctxmgr/machine.db"});
  EXPECT_EQ(ErrorText(FromStatus(2, "cannot open K")),
            "error: 0x80070002 ERROR_FILE_NOT_FOUND: cannot open K: there is no store in "
            "/var/lib/ctxmgr (name one with --store DIR or CTXMGR_STATE_DIR)");
  // The missing store is still noted here, which is what shows that the usage mark keeps the
  // advice out.
  EXPECT_EQ(ErrorText(UsageError("missing KEY")), "error: 0x80070057 E_INVALIDARG: missing KEY");
  registry::ClearStoreProblem();
}

}  // namespace
}  // namespace ctxmgr::cli
