// Runs a program as a test's child process: started with an argument vector (no shell reads
// it), its output and error output each captured whole, its end waited for.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ctxmgr::test_support {

struct ProgramRun {
  // The exit code, 128 + the signal that ended the program, or -1 when it could not be started.
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Variables to set for the child on top of this process's environment, as name and value.
using EnvironmentChanges = std::vector<std::pair<std::string, std::string>>;

// Runs `program` (a path) with `arguments` after its name, and waits for it. Throws
// std::system_error when no pipe can be made or the output cannot be read.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const EnvironmentChanges& environment = {});

}  // namespace ctxmgr::test_support
