// ctxmgr watch [--count N] [--bus [WHERE]] [--json]: prints "added ID" / "removed ID" for every
// change the context manager hears, until N changes were printed or the tool is stopped.
#include <cstdio>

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
  // A script that starts a watch before it makes changes learns here that none will be missed.
  const auto listening = [&invocation] {
    if (!invocation.Has("verbose")) return;
    std::fputs(UsingBus() ? "listening to the service's context manager\n"
                          : "listening to the context manager\n",
               stderr);
    std::fflush(stderr);
  };
  return WatchContextChanges(count, invocation.Json(), listening);
}

constexpr OptionSpec kOptions[] = {
    {"count", "N", "stop after N changes (default: watch until stopped)"},
};

}  // namespace

const CommandSpec kWatchCommand = {
    .name = "watch",
    .summary =
        "Print \"added ID\" or \"removed ID\" for each context change the context manager "
        "hears, as it happens; with --bus, the service's manager, which hears every program's "
        "changes.",
    .arguments = {},
    .options = kOptions,
    .json =
        R"(  one object a line, as each change happens: {"event": "added", "id": "#Mfg#Class"})",
    .run = &Watch,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
