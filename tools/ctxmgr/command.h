// What a command of the tool is: one description that the parser, the help, the --json option
// and, later, the manual pages and the shell completion all read, so that a command's options
// are declared once. Each command is a CommandSpec in a file of its own (reg_query_command.cc),
// listed in the command table (command_table.cc).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"

namespace ctxmgr::cli {

struct OptionSpec {
  std::string_view name;      // the long name without its dashes: "type"
  std::string_view argument;  // what the option takes, as help shows it ("TYPE"); empty: a flag
  std::string_view help;
  bool repeats = false;  // may be given any number of times (Invocation::Values)
  // For an option whose argument may be left out: what a bare --NAME stands for, and which next
  // words are its argument (any other word stays a word of the line). Null: the argument is
  // required.
  std::string_view implied = {};
  bool (*takes)(std::string_view word) = nullptr;
};

struct ArgumentSpec {
  std::string_view name;  // as usage shows it: "KEY"
  std::string_view help;
  bool optional = false;  // may be left out (only at the end)
  bool repeats = false;   // the last argument may be given any number of times
};

struct Invocation;

struct CommandSpec {
  std::string_view name;  // the words that call it: "reg query"
  std::string_view summary;
  std::span<const ArgumentSpec> arguments;
  std::span<const OptionSpec> options;
  // The shape of what --json prints, for the help; empty: the command prints no data, and has no
  // --json option.
  std::string_view json;
  Outcome (*run)(const Invocation&);
  // The command's work is the manager's (or the store's through the service): it takes --bus,
  // and a caller who is not the machine store's owner runs it against the service by itself
  // (bus_choice.h). The option is added by the table; the command only opens its objects through
  // context_session.h.
  bool over_bus = false;
};

// A command line taken apart: the command it calls, its arguments and options (the global ones
// included). Flags map to "".
struct Invocation {
  const CommandSpec* command = nullptr;
  std::vector<std::string> arguments;
  std::map<std::string, std::string, std::less<>> options;
  // Every value of a repeating option, in the order given; `options` holds the first.
  std::map<std::string, std::vector<std::string>, std::less<>> repeated;

  bool Has(std::string_view name) const { return options.find(name) != options.end(); }
  std::optional<std::string> Value(std::string_view name) const;
  std::vector<std::string> Values(std::string_view name) const;
  bool Json() const { return Has("json"); }
};

// The option that every command printing data has.
inline constexpr OptionSpec kJsonOption = {"json", "", "print the result as JSON (shape below)"};
// A bus's name as --bus takes it: "system", "session" or a D-Bus address (TRANSPORT:...).
bool IsBusName(std::string_view word);
// The option of the commands that run over the bus (CommandSpec::over_bus): the manager is then
// the service's. A bare --bus is the system bus; the next word is its argument only when it names
// a bus, so `ctxmgr --bus list` lists through the system bus.
inline constexpr OptionSpec kBusOption = {
    "bus",
    "WHERE",
    "run against the service on the bus WHERE (system, session or a D-Bus address such as "
    "unix:path=/run/x) instead of in this process. A bare --bus is the system bus: the next word "
    "is WHERE only when it names a bus. Without --bus and --store, a user who is not the machine "
    "store's owner is answered by the service on the system bus",
    false,
    "system",
    &IsBusName};

}  // namespace ctxmgr::cli
