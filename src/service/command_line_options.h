// The command line of the service program qxctxsvc, as one table: the program's parser and its
// --help read it, and so does the generator of the qxctxsvc(8) manual page, so that an option
// added here appears in all three.
#pragma once

#include <span>
#include <string_view>

namespace ctxmgr::service {

struct CommandLineOption {
  std::string_view name;      // with its dashes: "--register"
  std::string_view argument;  // what it takes, as the help shows it ("DIR"); empty: a flag
  std::string_view help;
};

// In the order the help lists them.
std::span<const CommandLineOption> CommandLineOptions();

// The usage lines that head the help.
inline constexpr std::string_view kCommandLineUsage =
    "usage: qxctxsvc --register|--unregister [--root DIR] [--module PATH]\n"
    "       qxctxsvc --run [--bus WHERE] [--admin-group GROUP]\n";

}  // namespace ctxmgr::service
