// The tool's main flow: takes the command line apart, answers --version and --help, runs the
// command and reports its outcome. Gives the exit status.
#pragma once

#include <span>
#include <string>

namespace ctxmgr::cli {

int Run(std::span<const std::string> args);

}  // namespace ctxmgr::cli
