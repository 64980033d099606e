/*
 * Holds the list of commands and global options and answers every lookup on them. FindCommand
 * matches leading words to a command; FindOption then resolves an option name for that command,
 * while FindAnyOption serves the parser before a command is known. The lookups return pointers
 * into constant tables, so callers never own or free them. --bus and --json are not in a command's
 * own list but are added from its over_bus and json fields, in both OptionsOf and FindOption,
 * which must agree.
 */
#include "command_table.h"

#include <algorithm>
#include <cctype>

#include "commands.h"

namespace ctxmgr::cli {
namespace {

// The order also decides which command's description FindAnyOption returns when several declare
// the same option.
constexpr const CommandSpec* kCommands[] = {
    &kRegQueryCommand,
    &kRegAddCommand,
    &kRegDeleteCommand,
    &kRegExportCommand,
    &kRegImportCommand,
    &kApplyDefaultsCommand,
    &kStoreBackupCommand,
    &kStoreCheckCommand,
    &kPathCommand,
    &kDevicesCommand,
    &kDriveCommand,
    &kListCommand,
    &kShowCommand,
    &kGetCommand,
    &kSetCommand,
    &kFuncGetCommand,
    &kFuncSetCommand,
    &kStringsCommand,
    &kExpandCommand,
    &kSettingsGetCommand,
    &kSettingsSetCommand,
    &kSaveCommand,
    &kLoadCommand,
    &kClassesRegisterCommand,
    &kClassesUnregisterCommand,
    &kCreateCommand,
    &kRemoveCommand,
    &kInfoCommand,
    &kWatchCommand,
    &kDoctorCommand,
    &kHelpCommand,
};

constexpr OptionSpec kGlobalOptions[] = {
    {"store", "DIR",
     "the store's directory (default: CTXMGR_STATE_DIR, else the machine's store in "
     "/var/lib/ctxmgr)"},
    {"help", "", "print the help of the command and do nothing else"},
    {"version", "", "print the tool's version and do nothing else"},
    {"quiet", "", "show no progress line on long work (shown only on a terminal)"},
    {"verbose", "",
     "say on stderr where the command runs (in this process or the service on a bus) and why"},
};

// Whether `words` begins with the words of `name` ("reg query").
bool StartsWithName(std::span<const std::string> words, std::string_view name, std::size_t* used) {
  // Takes one word off the name per turn: "reg query" is compared as "reg", then "query". `used`
  // is written only on a full match, so `reg` alone matches nothing.
  std::size_t count = 0;
  while (!name.empty()) {
    const std::size_t space = name.find(' ');
    const std::string_view word = name.substr(0, space);
    if (count >= words.size() || words[count] != word) return false;
    ++count;
    name = space == std::string_view::npos ? std::string_view() : name.substr(space + 1);
  }
  *used = count;
  return true;
}

const OptionSpec* FindIn(std::span<const OptionSpec> options, std::string_view name) {
  for (const auto& option : options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

}  // namespace

bool IsBusName(std::string_view word) {
  if (word == "system" || word == "session") return true;
  // A D-Bus address begins with its transport's name and a colon: unix:path=..., tcp:host=...
  const std::size_t colon = word.find(':');
  // Requiring a lower-case start keeps C:\state.ini from passing as an address, and colon == 0
  // refuses ":1.42". Only the part before the first colon is examined; the rest of the address is
  // not.
  if (colon == std::string_view::npos || colon == 0 || !std::islower(word[0])) return false;
  return std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return std::islower(static_cast<unsigned char>(c)) ||
           std::isdigit(static_cast<unsigned char>(c)) || c == '-';
  });
}

std::span<const CommandSpec* const> Commands() { return kCommands; }

std::span<const OptionSpec> GlobalOptions() { return kGlobalOptions; }

// Leaves the global options out. The pointers refer to the command's own span and to the shared
// constants, not to copies.
std::vector<const OptionSpec*> OptionsOf(const CommandSpec& command) {
  std::vector<const OptionSpec*> options;
  for (const OptionSpec& option : command.options) options.push_back(&option);
  if (command.over_bus) options.push_back(&kBusOption);
  if (!command.json.empty()) options.push_back(&kJsonOption);
  return options;
}

const CommandSpec* FindCommand(std::span<const std::string> words, std::size_t* used) {
  const CommandSpec* best = nullptr;
  std::size_t best_used = 0;
  for (const CommandSpec* command : kCommands) {
    std::size_t count = 0;
    // The strict comparison lets a longer name win over a shorter one that is its beginning,
    // whatever their order in the table. For `reg query K` the count is 2, which leaves K as an
    // argument.
    if (StartsWithName(words, command->name, &count) && count > best_used) {
      best = command;
      best_used = count;
    }
  }
  *used = best_used;
  return best;
}

const OptionSpec* FindOption(const CommandSpec& command, std::string_view name) {
  // The command's own options come first, so one that declares --bus itself is answered with its
  // own description.
  if (const OptionSpec* own = FindIn(command.options, name)) return own;
  if (command.over_bus && name == kBusOption.name) return &kBusOption;
  if (!command.json.empty() && name == kJsonOption.name) return &kJsonOption;
  return FindIn(kGlobalOptions, name);
}

// Global options are found too, since FindOption falls back to them for each command.
const OptionSpec* FindAnyOption(std::string_view name) {
  for (const CommandSpec* command : kCommands) {
    if (const OptionSpec* option = FindOption(*command, name)) return option;
  }
  return nullptr;
}

}  // namespace ctxmgr::cli
