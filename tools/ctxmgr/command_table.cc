#include "command_table.h"

#include "commands.h"

namespace ctxmgr::cli {
namespace {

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
};

// Whether `words` begins with the words of `name` ("reg query").
bool StartsWithName(std::span<const std::string> words, std::string_view name, std::size_t* used) {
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

std::span<const CommandSpec* const> Commands() { return kCommands; }

std::span<const OptionSpec> GlobalOptions() { return kGlobalOptions; }

const CommandSpec* FindCommand(std::span<const std::string> words, std::size_t* used) {
  const CommandSpec* best = nullptr;
  std::size_t best_used = 0;
  for (const CommandSpec* command : kCommands) {
    std::size_t count = 0;
    if (StartsWithName(words, command->name, &count) && count > best_used) {
      best = command;
      best_used = count;
    }
  }
  *used = best_used;
  return best;
}

const OptionSpec* FindOption(const CommandSpec& command, std::string_view name) {
  if (const OptionSpec* own = FindIn(command.options, name)) return own;
  if (!command.json.empty() && name == kJsonOption.name) return &kJsonOption;
  return FindIn(kGlobalOptions, name);
}

const OptionSpec* FindAnyOption(std::string_view name) {
  for (const CommandSpec* command : kCommands) {
    if (const OptionSpec* option = FindOption(*command, name)) return option;
  }
  return nullptr;
}

}  // namespace ctxmgr::cli
