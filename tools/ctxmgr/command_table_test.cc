// The command table's rules, and the parser against them, without starting the tool.
#include "command_table.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "command_line.h"
#include "help_text.h"

namespace ctxmgr::cli {
namespace {

// Walks the whole table, so a new command is checked as soon as it is listed. The traces name the
// command and option at fault.
TEST(CommandTableTest, EveryDescriptionIsCompleteAndItsNamesMeanOneThing) {
  std::set<std::string_view> names;
  for (const CommandSpec* command : Commands()) {
    SCOPED_TRACE(command->name);
    // The set refuses a second insertion, which shows a name used by two commands; FindCommand
    // would only ever return the earlier of them.
    EXPECT_TRUE(names.insert(command->name).second) << "named twice";
    EXPECT_FALSE(command->summary.empty());
    EXPECT_NE(command->run, nullptr);
    bool optional_seen = false;
    for (std::size_t a = 0; a < command->arguments.size(); ++a) {
      const ArgumentSpec& argument = command->arguments[a];
      EXPECT_FALSE(argument.help.empty()) << argument.name;
      // Optional arguments only at the end, and only the last repeats: else a count is ambiguous.
      EXPECT_TRUE(argument.optional || !optional_seen) << argument.name;
      // CheckArguments looks only at the last argument to decide whether the number is unbounded,
      // so a repeating argument further forward would not be honoured.
      EXPECT_TRUE(!argument.repeats || a + 1 == command->arguments.size()) << argument.name;
      optional_seen = optional_seen || argument.optional;
    }
    for (const OptionSpec& option : command->options) {
      SCOPED_TRACE(option.name);
      EXPECT_FALSE(option.help.empty());
      // The argument is named for what it is, never a bare VALUE.
      EXPECT_NE(option.argument, "VALUE");
      // The parser tells an option's argument apart before it knows the command: a name takes an
      // argument in every command or in none.
      const OptionSpec* first = FindAnyOption(option.name);
      // FindAnyOption returns the first declaration in table order, so comparing each option with
      // it compares all declarations of that name with one another. The assertion stops the test
      // before a null is dereferenced below.
      ASSERT_NE(first, nullptr);
      // Only whether there is an argument must agree, as that is what the parser uses early; its
      // displayed name may differ between commands. The implied value and the takes function must
      // be the same, because they decide whether the next word is consumed.
      EXPECT_EQ(first->argument.empty(), option.argument.empty());
      EXPECT_EQ(first->implied, option.implied);
      EXPECT_EQ(first->takes, option.takes);
      // FindOption looks at the command's own options first, so a shared name would hide the
      // global option for that command.
      for (const OptionSpec& global : GlobalOptions()) EXPECT_NE(global.name, option.name);
    }
  }
}

// Checks the test that decides whether the word after a bare --bus belongs to it. A wrong yes
// would swallow a command's name or argument.
TEST(CommandTableTest, ABusIsNamedByItsOwnWordOrByAnAddress) {
  // The last word covers a transport with a hyphen in it, which the character check has to allow.
  for (const char* word : {"system", "session", "unix:path=/run/dbus/system_bus_socket",
                           "tcp:host=localhost,port=1", "unix:abstract=x", "nonce-tcp:x=1"}) {
    EXPECT_TRUE(IsBusName(word)) << word;
  }
  // Most of these have no colon and are not one of the two plain names. The others have one but
  // fail on what precedes it: ":1.42" has nothing there, and "C:\state.ini" and "HKLM\A:B" begin
  // with a capital. "System" shows that case matters.
  for (const char* word : {"", "list", "System", "#Mfg#Class", ":1.42", "C:\\state.ini",
                           "HKLM\\A:B", "state.ini", "--count"}) {
    EXPECT_FALSE(IsBusName(word)) << word;
  }
}

// One line and what the parser must make of it. When error is set the other expectations are not
// looked at, so such cases leave them empty.
struct ParseCase {
  std::vector<std::string> args;
  std::string command;                 // "" for none
  std::vector<std::string> arguments;  // after the command's name; every word when none
  std::vector<std::pair<std::string, std::string>> options;
  std::string error;  // the start of the usage error; "" when the line is taken
};

// The line itself, so that a failure names it.
void PrintTo(const ParseCase& c, std::ostream* out) {
  for (const auto& arg : c.args) *out << " '" << arg << "'";
}

// Runs the one test body below once for each ParseCase of the list.
class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, TakesTheLineApartAsTheConventionSays) {
  const ParseCase& c = GetParam();
  CommandLine line;
  const Outcome outcome = ParseCommandLine(c.args, &line);
  // Only the start of the message is compared, so "option --value is" stands for "option --value
  // is given twice". The code and the usage flag must both mark the line as misuse.
  if (!c.error.empty()) {
    EXPECT_EQ(outcome.code(), E_INVALIDARG);
    EXPECT_TRUE(outcome.usage());
    EXPECT_TRUE(outcome.message().starts_with(c.error)) << outcome.message();
    return;
  }
  // Must hold before the rest is compared, since a refused line leaves the invocation only partly
  // filled.
  ASSERT_EQ(outcome.code(), S_OK) << outcome.message();
  const CommandSpec* command = line.invocation.command;
  // A null command is compared as "", the way the cases write a line that names none.
  EXPECT_EQ(command == nullptr ? "" : std::string(command->name), c.command);
  EXPECT_EQ(line.invocation.arguments, c.arguments);
  // The map yields its entries sorted by name, so the cases list options alphabetically and not as
  // typed: --type, --data, --store is expected as data, store, type.
  std::vector<std::pair<std::string, std::string>> options(line.invocation.options.begin(),
                                                           line.invocation.options.end());
  EXPECT_EQ(options, c.options);
}

// Some refusals depend on both passes. In `--recursive frobnicate` the option is known from
// another command and leaves the next word alone, but no command is found and it is not global. In
// `--bus store check` the option gets "system", the words name a command, and that command then
// turns out not to take --bus. `--bus=list` is accepted because a value after = is not checked for
// being a bus.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseTest,
    ::testing::Values(
        ParseCase{{"reg", "query", "HKLM\\A"}, "reg query", {"HKLM\\A"}, {}, ""},
        // Options anywhere: before the command, between its words' arguments, at the end.
        ParseCase{{"--store", "/s", "reg", "query", "--recursive", "HKLM\\A", "--value", "v"},
                  "reg query",
                  {"HKLM\\A"},
                  {{"recursive", ""}, {"store", "/s"}, {"value", "v"}},
                  ""},
        ParseCase{{"reg", "add", "HKLM\\A", "--type=REG_DWORD", "--data=-1", "--store=/s"},
                  "reg add",
                  {"HKLM\\A"},
                  {{"data", "-1"}, {"store", "/s"}, {"type", "REG_DWORD"}},
                  ""},
        // An option's argument may look like an option; --name= gives an empty one.
        ParseCase{{"reg", "add", "K", "--data", "--recursive", "--value="},
                  "reg add",
                  {"K"},
                  {{"data", "--recursive"}, {"value", ""}},
                  ""},
        // -- ends the options; - and negative numbers are arguments.
        ParseCase{{"path", "--", "--odd", "-5"}, "path", {"--odd", "-5"}, {}, ""},
        ParseCase{{"reg", "import", "-"}, "reg import", {"-"}, {}, ""},
        ParseCase{{"-h"}, "", {}, {{"help", ""}}, ""},
        ParseCase{{"reg", "-h"}, "", {"reg"}, {{"help", ""}}, ""},
        ParseCase{{"help", "reg", "query"}, "help", {"reg", "query"}, {}, ""},
        ParseCase{{"reg", "frobnicate"}, "", {"reg", "frobnicate"}, {}, ""},
        ParseCase{{"--version"}, "", {}, {{"version", ""}}, ""},
        ParseCase{{"reg", "query", "K", "--json"}, "reg query", {"K"}, {{"json", ""}}, ""},
        // Wrong lines.
        ParseCase{{"reg", "add", "K", "--json"}, "", {}, {}, "unknown option --json"},
        ParseCase{{"reg", "add", "K", "--bogus"}, "", {}, {}, "unknown option --bogus"},
        ParseCase{{"reg", "add", "K", "-x"}, "", {}, {}, "unknown option -x"},
        ParseCase{{"reg", "query", "K", "--recursive=yes"}, "", {}, {}, "option --recursive takes"},
        ParseCase{{"reg", "add", "K", "--type"}, "", {}, {}, "option --type needs TYPE"},
        ParseCase{
            {"reg", "add", "K", "--value", "a", "--value=b"}, "", {}, {}, "option --value is"},
        ParseCase{{"--recursive", "frobnicate"}, "", {}, {}, "unknown option --recursive"},
        // --bus takes the next word only when it names a bus; bare, it is the system bus.
        ParseCase{{"--bus", "list"}, "list", {}, {{"bus", "system"}}, ""},
        ParseCase{{"list", "--bus"}, "list", {}, {{"bus", "system"}}, ""},
        ParseCase{{"--bus", "session", "list"}, "list", {}, {{"bus", "session"}}, ""},
        ParseCase{{"--bus", "system", "list"}, "list", {}, {{"bus", "system"}}, ""},
        ParseCase{{"--bus", "unix:path=/run/b", "show", "#M"},
                  "show",
                  {"#M"},
                  {{"bus", "unix:path=/run/b"}},
                  ""},
        ParseCase{{"show", "--bus", "#M#C"}, "show", {"#M#C"}, {{"bus", "system"}}, ""},
        ParseCase{{"watch", "--bus", "--count", "2"},
                  "watch",
                  {},
                  {{"bus", "system"}, {"count", "2"}},
                  ""},
        ParseCase{{"get", "--bus=list", "#M", "ContextID"},
                  "get",
                  {"#M", "ContextID"},
                  {{"bus", "list"}},
                  ""},
        ParseCase{{"--bus", "reg", "query", "K"}, "reg query", {"K"}, {{"bus", "system"}}, ""},
        ParseCase{{"--bus", "store", "check"}, "", {}, {}, "unknown option --bus"}));

// Covers too few, too many and an unbounded number of arguments; an empty error stands for
// success. `help` passes with none and with two, so its argument is both optional and repeating.
TEST(CheckArgumentsTest, CountsArgumentsAgainstTheDescription) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"reg", "export", "K", "F"}, ""},
      {{"reg", "export", "K"}, "missing FILE"},
      {{"reg", "query"}, "missing KEY"},
      {{"reg", "query", "K", "L"}, "unexpected argument L"},
      {{"help"}, ""},
      {{"help", "reg", "query"}, ""},
  };
  for (const auto& c : cases) {
    CommandLine line;
    // Parsing must succeed although the number of arguments is wrong, because ParseCommandLine
    // leaves the count to CheckArguments. Each line begins with a command's full name, so the
    // command dereferenced there is not null.
    ASSERT_EQ(ParseCommandLine(c.args, &line).code(), S_OK);
    const Outcome outcome = CheckArguments(line.invocation);
    EXPECT_EQ(outcome.message(), c.error);
    EXPECT_EQ(outcome.usage(), !c.error.empty());
  }
}

// Compares the help with the same OptionsOf list that the table gives, so an option added to a
// command must show up in its help.
TEST(HelpTextTest, NamesEveryOptionWithItsArgument) {
  CommandLine line;
  ASSERT_EQ(ParseCommandLine(std::vector<std::string>{"reg", "add"}, &line).code(), S_OK);
  // The inner brackets around WHERE mark an argument that may itself be left out. --json is
  // missing because this command has no JSON shape.
  EXPECT_EQ(UsageLine(*line.invocation.command),
            "ctxmgr reg add KEY [--value NAME] [--type TYPE] [--data DATA] [--separator SEP] "
            "[--bus [WHERE]]");
  for (const CommandSpec* command : Commands()) {
    const std::string help = CommandHelp(*command);
    for (const OptionSpec* option : OptionsOf(*command)) {
      std::string shown = Concatenate({"  --", option->name});
      if (!option->argument.empty()) {
        // Builds the text to look for, such as "  --type TYPE", or "  --bus [WHERE]" when a bare
        // option has an implied value.
        shown += option->implied.empty() ? Concatenate({" ", option->argument})
                                         : Concatenate({" [", option->argument, "]"});
      }
      EXPECT_NE(help.find(shown), std::string::npos) << shown << "\n" << help;
    }
    // An equality, so it fails both when --bus is missing and when it appears for a command that
    // does not take it. doctor must show it whatever its over_bus says.
    EXPECT_EQ(help.find("--bus") != std::string::npos,
              command->over_bus || command->name == "doctor")
        << command->name;
    // The search covers the whole help, so a command without a JSON shape may not mention --json
    // even in its descriptions.
    EXPECT_EQ(help.find("--json") != std::string::npos, !command->json.empty()) << command->name;
  }
}

}  // namespace
}  // namespace ctxmgr::cli
