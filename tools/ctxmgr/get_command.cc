// ctxmgr get ID PROPERTY: one property of a context.
#include "commands.h"
#include "property_command.h"

namespace ctxmgr::cli {
namespace {

// Hands the whole invocation to RunPropertyCommand with a fixed false and returns its Outcome
// unchanged, so reading, printing and error texts are all settled there.
Outcome Get(const Invocation& invocation) { return RunPropertyCommand(invocation, false); }

// Other command files define a kArguments too; the unnamed namespace keeps each one private to its
// file.
constexpr ArgumentSpec kArguments[] = {
    {"ID", "the context ID; \"\" for the manufacturer context"},
    {"PROPERTY",
     "InstallIndex, OSDeviceString, BaselineDataFileName, DataFileName, ConnectionType, "
     "ServiceID, SerialNumber, Derivative, DefaultLocaleID, AvailableFunctions or IsAutoStarted "
     "(in any case)"},
};

}  // namespace

const CommandSpec kGetCommand = {
    .name = "get",
    .summary =
        "Print one property of a context (a string property without a value prints an "
        "empty line; a number property without one fails).",
    .arguments = kArguments,
    .options = {},
    .json = R"(  {"name": "SerialNumber", "value": "SN-1"}   (value: a string, a number or null))",
    .run = &Get,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
