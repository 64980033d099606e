// ctxmgr list: every context the manager loaded, in load order, with its level.
#include "commands.h"
#include "context_session.h"

namespace ctxmgr::cli {
namespace {

Outcome List(const Invocation& invocation) {
  ComPtr<DIQXKVOCtxMgr> manager;
  if (Outcome opened = OpenManager(&manager); !opened.ok()) return opened;
  return ListContexts(manager.Get(), invocation.Json());
}

}  // namespace

const CommandSpec kListCommand = {
    .name = "list",
    .summary =
        "List every context the store holds for the manufacturer, in load order, with its "
        "level (1 manufacturer, 2 product class, 3 device instance).",
    .arguments = {},
    .options = {},
    .json = R"(  [{"id": "#Mfg#Class", "level": 2}, ...])",
    .run = &List,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
