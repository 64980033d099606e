// The tool's help, made from the command table: a command's usage line and help, and the list
// of commands (all of them, or those of a family such as "reg").
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "command.h"

namespace ctxmgr::cli {

// "ctxmgr reg query KEY [--value NAME] [--recursive] ...".
std::string UsageLine(const CommandSpec& command);

// The usage line, the summary, each argument and option with its help, and the --json shape.
std::string CommandHelp(const CommandSpec& command);

// The usage of the tool and the commands whose name begins with `family` ("" for all), with the
// exit statuses.
std::string CommandList(std::string_view family);

// The words joined by single spaces, as command names are written ("reg query").
std::string JoinWords(std::span<const std::string> words);

// Whether some command's name begins with the words `family` and goes on ("reg").
bool IsFamily(std::string_view family);

}  // namespace ctxmgr::cli
