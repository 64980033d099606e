/*
 * Turns the words of a command line into an Invocation in two passes. The first separates plain
 * words from options, asking FindAnyOption only whether an option takes the next word, and keeps
 * the options as GivenOption entries. FindCommand then matches the words, and the second pass
 * checks each kept option against the command found. CheckArguments dereferences that command, so
 * it may be called only when there is one. WideArgument converts a single argument for the
 * commands.
 */
#include "command_line.h"

#include <cctype>

#include "command_table.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
namespace {

// An option as the first pass read it, kept until the command is known and the option can be
// checked against it. has_value tells --value= (an empty value) from a bare flag.
struct GivenOption {
  std::string spelled;  // as typed, for the messages: --type, -h
  std::string name;
  std::string value;
  bool has_value = false;
};

// A lone "-" (standard input or output) and "-5" are arguments, not options.
bool IsOption(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  return !std::isdigit(static_cast<unsigned char>(arg[1]));
}

}  // namespace

std::optional<std::string> Invocation::Value(std::string_view name) const {
  const auto found = options.find(name);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> Invocation::Values(std::string_view name) const {
  const auto found = repeated.find(name);
  if (found == repeated.end()) return {};
  return found->second;
}

Outcome ParseCommandLine(std::span<const std::string> args, CommandLine* line) {
  std::vector<GivenOption> given;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || !IsOption(arg)) {
      line->words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    GivenOption option;
    if (arg == "-h") {
      option = {arg, "help", "", false};
    } else if (!arg.starts_with("--")) {
      return UsageError("unknown option " + arg + " (options are spelled --name)");
    } else {
      const std::size_t equals = arg.find('=');
      option.name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      option.spelled = "--" + option.name;
      if (equals != std::string::npos) {
        option.value = arg.substr(equals + 1);
        option.has_value = true;
      }
    }
    // The command is not known yet; an option's name takes an argument in every command or in
    // none, so the next word can be told apart already.
    const OptionSpec* spec = FindAnyOption(option.name);
    // The implied value is taken only when the next word is not acceptable: in `--bus list` it
    // becomes "system" and "list" stays a word. In `--bus session` this is skipped and the block
    // below takes "session". A value given with = is not put to takes at all.
    if (spec != nullptr && !spec->implied.empty() && !option.has_value &&
        (i + 1 >= args.size() || spec->takes == nullptr || !spec->takes(args[i + 1]))) {
      option.value = spec->implied;
      option.has_value = true;
    }
    if (spec != nullptr && !spec->argument.empty() && !option.has_value) {
      if (i + 1 >= args.size()) {
        return UsageError(Concatenate({"option ", option.spelled, " needs ", spec->argument}));
      }
      // The next word is taken whatever it looks like, so `--data --recursive` gives data the
      // value "--recursive". Advancing i keeps it from being read again.
      option.value = args[++i];
      option.has_value = true;
    }
    given.push_back(std::move(option));
  }

  std::size_t used = 0;
  Invocation& invocation = line->invocation;
  invocation.command = FindCommand(line->words, &used);
  invocation.arguments.assign(line->words.begin() + static_cast<std::ptrdiff_t>(used),
                              line->words.end());
  for (auto& option : given) {
    const OptionSpec* spec = nullptr;
    if (invocation.command != nullptr) {
      spec = FindOption(*invocation.command, option.name);
    } else {
      // Without a command only the global options are known, so `-h` alone is accepted while
      // `--recursive frobnicate` is refused.
      for (const auto& global : GlobalOptions()) {
        if (global.name == option.name) spec = &global;
      }
    }
    if (spec == nullptr) return UsageError("unknown option " + option.spelled);
    if (spec->argument.empty() && option.has_value) {
      return UsageError("option " + option.spelled + " takes no value");
    }
    // The value is copied here, before the emplace below moves it away. For a repeated option that
    // emplace keeps the first value.
    if (spec->repeats) invocation.repeated[option.name].push_back(option.value);
    if (!invocation.options.emplace(option.name, std::move(option.value)).second &&
        !spec->repeats) {
      return UsageError("option " + option.spelled + " is given twice");
    }
  }
  return {};
}

Outcome CheckArguments(const Invocation& invocation) {
  const auto specs = invocation.command->arguments;
  std::size_t least = 0;
  for (const auto& spec : specs) least += spec.optional ? 0 : 1;
  const bool unbounded = !specs.empty() && specs.back().repeats;
  const std::size_t count = invocation.arguments.size();
  // As optional arguments stand only at the end, specs[count] is the first required one left out:
  // `reg export K` has one of two and reports FILE.
  if (count < least) {
    return UsageError(Concatenate({"missing ", specs[count].name}));
  }
  if (!unbounded && count > specs.size()) {
    return UsageError("unexpected argument " + invocation.arguments[specs.size()]);
  }
  return {};
}

std::optional<std::u16string> WideArgument(std::string_view utf8) {
  std::u16string wide = text::Utf8ToUtf16(utf8);
  // Text that does not come back byte for byte from the round trip was not valid UTF-8.
  if (text::Utf16ToUtf8(wide) != utf8) return std::nullopt;
  return wide;
}

}  // namespace ctxmgr::cli
