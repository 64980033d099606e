// Takes a command line apart as the tool's convention says: options anywhere on the line, as
// --name VALUE or --name=VALUE, -h for --help, `--` ends the options; a lone `-` and a negative
// number are arguments. An option whose argument may be left out (--bus) takes the next word only
// when that word is one of its values. The command is the longest run of leading words that names
// one. A wrong line is refused with E_INVALIDARG naming the argument, before anything is read or
// written.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "command.h"

namespace ctxmgr::cli {

struct CommandLine {
  Invocation invocation;           // its command is null when the words name none
  std::vector<std::string> words;  // every word that is not an option, in order
};

// Options are checked against the command found (an unknown option, a flag given a value, an
// option given twice or without its argument are usage errors); the number of arguments is not:
// --help and --version answer whatever the arguments are.
Outcome ParseCommandLine(std::span<const std::string> args, CommandLine* line);

// The invocation's arguments against its command's ArgumentSpecs.
Outcome CheckArguments(const Invocation& invocation);

// Arguments are UTF-8; anything else is refused before it reaches the store.
std::optional<std::u16string> WideArgument(std::string_view utf8);

}  // namespace ctxmgr::cli
