// ctxmgr help [COMMAND...]: the list of commands, a family's, or one command's help.
#include <cstdio>
#include <string>

#include "command_table.h"
#include "commands.h"
#include "help_text.h"

namespace ctxmgr::cli {
namespace {

Outcome Help(const Invocation& invocation) {
  const auto& words = invocation.arguments;
  const std::string typed = JoinWords(words);
  std::size_t used = 0;
  // `used` receives the number of words matched; it is compared with the whole count so that `help
  // list x` ends in the usage error instead of the help of list.
  const CommandSpec* command = FindCommand(words, &used);
  std::string text;
  if (command != nullptr && used == words.size()) {
    text = CommandHelp(*command);
  } else if (words.empty() || IsFamily(typed)) {
    // With no words `typed` is empty and the list holds every command; with "reg" it holds those
    // of that family.
    text = CommandList(typed);
  } else {
    return UsageError("unknown command: " + typed);
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return {};
}

constexpr ArgumentSpec kArguments[] = {
    {"COMMAND", "a command or a family of commands (reg); all of them when left out", true, true},
};

}  // namespace

const CommandSpec kHelpCommand = {
    .name = "help",
    .summary = "Print the list of commands, or the help of one command or family.",
    .arguments = kArguments,
    .options = {},
    .json = {},
    .run = &Help,
};

}  // namespace ctxmgr::cli
