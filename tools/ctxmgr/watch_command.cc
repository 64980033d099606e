// ctxmgr watch [--count N]: prints "added ID" / "removed ID" for every change the context manager
// hears, until N changes were printed or the tool is stopped.
#include "commands.h"
#include "context_session.h"
#include "watch_events.h"

namespace ctxmgr::cli {
namespace {

Outcome Watch(const Invocation& invocation) {
  LONG count = 0;
  if (const auto given = invocation.Value("count")) {
    if (Outcome parsed = ParseNumber(*given, "--count", &count); !parsed.ok()) {
      return parsed;
    }
    if (count < 1) return UsageError("--count must be 1 or more");
  }
  return WatchContextChanges(count, {});
}

constexpr OptionSpec kOptions[] = {
    {"count", "N", "stop after N changes (default: watch until stopped)"},
};

}  // namespace

const CommandSpec kWatchCommand = {
    .name = "watch",
    .summary =
        "Print \"added ID\" or \"removed ID\" for each context change the context manager "
        "hears, as it happens.",
    .arguments = {},
    .options = kOptions,
    .json = "",
    .run = &Watch,
};

}  // namespace ctxmgr::cli
