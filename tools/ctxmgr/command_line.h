// The command line's shared machinery: the table every command family registers its commands
// in, the argument parser they share, and the one-line error report. Bad arguments are refused
// with E_INVALIDARG naming the argument, before anything is read or written.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object/hresult.h"

namespace ctxmgr::cli {

struct Option {
  std::string_view name;  // without the leading dashes
  bool takesValue;
  std::string_view help;
};

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string, std::less<>> options;  // flags map to ""

  bool Has(std::string_view name) const { return options.find(name) != options.end(); }
  std::optional<std::string> Value(std::string_view name) const;
};

// What a command gives back: S_OK, or a failure with the text that names what failed.
struct Outcome {
  HRESULT result = S_OK;
  std::string what;
};

struct Command {
  std::string_view family;  // "reg", "path"
  std::string_view name;    // "query"; empty for a family of one command
  std::string_view usage;   // the positional arguments, e.g. "KEY FILE"
  std::string_view summary;
  std::vector<Option> options;
  std::size_t minPositional, maxPositional;
  Outcome (*run)(const Arguments&);
};

std::vector<Command> RegCommands();
std::vector<Command> PathCommands();

// Splits `args` by the command's options; E_INVALIDARG naming the argument on a problem.
Outcome ParseArguments(const Command& command, std::span<const std::string> args,
                       Arguments* parsed);

// "error: 0x80070057 E_INVALIDARG: <what>" on stderr.
void ReportError(const Outcome& outcome);
// The symbolic name of a result code (E_FAIL, ERROR_FILE_NOT_FOUND as HRESULT, ...) or "".
std::string_view ResultName(HRESULT result);

// A registry status as an outcome: ERROR_SUCCESS → S_OK, else HRESULT_FROM_WIN32.
Outcome FromStatus(std::int32_t status, std::string what);
Outcome InvalidArgument(std::string what);

// Arguments are UTF-8; anything else is refused before it reaches the store.
std::optional<std::u16string> WideArgument(std::string_view utf8);

}  // namespace ctxmgr::cli
