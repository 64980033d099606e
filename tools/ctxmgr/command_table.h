// The command table: every command of the tool in the order help lists them, and the options
// that every command takes. The parser, the help and the tests read it; nothing else lists the
// commands.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"

namespace ctxmgr::cli {

std::span<const CommandSpec* const> Commands();

// --store DIR, -h/--help, --version, --quiet, --verbose: taken anywhere on the line, by every
// command.
std::span<const OptionSpec> GlobalOptions();

// The command whose name is the longest run of leading `words`; `used` is set to its number of
// words. Null when none matches.
const CommandSpec* FindCommand(std::span<const std::string> words, std::size_t* used);

// The command's options as help lists them: its own, then --bus where it runs over the bus, then
// --json where it prints data.
std::vector<const OptionSpec*> OptionsOf(const CommandSpec& command);

// The option `name` of `command` (its own, --json where it prints data, or a global one), or null.
const OptionSpec* FindOption(const CommandSpec& command, std::string_view name);

// The option `name` of any command or the global ones: what the parser knows before it knows the
// command. An option's name means the same in every command (the command table test checks it).
const OptionSpec* FindAnyOption(std::string_view name);

}  // namespace ctxmgr::cli
