// ctxmgr: the command-line tool. Commands come from each family's table; a global --store DIR
// picks the store (the machine's is used otherwise).
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "platform/registry/store_location.h"

namespace ctxmgr::cli {
namespace {

std::vector<Command> AllCommands() {
  std::vector<Command> all = RegCommands();
  for (auto& command : PathCommands()) all.push_back(std::move(command));
  return all;
}

std::string Title(const Command& command) {
  std::string title = "ctxmgr " + std::string(command.family);
  if (!command.name.empty()) title += " " + std::string(command.name);
  return title;
}

void PrintUsage(const std::vector<Command>& commands) {
  std::printf("usage: ctxmgr [--store DIR] COMMAND ...   (COMMAND --help for its options)\n\n");
  for (const auto& command : commands) {
    std::printf("  %s %.*s\n      %.*s\n", Title(command).c_str(),
                static_cast<int>(command.usage.size()), command.usage.data(),
                static_cast<int>(command.summary.size()), command.summary.data());
  }
}

void PrintHelp(const Command& command) {
  std::printf("usage: %s %.*s\n%.*s\n", Title(command).c_str(),
              static_cast<int>(command.usage.size()), command.usage.data(),
              static_cast<int>(command.summary.size()), command.summary.data());
  for (const auto& option : command.options) {
    std::printf("  --%.*s%s\n      %.*s\n", static_cast<int>(option.name.size()),
                option.name.data(), option.takesValue ? " VALUE" : "",
                static_cast<int>(option.help.size()), option.help.data());
  }
}

int Run(std::vector<std::string> args) {
  const std::vector<Command> commands = AllCommands();
  std::size_t next = 0;
  if (next < args.size() && args[next] == "--store") {
    if (next + 1 >= args.size()) {
      ReportError(InvalidArgument("--store needs a directory"));
      return 2;
    }
    registry::UseStateDirectory(args[next + 1]);
    next += 2;
  }
  if (next >= args.size() || args[next] == "--help") {
    PrintUsage(commands);
    return next >= args.size() ? 2 : 0;
  }
  const std::string& family = args[next++];
  if (next >= args.size() || args[next] == "--help") {
    std::vector<Command> members;
    for (const auto& command : commands) {
      if (command.family == family && !command.name.empty()) members.push_back(command);
    }
    if (!members.empty()) {
      PrintUsage(members);
      return next >= args.size() ? 2 : 0;
    }
  }
  for (const auto& command : commands) {
    if (command.family != family) continue;
    if (!command.name.empty()) {
      if (next >= args.size() || args[next] != command.name) continue;
    }
    const std::size_t first = next + (command.name.empty() ? 0 : 1);
    const std::span<const std::string> rest(args.data() + first, args.size() - first);
    for (const auto& arg : rest) {
      if (arg == "--help") {
        PrintHelp(command);
        return 0;
      }
    }
    Arguments parsed;
    Outcome outcome = ParseArguments(command, rest, &parsed);
    if (SUCCEEDED(outcome.result)) outcome = command.run(parsed);
    if (FAILED(outcome.result)) {
      ReportError(outcome);
      return 1;
    }
    return 0;
  }
  ReportError(InvalidArgument("unknown command: " + family +
                              (next < args.size() ? " " + args[next] : std::string())));
  return 2;
}

}  // namespace
}  // namespace ctxmgr::cli

int main(int argc, char** argv) {
  return ctxmgr::cli::Run(std::vector<std::string>(argv + 1, argv + argc));
}
