// The tool's command line is outside input: any argument vector is taken apart or refused as a
// usage error without a crash, and what is taken holds only options the command knows. The
// multi-string text of --data and the query is read back to the strings it was made of.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../tools/ctxmgr/command_line.h"
#include "../tools/ctxmgr/command_table.h"
#include "../tools/ctxmgr/help_text.h"
#include "../tools/ctxmgr/reg_value_text.h"
#include "fuzz_expect.h"

using ctxmgr::fuzzing::Expect;
namespace cli = ctxmgr::cli;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The arguments, separated by NUL bytes as they are in a process's argument vector.
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }

  cli::CommandLine line;
  const cli::Outcome parsed = cli::ParseCommandLine(args, &line);
  Expect(parsed.ok() || parsed.usage(), "a refused line is a usage error");
  if (parsed.ok()) {
    const cli::Invocation& invocation = line.invocation;
    Expect(invocation.arguments.size() <= line.words.size(), "the arguments are among the words");
    for (const auto& [name, value] : invocation.options) {
      const bool known = invocation.command != nullptr
                             ? cli::FindOption(*invocation.command, name) != nullptr
                             : cli::FindAnyOption(name) != nullptr;
      Expect(known, "every option taken is one the command knows");
    }
    if (invocation.command != nullptr) {
      const cli::Outcome checked = cli::CheckArguments(invocation);
      Expect(checked.ok() || checked.usage(), "a wrong count is a usage error");
      Expect(!cli::CommandHelp(*invocation.command).empty(), "every command has its help");
    }
  }

  // The first argument as a separator, the others as the strings of a multi-string.
  if (args.size() >= 2 && cli::IsUsableSeparator(args[0])) {
    const std::vector<std::string> strings(args.begin() + 1, args.end());
    const bool one_empty = strings.size() == 1 && strings[0].empty();  // shows as no string
    if (!one_empty) {
      Expect(cli::SplitStrings(cli::JoinStrings(strings, args[0]), args[0]) == strings,
             "a multi-string's text reads back to its strings");
    }
  }
  return 0;
}
