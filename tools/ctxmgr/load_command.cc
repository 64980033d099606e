// ctxmgr load FILE [--prefix P] [--then-list]: a state file into the manager. The tool's manager
// lives for one command, so what the load gives is shown by --then-list in the same run.
#include "commands.h"
#include "context_session.h"
#include "state_file_session.h"

namespace ctxmgr::cli {
namespace {

Outcome Load(const Invocation& invocation) {
  ComPtr<DIQXKVOCtxMgr> manager;
  if (Outcome opened = OpenManager(&manager); !opened.ok()) return opened;
  if (Outcome loaded = PersistManager(manager.Get(), invocation, false); !loaded.ok()) {
    return loaded;
  }
  if (invocation.Has("then-list")) return ListContexts(manager.Get(), invocation.Json());
  return {};
}

constexpr ArgumentSpec kArguments[] = {
    {"FILE", "the state file (INI) to read"},
};

constexpr OptionSpec kOptions[] = {
    kPrefixOption,
    {"then-list", "", "list the contexts the manager holds after the load, as ctxmgr list does"},
};

}  // namespace

const CommandSpec kLoadCommand = {
    .name = "load",
    .summary =
        "Load a state file into the manager: its contexts and their strings replace those the "
        "manager loaded from the store, and strings with a registry location write their value "
        "there. The manager lives for this command only; --then-list shows what it holds.",
    .arguments = kArguments,
    .options = kOptions,
    .json = R"(  with --then-list: [{"id": "#Mfg#Class", "level": 2}, ...])",
    .run = &Load,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
