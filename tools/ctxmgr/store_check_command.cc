// ctxmgr store check: runs SQLite's integrity check on the machine store and reports.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "json_output.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_location.h"
#include "platform/registry/store_maintenance.h"

namespace ctxmgr::cli {
namespace {

// Separates a check that could not run from one that ran and found damage: the status tells of
// failure, and the findings tell which kind it was.
Outcome Check(const Invocation& invocation) {
  std::vector<std::string> findings;
  const LSTATUS status = registry::CheckMachineStore(&findings);
  const std::string store = registry::MachineDatabasePath();
  // Failing without findings means there is no report to print, so the status alone is returned.
  if (status != ERROR_SUCCESS && findings.empty()) {
    return FromStatus(status, "cannot check the store " + store);
  }
  if (invocation.Json()) {
    // A damaged store still prints its full JSON object, with ok false, before the command fails.
    PrintJson({{"store", store}, {"ok", findings.empty()}, {"findings", findings}});
  } else if (findings.empty()) {
    std::printf("ok: %s\n", store.c_str());
  } else {
    for (const auto& finding : findings) std::printf("%s\n", finding.c_str());
  }
  if (findings.empty()) return {};
  // With two findings, both lines are already on standard output and this message ends in "(2
  // findings)".
  return FromStatus(status, Concatenate({"the store ", store, " failed its integrity check (",
                                         std::to_string(findings.size()), " findings)"}));
}

}  // namespace

const CommandSpec kStoreCheckCommand = {
    .name = "store check",
    .summary =
        "Run SQLite's integrity check on the machine store and print \"ok\" or what it found; "
        "exit status 1 when the store is damaged.",
    .arguments = {},
    .options = {},
    .json = R"({"store": "/var/lib/ctxmgr/machine.db", "ok": true, "findings": []})",
    .run = &Check,
};

}  // namespace ctxmgr::cli
