/*
 * Carries one invocation from its words to an exit status, with an early return for each question
 * answered or mistake found on the way. Mistakes in the command line go through ReportUsage,
 * whether found here or reported by the command itself. The store directory, the bus and the wait
 * notice are set up before the command's run function is called, because that function receives
 * only the invocation.
 */
#include "run.h"

#include <cstdio>
#include <optional>

#include "broadcast_publisher.h"
#include "bus_choice.h"
#include "command_line.h"
#include "command_table.h"
#include "commands.h"
#include "context_session.h"
#include "help_text.h"
#include "platform/registry/store_location.h"
#include "platform/registry/store_problem.h"
#include "platform/registry/store_wait.h"

namespace ctxmgr::cli {
namespace {

// Written by length and not as a format string, so a percent sign in a path or message comes out
// as it is.
void Print(FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// A wrong command line: the error, then the usage of what the user was calling, on stderr.
int ReportUsage(const Outcome& outcome, const CommandSpec* command) {
  Print(stderr, ErrorText(outcome) + "\n");
  if (command != nullptr) {
    Print(stderr, Concatenate({"usage: ", UsageLine(*command), "\n(ctxmgr help ", command->name,
                               " tells more)\n"}));
  } else {
    Print(stderr, "usage: ctxmgr COMMAND [ARGUMENT...] [OPTION...]   (ctxmgr help lists them)\n");
  }
  return kExitUsage;
}

// The words name no command: the list of a family when they name one, else an error.
int ReportNoCommand(const std::vector<std::string>& words, bool help) {
  const std::string typed = JoinWords(words);
  if (words.empty() || IsFamily(typed)) {
    // With --help the list is the answer asked for: stdout and success. Without it a command is
    // lacking: the same list goes to stderr with the usage status.
    Print(help ? stdout : stderr, CommandList(typed));
    return help ? kExitSuccess : kExitUsage;
  }
  return ReportUsage(UsageError("unknown command: " + typed), nullptr);
}

// A command that waits for the store says so, rather than hang without a word.
void AnnounceStoreWait(const std::string& database) {
  Print(stderr,
        Concatenate({"waiting for the store ", database, ": another process is writing to it\n"}));
}

}  // namespace

int Run(std::span<const std::string> args) {
  CommandLine line;
  // Refers into `line`, so it sees what ParseCommandLine fills in; the command is still null when
  // none was recognised.
  const Invocation& invocation = line.invocation;
  if (Outcome parsed = ParseCommandLine(args, &line); !parsed.ok()) {
    return ReportUsage(parsed, invocation.command);
  }
  if (invocation.Has("version")) {
    std::printf("ctxmgr %s\n", CTXMGR_VERSION);
    return kExitSuccess;
  }
  const bool help = invocation.Has("help");
  if (invocation.command == nullptr) return ReportNoCommand(line.words, help);
  // Answered before the arguments are checked, so that help for a command does not require its
  // arguments.
  if (help) {
    Print(stdout, CommandHelp(*invocation.command));
    return kExitSuccess;
  }
  if (Outcome checked = CheckArguments(invocation); !checked.ok()) {
    return ReportUsage(checked, invocation.command);
  }

  if (const auto store = invocation.Value("store")) {
    std::string problem;
    if (store->empty()) {
      return ReportUsage(UsageError("--store needs a directory"), invocation.command);
    }
    if (!registry::UseStateDirectory(*store, &problem)) {
      return ReportUsage(UsageError(Concatenate({"--store ", *store, ": ", problem})),
                         invocation.command);
    }
  }
  if (const auto where = invocation.Value("bus"); where && where->empty()) {
    return ReportUsage(UsageError("--bus needs system, session or an address"), invocation.command);
  }
  const BusChoice choice = ChooseBus(invocation);
  if (invocation.Has("verbose")) Print(stderr, choice.reason + "\n");
  if (choice.bus) UseBus(*choice.bus);
  // Declared outside the condition so that a publisher, once made, lives through the command's
  // run. It is made only when no bus was chosen and --store was not given.
  std::optional<BroadcastPublisher> publisher;
  if (!choice.bus && !invocation.Has("store")) publisher.emplace();
  registry::SetStoreWaitNotice(&AnnounceStoreWait);
  registry::ClearStoreProblem();
  const Outcome outcome = invocation.command->run(invocation);
  // Empties the stdout buffer before anything goes to stderr, so that output precedes the error
  // when both streams end in one place.
  std::fflush(stdout);
  if (outcome.usage()) return ReportUsage(outcome, invocation.command);
  if (!outcome.ok()) {
    std::string error = ErrorText(outcome);
    if (!choice.unreachable.empty()) error += Concatenate({"; ", choice.unreachable});
    Print(stderr, error + "\n");
  } else if (outcome.code() == S_FALSE && !outcome.message().empty()) {
    // S_FALSE counts as success, so its message is a note: it goes to stderr and leaves the
    // command's output on stdout unmixed.
    Print(stderr, Concatenate({"S_FALSE: ", outcome.message(), "\n"}));
  }
  return ExitStatus(outcome);
}

}  // namespace ctxmgr::cli
