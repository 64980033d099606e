// ctxmgr set ID PROPERTY VALUE: writes one property of a context to its registry key.
#include "commands.h"
#include "property_command.h"

namespace ctxmgr::cli {
namespace {

Outcome Set(const Invocation& invocation) { return RunPropertyCommand(invocation, true); }

constexpr ArgumentSpec kArguments[] = {
    {"ID", "the context ID; \"\" for the manufacturer context"},
    {"PROPERTY", "a property as `get` names them"},
    {"VALUE", "the text, or for a number property a whole number (digits, optional minus)"},
};

}  // namespace

const CommandSpec kSetCommand = {
    .name = "set",
    .summary = "Write one property of a context.",
    .arguments = kArguments,
    .options = {},
    .json = "",
    .run = &Set,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
