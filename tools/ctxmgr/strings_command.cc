// ctxmgr strings ID: the strings of one context (its own, not those it falls back on).
#include "commands.h"
#include "context_output.h"
#include "context_session.h"

namespace ctxmgr::cli {
namespace {

Outcome Strings(const Invocation& invocation) {
  ComPtr<DIQXKVOCtxMgr> manager;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (Outcome found = OpenContext(invocation.arguments[0], &manager, &desc); !found.ok()) {
    return found;
  }
  PrintStrings(StringsOf(desc.Get()), invocation.Json());
  return {};
}

constexpr ArgumentSpec kArguments[] = {
    {"ID", "the context ID; \"\" for the manufacturer context"},
};

}  // namespace

const CommandSpec kStringsCommand = {
    .name = "strings",
    .summary = "List the strings of a context as NAME=VALUE.",
    .arguments = kArguments,
    .options = {},
    .json = R"(  [{"name": "Serial", "id": 0, "value": "42"}, ...])",
    .run = &Strings,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
