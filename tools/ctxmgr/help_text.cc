/*
 * Builds the tool's help as strings, leaving the printing to the caller. The help of one command
 * starts from its usage line and adds a section for each kind of entry, while the list walks the
 * command table and keeps the rows of one family. Both lay out their rows through AddEntry, so
 * names and help texts line up alike. IsFamily applies the same word test as the list, so a family
 * it accepts gives at least one row.
 */
#include "help_text.h"

#include <algorithm>

#include "command_table.h"

namespace ctxmgr::cli {
namespace {

constexpr std::size_t kHelpColumn = 22;
constexpr std::size_t kWidth = 100;

std::string OptionUsage(const OptionSpec& option) {
  std::string text = "--";
  text += option.name;
  if (!option.argument.empty()) {
    // An option with an implied value may stand without its argument, so the argument is
    // bracketed: FILE becomes "--name [FILE]" instead of "--name FILE".
    const bool optional = !option.implied.empty();
    text += optional ? " [" : " ";
    text += option.argument;
    if (optional) text += ']';
    if (option.repeats) text += " ...";
  }
  return text;
}

// "  NAME    help", the help wrapped at kWidth columns below itself, and on a line of its own
// when the name is too wide.
void AddEntry(std::string_view name, std::string_view help, std::string* text) {
  *text += "  ";
  *text += name;
  std::size_t column = 2 + name.size();
  // Two spaces must fit between name and help. A name of 18 characters ends at column 20 and
  // shares the line; one of 19 sends the help to the next line. The test also keeps the unsigned
  // subtraction below from wrapping round.
  if (column + 2 > kHelpColumn) {
    *text += '\n';
    column = 0;
  }
  text->append(kHelpColumn - column, ' ');
  column = kHelpColumn;
  while (!help.empty()) {
    std::size_t cut = help.size();
    if (column + cut > kWidth) {
      // 100 - 22 leaves 78 columns, and a space at index 78 still ends a piece of 78 characters.
      // When no space fits, the piece runs to the next space or to the end, so a long word
      // overflows the width rather than being split.
      cut = help.rfind(' ', kWidth - column);
      if (cut == std::string_view::npos || cut == 0) cut = help.find(' ');
      if (cut == std::string_view::npos) cut = help.size();
    }
    *text += help.substr(0, cut);
    // Drops the space at the cut as well; the minimum covers the last piece, where cut + 1 would
    // pass the end.
    help.remove_prefix(std::min(cut + 1, help.size()));
    if (!help.empty()) {
      *text += '\n';
      text->append(kHelpColumn, ' ');
    }
  }
  *text += '\n';
}

// " KEY FILE", " [COMMAND...]": the arguments as usage shows them.
std::string ArgumentsUsage(const CommandSpec& command) {
  std::string text;
  for (const auto& argument : command.arguments) {
    text += ' ';
    if (argument.optional) text += '[';
    text += argument.name;
    if (argument.repeats) text += "...";
    if (argument.optional) text += ']';
  }
  return text;
}

// Matches whole words: "reg" takes "reg" and "reg query" but not "register". The sizes are
// compared first, so the index stays inside the name.
bool InFamily(const CommandSpec& command, std::string_view family) {
  if (family.empty()) return true;
  return command.name.starts_with(family) &&
         (command.name.size() == family.size() || command.name[family.size()] == ' ');
}

}  // namespace

std::string UsageLine(const CommandSpec& command) {
  std::string line = "ctxmgr ";
  line += command.name;
  line += ArgumentsUsage(command);
  for (const OptionSpec* option : OptionsOf(command)) {
    line += " [";
    line += OptionUsage(*option);
    line += ']';
  }
  return line;
}

std::string CommandHelp(const CommandSpec& command) {
  std::string text = "usage: ";
  text += UsageLine(command);
  text += "\n\n";
  text += command.summary;
  text += '\n';
  if (!command.arguments.empty()) {
    text += "\narguments:\n";
    for (const auto& argument : command.arguments) AddEntry(argument.name, argument.help, &text);
  }
  if (const auto options = OptionsOf(command); !options.empty()) {
    text += "\noptions:\n";
    for (const OptionSpec* option : options) AddEntry(OptionUsage(*option), option->help, &text);
  }
  text += "\nglobal options:\n";
  for (const auto& option : GlobalOptions()) {
    std::string name = OptionUsage(option);
    // OptionUsage writes the long form only, so the short one is put in front here.
    if (option.name == "help") name = "-h, " + name;
    AddEntry(name, option.help, &text);
  }
  if (!command.json.empty()) {
    text += "\n--json prints:\n";
    text += command.json;
    text += '\n';
  }
  return text;
}

std::string CommandList(std::string_view family) {
  std::string text = "usage: ctxmgr [--store DIR] COMMAND [ARGUMENT...] [OPTION...]\n";
  text += "       ctxmgr help [COMMAND]    ctxmgr --version\n\ncommands:\n";
  for (const CommandSpec* command : Commands()) {
    if (!InFamily(*command, family)) continue;
    std::string name(command->name);
    name += ArgumentsUsage(*command);
    AddEntry(name, command->summary, &text);
  }
  text +=
      "\nOptions may stand anywhere on the line, as --name VALUE or --name=VALUE; -- ends them.\n"
      "A bare --bus is the system bus, and takes the next word only when it is system, session\n"
      "or a D-Bus address (ctxmgr --bus list lists through the system bus's service).\n"
      "Exit status: 0 done, 1 the operation failed (the error line names the code), 2 the\n"
      "command line was wrong, 3 the operation answered S_FALSE. See ctxmgr help COMMAND.\n";
  return text;
}

std::string JoinWords(std::span<const std::string> words) {
  std::string joined;
  for (const auto& word : words) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  return joined;
}

bool IsFamily(std::string_view family) {
  for (const CommandSpec* command : Commands()) {
    // The name must be longer than the family, so a complete command name counts only when another
    // command continues it. The empty family matches any command that has a name.
    if (command->name.size() > family.size() && InFamily(*command, family)) return true;
  }
  return false;
}

}  // namespace ctxmgr::cli
